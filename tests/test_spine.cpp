/* The command line, the library setup and release, the start-up and the machine description. */
#include "harness.h"

#include "records.h"
#include "services.h"

using mt::amigaos4;

namespace
{

// The four lines a failed setup can print. The setup cases join them in the order the program
// prints them: libraries before interfaces, and workbench before intuition within each pair.
const std::string wbLine = "Unable to open 'workbench.library' \n";
const std::string intuitionLine = "Unable to open 'intuition.library' V39\n";
const std::string wbIfaceLine = "Unable to acquire IWorkbench Interface\n";
const std::string intuitionIfaceLine = "Unable to acquire IIntuition Interface\n";

// One machine description and the whole console text each build must print for it. An empty text
// means that the setup succeeds, and the test then expects the actions to run.
struct SetupCase
{
    const char *machine;
    std::string amigaos4Console;
    std::string morphosConsole;
};

void PrintTo(const SetupCase &c, std::ostream *os)
{
    *os << "\"" << c.machine << "\"";
}

class LibrarySetup : public ::testing::TestWithParam<SetupCase>
{
};

TEST_P(LibrarySetup, PrintsItsLinesInOrderAndRunsNoActionWhenItFails)
{
    // The words ask for a move and a click in every case, so the number of journaled events tells
    // whether the actions were reached.
    const SetupCase &c = GetParam();
    const mt::Result r = mt::run(c.machine, {"X=10", "Y=10", "CLICK"});
    const std::string &expected = amigaos4 ? c.amigaos4Console : c.morphosConsole;
    EXPECT_EQ(expected, r.console);
    // A failed setup is told only by the console; the return code stays 0.
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("", r.error) << "no leak, no misuse";
    if (expected.empty())
    {
        // One line for the move, one for the press and one for the release.
        EXPECT_EQ(3u, r.eventLines().size()) << "the move and the click ran";
    }
    else
    {
        EXPECT_TRUE(r.events.empty()) << "no action runs after a failed setup";
    }
}

// The AmigaOS 4 build asks for version 39 and the MorphOS build for 36, so 36 and 38 fail only the
// first and 35 fails both. A library that did not open has no interface either, hence the second
// line on AmigaOS 4. Injected faults count calls in order: OpenLibrary:1 hits intuition.library,
// which is opened first although its message is printed last, while GetInterface:1 hits
// workbench's interface.
INSTANTIATE_TEST_SUITE_P(
    Versions, LibrarySetup,
    ::testing::Values(
        SetupCase{"", "", ""}, SetupCase{"intuition=39 workbench=39", "", ""},
        SetupCase{"workbench=38", wbLine + wbIfaceLine, ""},
        SetupCase{"intuition=38", intuitionLine + intuitionIfaceLine, ""},
        SetupCase{"intuition=38 workbench=38", wbLine + intuitionLine + wbIfaceLine + intuitionIfaceLine, ""},
        SetupCase{"intuition=36 workbench=36", wbLine + intuitionLine + wbIfaceLine + intuitionIfaceLine, ""},
        SetupCase{"workbench=35", wbLine + wbIfaceLine, wbLine},
        SetupCase{"intuition=35", intuitionLine + intuitionIfaceLine, intuitionLine},
        SetupCase{"intuition=35 workbench=35", wbLine + intuitionLine + wbIfaceLine + intuitionIfaceLine,
                  wbLine + intuitionLine},
        SetupCase{"workbench.iface=none", wbIfaceLine, ""},
        SetupCase{"intuition.iface=none", intuitionIfaceLine, ""},
        SetupCase{"intuition.iface=none workbench.iface=none", wbIfaceLine + intuitionIfaceLine, ""},
        SetupCase{"fail=OpenLibrary:1", intuitionLine + intuitionIfaceLine, intuitionLine},
        SetupCase{"fail=OpenLibrary:2", wbLine + wbIfaceLine, wbLine},
        SetupCase{"fail=GetInterface:1", wbIfaceLine, ""},
        SetupCase{"fail=GetInterface:2", intuitionIfaceLine, ""}));

// Fixes the full call sequence of a run without words. Both libraries are opened before either
// result is tested, which is why a run with two old libraries can report both.
TEST(LibrarySetup, OpensBothBeforeTestingAndReleasesInReverse)
{
    const mt::Result r = mt::run("", {});
    // The parser's objects are released before the first library is opened, so a failed setup has
    // nothing of the command line left to free.
    std::vector<std::string> expected = {
        "AllocDosObject(DOS_RDARGS, NULL) -> rdargs#1",
        "ReadArgs(\"X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S\", array, rdargs#1) -> rdargs#1",
        "FreeArgs(rdargs#1)", "FreeDosObject(DOS_RDARGS, rdargs#1)"};
    // Interfaces are fetched for workbench first and dropped for intuition first; libraries are
    // opened with intuition first and closed with it last. Each pair is thus undone in reverse,
    // and interfaces go before the libraries they belong to.
    if (amigaos4)
        expected.insert(expected.end(),
                        {"OpenLibrary(\"intuition.library\", 39) -> lib#3",
                         "OpenLibrary(\"workbench.library\", 39) -> lib#4",
                         "GetInterface(lib#4, \"main\", 1, NULL) -> iface#4",
                         "GetInterface(lib#3, \"main\", 1, NULL) -> iface#3", "DropInterface(iface#3)",
                         "DropInterface(iface#4)", "CloseLibrary(lib#4)", "CloseLibrary(lib#3)"});
    else
        expected.insert(expected.end(), {"OpenLibrary(\"intuition.library\", 36) -> lib#3",
                                         "OpenLibrary(\"workbench.library\", 36) -> lib#4",
                                         "CloseLibrary(lib#4)", "CloseLibrary(lib#3)"});
    EXPECT_TRUE(mt::sameSequence(expected, r.mainCalls()));
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error);
}

// With workbench.library absent the MorphOS build reaches main and must close the one library it
// did open. The AmigaOS 4 build never gets that far, because its start-up stops with 20.
TEST(LibrarySetup, PartialSetupIsReleasedWithoutAnAction)
{
    const mt::Result r = mt::run("workbench=none", {"CLICK"});
    EXPECT_EQ(amigaos4 ? 20 : 0, r.rc);
    if (amigaos4)
    {
        /* The AmigaOS 4 start-up itself needs workbench.library. */
        EXPECT_EQ("Mivora: the start-up cannot open workbench.library\n", r.error);
        EXPECT_EQ(std::string::npos, r.trace.find("# main"));
        return;
    }
    EXPECT_EQ(wbLine, r.console);
    EXPECT_EQ("", r.error) << "intuition.library is closed again";
    const std::vector<std::string> calls = r.mainCalls();
    ASSERT_FALSE(calls.empty());
    // lib#3 is intuition.library, the only one that opened, and its release is the last thing main
    // does.
    EXPECT_EQ("CloseLibrary(lib#3)", calls.back());
}

TEST(Startup, AmigaOS4StartupOpensTheLibrariesBeforeMainAndReleasesThemAfter)
{
    const mt::Result r = mt::run("", {});
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("", r.error);
    const std::vector<std::string> all = mt::lines(r.trace);
    // The trace marks the entry into main with the name of the build, which splits the calls of
    // the start-up from those of the program.
    const auto mainAt =
        std::find(all.begin(), all.end(), std::string("# main ") + (amigaos4 ? "AmigaOS 4" : "MorphOS"));
    ASSERT_NE(all.end(), mainAt);
    // The search ends at the marker and gives back mainAt when nothing is found, so a later open
    // inside main can't satisfy it. The start-up asks for version 0, unlike main with its 39.
    const bool opensBefore =
        std::find(all.begin(), mainAt, "OpenLibrary(\"intuition.library\", 0) -> lib#3") != mainAt;
    EXPECT_EQ(amigaos4, opensBefore);
    std::vector<std::string> afterMain;
    // Starts at the marker for a return code of 0. Lines that begin with "# " are notes of the
    // machine, not calls, and are left out.
    for (auto line = std::find(all.begin(), all.end(), "# main returned 0"); line != all.end(); ++line)
        if (line->rfind("# ", 0) != 0)
            afterMain.push_back(*line);
    // The start-up drops workbench's interface first, the other way round from main, so the two
    // sequences can't be merged into one expectation.
    const std::vector<std::string> expected = {"DropInterface(iface#4)", "DropInterface(iface#3)",
                                               "CloseLibrary(lib#4)", "CloseLibrary(lib#3)"};
    EXPECT_TRUE(mt::sameSequence(amigaos4 ? expected : std::vector<std::string>{}, afterMain));
}

// The same missing library is fatal to the AmigaOS 4 start-up, which returns 20 and writes to the
// error channel, but an ordinary setup failure for MorphOS, which prints its console line and
// returns 0.
TEST(Startup, MissingLibraryEndsTheAmigaOS4RunBeforeMain)
{
    const mt::Result r = mt::run("intuition=none", {"CLICK"});
    if (amigaos4)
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

/* Part of the command line's contract: the parse decides what runs, and a parse that fails runs nothing. */
struct DispatchCase
{
    std::vector<std::string> words;
    std::vector<std::string> events; /* "move X,Y", "press", "release" */
};

void PrintTo(const DispatchCase &c, std::ostream *os)
{
    *os << mt::joined(c.words);
}

// Boils each journaled event down to a short word, so the cases can state order and position
// without the other fields.
std::vector<std::string> eventKinds(const mt::Result &r)
{
    std::vector<std::string> kinds;
    for (const std::string &line : r.eventLines())
    {
        // Lines with class=0x13 are the moves. The others are button events, told apart by their
        // code: 0x00E8 is a release and any other code counts as a press.
        if (line.find("class=0x13") != std::string::npos)
        {
            const size_t x = line.find(" x="), y = line.find(" y="), end = line.find(" bytes=");
            // Each label is three characters long, so a value starts 3 after its label and ends
            // where the next label begins. In " x=10 y=384 bytes=" the labels lie 5 and then 6
            // characters apart, which leaves 2 characters, "10", and 3, "384".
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

// The order of the words on the command line has no effect: the move comes first and the clicks
// follow, whatever was typed first.
TEST_P(Dispatch, RunsTheActionsInTableOrder)
{
    const mt::Result r = mt::run("", GetParam().words);
    EXPECT_TRUE(mt::sameSequence(GetParam().events, eventKinds(r)));
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error);
}

// A click is one press and one release; a double click is simply two of them in a row.
const std::vector<std::string> click = {"press", "release"};
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The default screen is 1024x768 and an axis that is not given takes its middle, so X=10 moves to
// 10,384 and Y=20 to 512,20. A negative value counts as not given: X=-5 Y=0 gives 512,0, and two
// negatives give no move at all. Bare numbers fill X and then Y, so in "X=1 CLICK 3 4" the 3 goes
// to Y and the 4 has no place, which rejects the line. DOUBLECLICK with CLICK makes three clicks.
// Keywords match in either case.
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
                      DispatchCase{{"X=4294967296", "CLICK"}, {}}, DispatchCase{{"X", "CLICK"}, {}}));

// A fault in the parser's own calls and the calls expected from the start of main on; what follows
// them is not compared.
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

// The words ask for a move and a click, so an empty journal proves that none of them took effect
// after the failed parse.
TEST_P(ParserFailure, RunsWithTheDefaults)
{
    const mt::Result r = mt::run(GetParam().machine, {"X=5", "CLICK"});
    std::vector<std::string> calls = r.mainCalls();
    // Cuts the run down to the length of the expected list. Taking the smaller length keeps resize
    // from padding a short run with empty strings.
    calls.resize(std::min(calls.size(), GetParam().parseCalls.size()));
    EXPECT_TRUE(mt::sameSequence(GetParam().parseCalls, calls));
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error);
    EXPECT_EQ(0, r.rc);
    EXPECT_NE(std::string::npos, r.trace.find("CloseLibrary(lib#3)"))
        << "Initialize and DeInitialize still run";
}

// Without the rdargs object ReadArgs is skipped and the run goes straight on to the libraries.
// When ReadArgs itself fails there is no result for FreeArgs, but the object from AllocDosObject
// still has to be freed.
INSTANTIATE_TEST_SUITE_P(
    Failures, ParserFailure,
    ::testing::Values(
        ParserFailureCase{
            "fail=AllocDosObject",
            {"AllocDosObject(DOS_RDARGS, NULL) -> NULL [fault injected]",
             std::string("OpenLibrary(\"intuition.library\", ") + (amigaos4 ? "39" : "36") + ") -> lib#3"}},
        ParserFailureCase{
            "fail=ReadArgs",
            {"AllocDosObject(DOS_RDARGS, NULL) -> rdargs#1",
             "ReadArgs(\"X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S\", array, rdargs#1) -> NULL, IoErr 103 "
             "[fault injected]",
             "FreeDosObject(DOS_RDARGS, rdargs#1)"}}));

/* The switch is on when the low 16 bits of its slot are not all zero. */
struct SwitchCase
{
    // What the hosted parser stores for a switch that was given, set through the machine's
    // dosTrue.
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

// CLICK is always on the command line; only the stored value differs. 65536 is 0x10000, whose low
// half is zero, so the click does not run, while 0x10001 has a low bit set and runs it.
TEST_P(SwitchSlot, ReadsOnlyTheLow16Bits)
{
    const LONG stored = GetParam().stored;
    const mt::Result r = mt::run("", {"CLICK"}, [stored](hosted::Machine &m) { m.dosTrue = stored; });
    // A click that runs leaves a press and a release, one that does not leaves nothing.
    EXPECT_EQ(GetParam().on ? 2u : 0u, r.eventLines().size());
    EXPECT_EQ("", r.error);
}

INSTANTIATE_TEST_SUITE_P(Values, SwitchSlot,
                         ::testing::Values(SwitchCase{-1, true}, SwitchCase{1, true},
                                           SwitchCase{65536, false}, SwitchCase{0x10001, true},
                                           SwitchCase{(LONG)0xFFFF0000u, false},
                                           SwitchCase{(LONG)0x8000, true}));

// A word is quoted when it is empty or holds a blank, a tab, a newline or a quote. Inside quotes
// '*' is the escape character: a quote becomes *", a newline *N and a star **. So a*b c turns into
// "a**b c", while a lone * needs no quotes and stays as it is. Words are joined by one blank and
// the line ends with a newline.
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
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        // Names the failing row by its index, since all rows share the one check.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].line, hosted::commandLineOf(cases[i].words));
    }
}

// The blank at the end of "CLICK " is what gets the word quoted; without it the word would be the
// switch.
TEST(CommandLine, QuotedWordsStayValuesThroughTheParser)
{
    /* A quoted keyword is a value: "CLICK" fills X, which is not a number. */
    EXPECT_TRUE(mt::run("", {"CLICK "}).events.empty());
    // The quoted " 7" still reads as a number, so the two words are X and Y and make one move.
    EXPECT_EQ(1u, mt::run("", {" 7", "8"}).eventLines().size());
}

TEST(CommandLine, QuestionMarkShowsTheTemplateAndReadsTheLine)
{
    // The third argument is the hook that may change the machine, left empty here; the fourth is
    // the text on standard input.
    const mt::Result r = mt::run("", {"?"}, {}, "X=7 Y=8 CLICK\n");
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", r.console);
    EXPECT_TRUE(mt::sameSequence({"move 7,8", "press", "release"}, eventKinds(r)));
    // At the end of input the prompt has already been shown, and nothing runs.
    const mt::Result empty = mt::run("", {"?"}, {}, "");
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", empty.console);
    EXPECT_TRUE(empty.events.empty());
}

// A description that cannot be read must stop the run before main, so a mistyped word can't pass
// for a test of the default machine.
TEST(Description, BadWordsEndTheRunBeforeMain)
{
    // The large numbers are chosen so that cutting them to 32 bits would give a valid value:
    // 4294968096 is 2^32 + 800, 4294967396 is 2^32 + 100 and 4294967335 is 2^32 + 39.
    // 18446744073709551655 is 2^64 + 39 and does the same for 64 bits. pointer=2000,10 is a proper
    // pair of numbers but lies outside the screen of 1024 columns.
    const char *const bad[] = {"colour=red", "screen=0x5", "screen=640", "pointer=5", "pointer=2000,10",
                               "fail=FreeVec", "fail=Nope", "fail=DoIO:0", "fail=DoIO:x", "intuition=abc",
                               "intuition=70000", "selected=\"Work:A", "input=maybe", "display=wayland",
                               "justaword", "=3",
                               /* numbers past what 32 bits hold are out of range too, not wrapped */
                               "screen=4294968096x600", "pointer=4294967396,50", "intuition=4294967335",
                               "fail=DoIO:4294967297", "workbench=18446744073709551655",
                               "screen=99999999999999999999999x600", "pointer=-4294967296,0", "screen=+x5"};
    for (const char *machine : bad)
    {
        SCOPED_TRACE(machine);
        const mt::Result r = mt::run(machine, {"CLICK"});
        EXPECT_EQ(20, r.rc);
        EXPECT_EQ(0u, r.error.rfind("Mivora: MIVORA_MACHINE: ", 0)) << r.error;
        // The parser reports one problem and stops; a second line would break this.
        EXPECT_EQ(1u, mt::lines(r.error).size());
        EXPECT_EQ("", r.console);
        EXPECT_EQ(std::string::npos, r.trace.find("# main"));
    }
}

TEST(Description, NumbersAtTheEdgesOfTheirRanges)
{
    hosted::Description d;
    std::string error;
    // The largest pointer position is one less than the screen's width, 32766 on 32767 columns.
    // Leading zeros and a plus sign are accepted, while a sign without digits is refused in the
    // test above.
    ASSERT_TRUE(hosted::parseDescription("screen=32767x0000032767 pointer=+32766,0 intuition=65535 "
                                         "workbench=0 fail=DoIO:1000000",
                                         d, error))
        << error;
    EXPECT_EQ(32767, d.screenWidth);
    EXPECT_EQ(32767, d.screenHeight);
    EXPECT_EQ(32766, d.pointerX);
    EXPECT_EQ(65535, d.intuition.version);
    EXPECT_EQ(0, d.workbench.version);
    ASSERT_EQ(1u, d.faults.size());
    EXPECT_EQ(1000000u, d.faults[0].nth);
    // One past the largest call number that was accepted just before.
    EXPECT_FALSE(hosted::parseDescription("fail=DoIO:1000001", d, error));
    EXPECT_EQ("\"fail=DoIO:1000001\": the call's number must be from 1 to 1000000", error);
}

// The quotes keep the blanks in the path and are not part of it, and the words after the closing
// quote are read as usual.
TEST(Description, QuotedWordsHoldBlanks)
{
    hosted::Description d;
    std::string error;
    ASSERT_TRUE(
        hosted::parseDescription("selected=\"Work:My Docs/A b\" screen=640x480 pointer=1,2", d, error))
        << error;
    ASSERT_EQ(1u, d.icons.size());
    EXPECT_EQ("Work:My Docs/A b", d.icons[0].path);
    EXPECT_EQ(640, d.screenWidth);
    EXPECT_EQ(2, d.pointerY);
}

/* The machine reports what a program leaves behind and what it does wrong. */
int leakingProgram(int, char **)
{
    hosted::Call call(hosted::Entry::AllocMem, {"16", "MEMF_ANY"});
    call.returns(hosted::allocMem(16, MEMF_ANY, call));
    return 0;
}

int misusingProgram(int, char **)
{
    hosted::Call allocation(hosted::Entry::AllocMem, {"16", "MEMF_ANY"});
    APTR block = allocation.returns(hosted::allocMem(16, MEMF_ANY, allocation));
    {
        // The inner block ends this Call before the one for the right free begins.
        hosted::Call wrong(hosted::Entry::FreeMem, {"mem#1", "8"});
        hosted::freeMem(block, 8);
    }
    hosted::Call right(hosted::Entry::FreeMem, {"mem#1", "16"});
    // The free with the wrong size is reported but does not release the block. This one does, so
    // the report holds the misuse and no leak.
    hosted::freeMem(block, 16);
    return 0;
}

TEST(Machine, ReportsLeaksAndMisuseOnStandardError)
{
    const mt::Result leaking = mt::runProgram(leakingProgram);
    EXPECT_EQ("leak: memory mem#1 acquired by AllocMem(16, MEMF_ANY)\n", leaking.error);
    EXPECT_EQ(0, leaking.rc);
    const mt::Result misusing = mt::runProgram(misusingProgram);
    EXPECT_EQ("misuse: FreeMem(mem#1): freed with size 8, allocated with 16\n", misusing.error);
}

TEST(Machine, UnclearedMemoryIsNeverZero)
{
    // Static, so the lambda can set it without a capture and still be passed as a plain function.
    static bool allNonZero;
    allNonZero = false;
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            hosted::Call call(hosted::Entry::AllocMem, {"64", "MEMF_PUBLIC"});
            auto *block = (unsigned char *)call.returns(hosted::allocMem(64, MEMF_PUBLIC, call));
            // Tests the pointer first, so a failed allocation makes the result false instead of
            // reading through null.
            allNonZero = block && std::all_of(block, block + 64, [](unsigned char b) { return b != 0; });
            hosted::Call free(hosted::Entry::FreeMem, {"mem#1", "64"});
            hosted::freeMem(block, 64);
            return 0;
        });
    EXPECT_TRUE(allNonZero);
    EXPECT_EQ("", r.error);
}

// The trace is read line by line, so a newline inside a name would forge a line of its own. The
// machine writes it as \n, and the byte 0xE9 as \xe9.
TEST(Machine, NamesThatAreNotPrintableStayOnTheirLine)
{
    const mt::Result r =
        mt::run("pubscreen=\"Work\nbench\" selected=\"Work:D/a\nb\" selected=\"Work:\xe9\"", {});
    // Every line is either a note that starts with "# " or has the parenthesis of a call. The raw
    // second half of "Work\nbench" would be neither.
    for (const std::string &line : mt::lines(r.trace))
        EXPECT_TRUE(line.rfind("# ", 0) == 0 || line.find('(') != std::string::npos) << line;
    EXPECT_NE(std::string::npos, r.trace.find("# boot simulated screen=\"Work\\nbench\" 1024x768"));
    EXPECT_NE(std::string::npos, r.trace.find("\n# selected Work:D/a\\nb\n# selected Work:\\xe9\n"));
}

// Holds only while the trace names objects by labels such as lib#3 and never by host addresses,
// which may differ between runs.
TEST(Machine, TraceIsTheSameEveryRun)
{
    const mt::Result first = mt::run("", {"X=1", "Y=2", "DOUBLECLICK", "UNSELECT"});
    const mt::Result second = mt::run("", {"X=1", "Y=2", "DOUBLECLICK", "UNSELECT"});
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.events, second.events);
}

} // namespace
