/* SPDX-License-Identifier: MIT */
/* The start-up: what each build's start-up opens around main, and the platform's command line made of
 * the host's words. */
#include "harness.h"

#include "startup/startup.h"

using mt::startupOpensLibraries;

namespace
{

const std::string intuitionLine = "Unable to open 'intuition.library' V39\n";

TEST(Startup, AmigaOS4StartupOpensTheLibrariesBeforeMainAndReleasesThemAfter)
{
    const mt::Result r = mt::run("", {});
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("", r.error);
    const std::vector<std::string> all = mt::lines(r.trace);
    const auto mainAt = std::find(all.begin(), all.end(), std::string("# main ") + mt::platformName);
    ASSERT_NE(all.end(), mainAt);
    const bool opensBefore =
        std::find(all.begin(), mainAt, "OpenLibrary(\"intuition.library\", 0) -> lib#3") != mainAt;
    EXPECT_EQ(startupOpensLibraries, opensBefore);
    std::vector<std::string> afterMain;
    for (auto line = std::find(all.begin(), all.end(), "# main returned 0"); line != all.end(); ++line)
        if (line->rfind("# ", 0) != 0)
            afterMain.push_back(*line);
    const std::vector<std::string> expected = {"DropInterface(iface#4)", "DropInterface(iface#3)",
                                               "CloseLibrary(lib#4)", "CloseLibrary(lib#3)"};
    EXPECT_TRUE(mt::sameSequence(startupOpensLibraries ? expected : std::vector<std::string>{}, afterMain));
}

TEST(Startup, MissingLibraryEndsTheAmigaOS4RunBeforeMain)
{
    const mt::Result r = mt::run("intuition=none", {"CLICK"});
    if (startupOpensLibraries)
    {
        EXPECT_EQ(20, r.rc);
        EXPECT_EQ("Mivora: the start-up cannot open intuition.library\n", r.error);
        EXPECT_EQ("", r.console);
        EXPECT_EQ(std::string::npos, r.trace.find("# main"));
    }
    else
    {
        EXPECT_EQ(0, r.rc);
        EXPECT_EQ(intuitionLine, r.console);
        EXPECT_EQ("", r.error);
    }
}

/* A program's result as the host's shell gets it: as it is from 0 to 255, 20 for any the host's exit
 * status would wrap (256 would be success). */
int codeAsked = 0;
int returnsTheCodeAsked(int, char **)
{
    return codeAsked;
}

TEST(Startup, AResultOutsideWhatTheHostTakesIsAFailure)
{
    for (const auto &[returned, shown] : std::vector<std::pair<int, int>>{
             {0, 0}, {5, 5}, {255, 255}, {256, 20}, {1234567, 20}, {-1, 20}, {-256, 20}})
    {
        codeAsked = returned;
        const mt::Result r = mt::runProgram(returnsTheCodeAsked);
        EXPECT_EQ(shown, r.rc) << "main returned " << returned;
        EXPECT_NE(std::string::npos, r.trace.find("# main returned " + std::to_string(returned) + "\n"));
    }
}

std::vector<std::string> argumentsSeen;
int recordsItsArguments(int argc, char **argv)
{
    argumentsSeen.clear();
    for (int i = 0; i < argc; ++i)
        argumentsSeen.push_back(argv[i] ? argv[i] : "(NULL)");
    argumentsSeen.push_back(argv[argc] ? argv[argc] : "(NULL)");
    return 0;
}

/* A shell's start: the program's name, then each word, and argv[argc] NULL. */
TEST(Startup, MainIsGivenItsNameAndTheWords)
{
    for (const auto &words : std::vector<std::vector<std::string>>{{}, {"X=100", "CLICK"}})
    {
        std::vector<std::string> expected = {"Mivora"};
        expected.insert(expected.end(), words.begin(), words.end());
        expected.push_back("(NULL)");
        EXPECT_EQ(0, mt::runProgram(recordsItsArguments, "", true, {}, words).rc);
        EXPECT_EQ(expected, argumentsSeen);
    }
}

TEST(CommandLine, HostWordsBecomeOnePlatformLine)
{
    const struct
    {
        std::vector<std::string> words;
        const char *line;
    } cases[] = {
        {{}, "\n"},
        {{"X=100", "Y=50", "CLICK"}, "X=100 Y=50 CLICK\n"},
        {{""}, "\"\"\n"},
        {{"a b"}, "\"a b\"\n"},
        {{"tab\there"}, "\"tab\there\"\n"},
        {{"say \"hi\""}, "\"say *\"hi*\"\"\n"},
        {{"*"}, "*\n"},
        {{"a*b c"}, "\"a**b c\"\n"},
        {{"two\nlines"}, "\"two*Nlines\"\n"},
        {{";"}, "\";\"\n"},
        {{"X=5;", "CLICK"}, "\"X=5;\" CLICK\n"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].line, hosted::commandLineOf(cases[i].words));
    }
}

} // namespace
