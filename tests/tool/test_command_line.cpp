/* SPDX-License-Identifier: MIT */
/* The command line and the dispatch: the template's slots, the actions in their fixed order, a parse
 * that fails, the switches' low 16 bits, and `?`. */
#include "harness.h"

#include "machine/test_seams.h"

namespace
{

/* The parse decides what runs, in the table's order whatever the words' order; a parse that fails runs
 * nothing. */
struct DispatchCase
{
    std::vector<std::string> words;
    std::vector<std::string> events; /* "move X,Y", "press", "release" */
};

void PrintTo(const DispatchCase &c, std::ostream *os)
{
    *os << mt::joined(c.words);
}

std::vector<std::string> eventKinds(const mt::Result &r)
{
    std::vector<std::string> kinds;
    for (const std::string &line : r.eventLines())
    {
        if (line.find("class=0x13") != std::string::npos)
        {
            const size_t x = line.find(" x="), y = line.find(" y="), end = line.find(" bytes=");
            kinds.push_back("move " + line.substr(x + 3, y - x - 3) + "," + line.substr(y + 3, end - y - 3));
        }
        else
            kinds.push_back(line.find("code=0x00E8") != std::string::npos ? "release" : "press");
    }
    return kinds;
}

class Dispatch : public ::testing::TestWithParam<DispatchCase>
{
};

TEST_P(Dispatch, RunsTheActionsInTableOrder)
{
    const mt::Result r = mt::run("", GetParam().words);
    EXPECT_TRUE(mt::sameSequence(GetParam().events, eventKinds(r)));
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.errorBesidesLeaks());
}

const std::vector<std::string> click = {"press", "release"};
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Dispatch,
    ::testing::Values(DispatchCase{{}, {}}, DispatchCase{{"X=0", "Y=0"}, {"move 0,0"}},
                      DispatchCase{{"X=10"}, {"move 10,384"}}, DispatchCase{{"Y=20"}, {"move 512,20"}},
                      DispatchCase{{"X=-1", "Y=-1"}, {}}, DispatchCase{{"X=-5", "Y=-9"}, {}},
                      DispatchCase{{"X=-5", "Y=0"}, {"move 512,0"}}, DispatchCase{{"CLICK"}, click},
                      DispatchCase{{"DOUBLECLICK"}, concat({click, click})},
                      DispatchCase{{"DOUBLECLICK", "CLICK"}, concat({click, click, click})},
                      DispatchCase{{"CLICK", "Y=7", "X=3"}, concat({{"move 3,7"}, click})},
                      DispatchCase{{"100", "50", "CLICK"}, concat({{"move 100,50"}, click})},
                      DispatchCase{{"x=1", "click"}, concat({{"move 1,384"}, click})},
                      DispatchCase{{"UNSELECT"}, {}},
                      /* rejected command lines run nothing, the switches that were right included */
                      DispatchCase{{"X=abc", "CLICK"}, {}}, DispatchCase{{"X=1", "CLICK", "3", "4"}, {}},
                      DispatchCase{{"CLICK", "CLICK"}, {}}, DispatchCase{{"X=\"5", "CLICK"}, {}},
                      DispatchCase{{"X", "CLICK"}, {}}, DispatchCase{{"CLICK="}, {}},
                      /* numbers past 32 bits keep their low 32 bits, as the platform's parser reads them */
                      DispatchCase{{"X=4294967396", "CLICK"}, concat({{"move 100,384"}, click})},
                      DispatchCase{{"X=4294967296"}, {"move 0,384"}},
                      DispatchCase{{"X=2147483648", "CLICK"}, click},
                      /* a ';' word the user typed is a word ReadArgs sees, not the start of a comment */
                      DispatchCase{{";", "X=5", "CLICK"}, {}}, DispatchCase{{"X=5", ";", "CLICK"}, {}},
                      DispatchCase{{"X=5;", "CLICK"}, {}}));

struct ParserFailureCase
{
    const char *machine;
    std::vector<std::string> parseCalls;
};

void PrintTo(const ParserFailureCase &c, std::ostream *os)
{
    *os << "\"" << c.machine << "\"";
}

class ParserFailure : public ::testing::TestWithParam<ParserFailureCase>
{
};

TEST_P(ParserFailure, RunsWithTheDefaults)
{
    const mt::Result r = mt::run(GetParam().machine, {"X=5", "CLICK"});
    std::vector<std::string> calls = r.mainCalls();
    calls.resize(std::min(calls.size(), GetParam().parseCalls.size()));
    EXPECT_TRUE(mt::sameSequence(GetParam().parseCalls, calls));
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error);
    EXPECT_EQ(0, r.rc);
    EXPECT_NE(std::string::npos, r.trace.find("CloseLibrary(lib#3)"))
        << "Initialize and DeInitialize still run";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ParserFailure,
    ::testing::Values(
        ParserFailureCase{"fail=AllocDosObject",
                          {"AllocDosObject(DOS_RDARGS, NULL) -> NULL [fault injected]",
                           std::string("OpenLibrary(\"intuition.library\", ") +
                               std::to_string(mt::libraryVersion) + ") -> lib#3"}},
        ParserFailureCase{
            "fail=ReadArgs",
            {"AllocDosObject(DOS_RDARGS, NULL) -> rdargs#1",
             "ReadArgs(\"X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S\", array, rdargs#1) -> NULL, IoErr 103 "
             "[fault injected]",
             "FreeDosObject(DOS_RDARGS, rdargs#1)"}}));

/* The switch is on when the low 16 bits of its slot are not all zero. */
struct SwitchCase
{
    LONG stored;
    bool on;
};

void PrintTo(const SwitchCase &c, std::ostream *os)
{
    *os << "slot " << c.stored;
}

class SwitchSlot : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(SwitchSlot, ReadsOnlyTheLow16Bits)
{
    const LONG stored = GetParam().stored;
    hosted::TestSeams seams;
    seams.givenSwitch = stored;
    const mt::Result r = mt::run("", {"CLICK"}, seams);
    EXPECT_EQ(GetParam().on ? 2u : 0u, r.eventLines().size());
    EXPECT_EQ("", r.errorBesidesLeaks());
}

INSTANTIATE_TEST_SUITE_P(Values, SwitchSlot,
                         ::testing::Values(SwitchCase{-1, true}, SwitchCase{1, true},
                                           SwitchCase{65536, false}, SwitchCase{0x10001, true},
                                           SwitchCase{(LONG)0xFFFF0000u, false},
                                           SwitchCase{(LONG)0x8000, true}));

TEST(CommandLine, ASemicolonWordIsAValueForTheParser)
{
    const mt::Result r = mt::run("", {"X=5", ";", "CLICK"});
    EXPECT_NE(std::string::npos, r.trace.find("ReadArgs(\"X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S\", array, "
                                              "rdargs#1) -> NULL, IoErr 115"))
        << r.trace;
}

TEST(CommandLine, QuotedWordsStayValuesThroughTheParser)
{
    /* A quoted keyword is a value: "CLICK" fills X, which is not a number. */
    EXPECT_TRUE(mt::run("", {"CLICK "}).events.empty());
    EXPECT_EQ(1u, mt::run("", {" 7", "8"}).eventLines().size());
}

TEST(CommandLine, QuestionMarkShowsTheTemplateAndReadsTheLine)
{
    const mt::Result r = mt::run("", {"?"}, {}, "X=7 Y=8 CLICK\n");
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", r.console);
    EXPECT_TRUE(mt::sameSequence({"move 7,8", "press", "release"}, eventKinds(r)));
    const mt::Result empty = mt::run("", {"?"}, {}, "");
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", empty.console);
    EXPECT_TRUE(empty.events.empty());
}

} // namespace
