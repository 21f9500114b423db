/* The built program, run as a host process the way a user runs it. */
#include "harness.h"

#include <unistd.h>

using mt::amigaos4;

namespace
{

using mt::Process;
using mt::readFile;
using mt::temporaryFile;

Process runProgram(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                   const std::string &input = "")
{
    mt::ProcessOptions options;
    options.input = input;
    return mt::runProcess(words, environment, options);
}

TEST(Program, CarriesTheVersionTagOnlyInTheAmigaOS4Build)
{
    const std::string program = readFile(MIVORA_PROGRAM);
    ASSERT_FALSE(program.empty());
    const std::string tag("\0$VER: Mivora 1.1 (24.10.2014)\0", 31);
    if (amigaos4)
    {
        const size_t at = program.find(tag);
        ASSERT_NE(std::string::npos, at);
        EXPECT_EQ(std::string::npos, program.find("$VER:", at + 2)) << "one tag";
    }
    else
        EXPECT_EQ(std::string::npos, program.find("$VER:"));
}

TEST(Program, ReportsTheLibrarySetupOfItsBuild)
{
    const Process p = runProgram({}, {"MIVORA_MACHINE=workbench=38"});
    EXPECT_EQ(amigaos4 ? "Unable to open 'workbench.library' \nUnable to acquire IWorkbench Interface\n" : "",
              p.out);
    EXPECT_EQ("", p.err);
    EXPECT_EQ(0, p.rc);
}

TEST(Program, JournalsItsEventsAndShowsItsTrace)
{
    const std::string journal = temporaryFile();
    const Process p = runProgram({"X=100", "Y=50", "CLICK"}, {"MIVORA_EVENTS=" + journal, "MIVORA_TRACE=-"});
    EXPECT_EQ(0, p.rc);
    EXPECT_EQ("", p.out);
    EXPECT_EQ(0u, p.err.rfind("# boot simulated screen=\"Workbench\" 1024x768", 0)) << p.err;
    EXPECT_NE(std::string::npos, p.err.find("# pointer 100,50\n"));
    EXPECT_EQ(std::string::npos, p.err.find("leak:"));
    const std::vector<std::string> events = mt::lines(readFile(journal));
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(mt::moveEventFields(100, 50), mt::fieldsOf(events[0]));
    EXPECT_EQ(mt::clickEventFields(false), mt::fieldsOf(events[1]));
    EXPECT_EQ(mt::clickEventFields(true), mt::fieldsOf(events[2]));
    const Process again = runProgram({"X=1"}, {"MIVORA_EVENTS=" + journal});
    EXPECT_EQ(4u, mt::lines(readFile(journal)).size()) << "the journal is appended to";
    unlink(journal.c_str());
}

TEST(Program, TraceAndJournalOnStandardOutputLandInOrder)
{
    const Process p = runProgram({"X=7", "Y=8"}, {"MIVORA_TRACE=/dev/stdout", "MIVORA_EVENTS=/dev/stdout"});
    const std::vector<std::string> out = mt::lines(p.out);
    const auto doIO = std::find_if(out.begin(), out.end(),
                                   [](const std::string &line) { return line.rfind("DoIO(", 0) == 0; });
    ASSERT_NE(out.end(), doIO) << p.out;
    ASSERT_NE(out.begin(), doIO);
    /* The device journals the event while DoIO runs; the call's line is written when it returns. */
    EXPECT_EQ(mt::moveEventFields(7, 8), mt::fieldsOf(*(doIO - 1))) << p.out;
    EXPECT_EQ("# shutdown: 0 leaks, 0 misuses", out.back());
}

TEST(Program, FailuresPrintTheirLinesAndReturnZero)
{
    const Process screen = runProgram({"X=1"}, {"MIVORA_MACHINE=pubscreen=none"});
    EXPECT_EQ("Could not get pointer to screen\n", screen.out);
    EXPECT_EQ("", screen.err);
    EXPECT_EQ(0, screen.rc);
    const Process device = runProgram({"CLICK", "DOUBLECLICK"}, {"MIVORA_MACHINE=input=none"});
    const std::string line = "Error: Could not open input.device\n";
    EXPECT_EQ(line + line + line, device.out);
    EXPECT_EQ(0, device.rc);
}

TEST(Program, ABadDescriptionEndsTheRunWithTwenty)
{
    const Process p = runProgram({"CLICK"}, {"MIVORA_MACHINE=screen=wide"});
    EXPECT_EQ(20, p.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE: bad value in \"screen=wide\"\n", p.err);
    EXPECT_EQ("", p.out);
}

TEST(Program, QuestionMarkReadsTheCommandLineFromStandardInput)
{
    const std::string journal = temporaryFile();
    const Process p = runProgram({"?"}, {"MIVORA_EVENTS=" + journal}, "X=9 Y=8\n");
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", p.out);
    const std::vector<std::string> events = mt::lines(readFile(journal));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(mt::moveEventFields(9, 8), mt::fieldsOf(events[0]));
    unlink(journal.c_str());
}

} // namespace
