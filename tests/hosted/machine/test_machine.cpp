/* SPDX-License-Identifier: MIT */
/* The machine's reports: leaks and misuse, memory never handed out as zeros, lines that stay whole, and
 * a trace that is the same every run. */
#include "harness.h"

#include "libraries/dos.h"
#include "libraries/exec.h"
#include "machine/clock.h"
#include "machine/format.h"
#include "machine/names.h"
#include "machine/trace.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>

namespace
{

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
        hosted::Call wrong(hosted::Entry::FreeMem, {"mem#1", "8"});
        hosted::freeMem(block, 8);
    }
    hosted::Call right(hosted::Entry::FreeMem, {"mem#1", "16"});
    hosted::freeMem(block, 16);
    return 0;
}

class Clock : public mt::BootedMachine
{
};

/* The time starts at 0 at each boot and moves on in fiftieths of a second, by one tick or by many at
 * once; no wait, however long, turns it back. */
TEST_F(Clock, MovesOnByTicksAndNeverBack)
{
    hosted::MachineTime now = hosted::tick();
    EXPECT_EQ(0u, now.seconds);
    EXPECT_EQ(20000u, now.microseconds);
    hosted::passTicks(48);
    now = hosted::tick();
    EXPECT_EQ(1u, now.seconds);
    EXPECT_EQ(0u, now.microseconds);
    hosted::passTicks(0xFFFFFFFFu);
    now = hosted::tick();
    EXPECT_EQ(1u + 0xFFFFFFFFu / 50, now.seconds);
    EXPECT_EQ(0xFFFFFFFFu % 50 * 20000 + 20000, now.microseconds);
    /* The next run of the same process (the in-process tests, one after another) starts anew. */
    EXPECT_EQ(0u, hosted::shutdown());
    std::string problem;
    ASSERT_TRUE(hosted::boot(hosted::Description(), channels, problem)) << problem;
    now = hosted::tick();
    EXPECT_EQ(0u, now.seconds);
    EXPECT_EQ(20000u, now.microseconds);
}

/* Objects the machine never handed out, given where it takes a parse and a library. */
int wildPointersProgram(int, char **)
{
    static char wild[64];
    hosted::freeArgs((struct RDArgs *)wild);
    hosted::Call call(hosted::Entry::GetInterface, {});
    hosted::getInterface((struct Library *)wild, "other", 1, wild + 32, call);
    return 0;
}

TEST(Machine, AWildPointerToFreeArgsOrGetInterfaceIsAMisuse)
{
    const mt::Result r = mt::runProgram(wildPointersProgram);
    EXPECT_EQ("misuse: FreeArgs(ptr): not a parse, nor a parser object\n"
              "misuse: GetInterface(ptr): the library is not open\n",
              r.error);
}

TEST(Machine, ReportsLeaksAndMisuseOnStandardError)
{
    const mt::Result leaking = mt::runProgram(leakingProgram);
    EXPECT_EQ("leak: memory mem#1 acquired by AllocMem(16, MEMF_ANY)\n", leaking.error);
    EXPECT_EQ(0, leaking.rc);
    const mt::Result misusing = mt::runProgram(misusingProgram);
    EXPECT_EQ("misuse: FreeMem(mem#1): freed with size 8, allocated with 16\n", misusing.error);
}

/* Leaks whose acquiring calls had a text, an object and a tag list as arguments, each gone or changed
 * afterwards: the text overwritten, the object deleted and its address named anew, the tags reused. */
int leakingWhatChangedSince(int, char **)
{
    static char name[32];
    strcpy(name, "dos.library");
    hosted::Call open(hosted::Entry::OpenLibrary, {hosted::text(name), hosted::number(36)});
    open.returns(hosted::openLibrary(name, 36, open));
    strcpy(name, "something else");

    hosted::Call createPort(hosted::Entry::CreateMsgPort, {});
    struct MsgPort *port = createPort.returns(hosted::createMsgPort(createPort));
    hosted::Call createRequest(hosted::Entry::CreateIORequest,
                               {hosted::object(port), hosted::number(sizeof(struct IOStdReq))});
    createRequest.returns(hosted::createIORequest(port, sizeof(struct IOStdReq), createRequest));
    hosted::deleteMsgPort(port);
    hosted::Call again(hosted::Entry::CreateMsgPort, {});
    again.returns(hosted::createMsgPort(again));

    struct TagItem tags[] = {{0x80000001, 0x1000}, {0, 0}};
    hosted::Call allocate(hosted::Entry::AllocVecTags, {hosted::number(22), hosted::tags(tags)});
    allocate.returns(hosted::allocVec(22, 0x1000, -1, allocate));
    tags[0].ti_Tag = 0x80000006;

    /* Several tags, one of them an object's, named as it was when the call was made. */
    static const hosted::TagName names[] = {{0x80000010, "OWNER", hosted::Shown::Object}};
    struct TagItem more[] = {{0x80000002, 2}, {0x80000010, (ULONG)(uintptr_t)port}, {0x80000003, 3}, {0, 0}};
    hosted::Call allocateMore(hosted::Entry::AllocVecTags,
                              {hosted::number(23), hosted::tags(more, names, 1)});
    allocateMore.returns(hosted::allocVec(23, 0, -1, allocateMore));
    more[2].ti_Data = 99;
    return 0;
}

TEST(Machine, ALeakNamesItsCallAsItWasMadeWhetherTracedOrNot)
{
    const mt::Result untraced = mt::runProgram(leakingWhatChangedSince, "", false);
    const mt::Result traced = mt::runProgram(leakingWhatChangedSince, "", true);
    EXPECT_EQ(traced.error, untraced.error);
    EXPECT_NE(std::string::npos, untraced.error.find("acquired by OpenLibrary(\"dos.library\", 36)\n"))
        << untraced.error;
    EXPECT_NE(std::string::npos, untraced.error.find("acquired by CreateIORequest(port#1, " +
                                                     std::to_string(sizeof(struct IOStdReq)) + ")\n"))
        << untraced.error;
    EXPECT_NE(std::string::npos,
              untraced.error.find("acquired by AllocVecTags(22, 0x80000001, 0x1000, TAG_END)\n"))
        << untraced.error;
    EXPECT_NE(
        std::string::npos,
        untraced.error.find("acquired by AllocVecTags(23, 0x80000002, 0x2, OWNER, port#2, 0x80000003, 0x3, "
                            "TAG_END)\n"))
        << untraced.error;
}

/* Many leaks, each acquired by a call whose text the program then changed; one call's argument is
 * longer than all the others' together. */
int leakingMany(int, char **)
{
    static char label[32];
    for (int n = 1; n <= 300; ++n)
    {
        snprintf(label, sizeof label, "block %d", n);
        hosted::Call call(
            hosted::Entry::AllocMem,
            {n == 150 ? hosted::Argument(std::string(5000, 'x')) : hosted::text(label), hosted::number(n)});
        call.returns(hosted::allocMem(n, MEMF_ANY, call));
    }
    strcpy(label, "changed");
    return 0;
}

TEST(Machine, EveryLeakNamesItsOwnCallHoweverManyThereAre)
{
    std::string expected;
    for (int n = 1; n <= 300; ++n)
        expected += "leak: memory mem#" + std::to_string(n) + " acquired by AllocMem(" +
                    (n == 150 ? std::string(5000, 'x') : "\"block " + std::to_string(n) + "\"") + ", " +
                    std::to_string(n) + ")\n";
    EXPECT_EQ(expected, mt::runProgram(leakingMany, "", false).error);
    EXPECT_EQ(expected, mt::runProgram(leakingMany, "", true).error) << "traced";
}

/* The names of one kind are numbered on, whichever copy of its word names the kind. */
TEST(Machine, AKindIsNumberedOnWhateverCopyOfItsWordIsGiven)
{
    hosted::forgetNames();
    static char copy[] = "port";
    int first, second, third;
    hosted::nameObject(&first, "port");
    hosted::nameObject(&second, copy);
    hosted::nameObject(&third, "port");
    EXPECT_EQ("port#1", hosted::nameOf(&first));
    EXPECT_EQ("port#2", hosted::nameOf(&second));
    EXPECT_EQ("port#3", hosted::nameOf(&third));
    hosted::forgetNames();
}

/* What the trace shows of a text: the printable characters as they are, from the blank to the tilde;
 * any other escaped; cut at its limit, with `...` only where something was cut. */
TEST(Machine, QuotedTextShowsItsPrintableCharactersAsTheyAre)
{
    EXPECT_EQ("\"a b~\"", hosted::quoted("a b~"));
    EXPECT_EQ("\"\\x1f\\x7f\\x80\"", hosted::quoted("\x1f\x7f\x80"));
    EXPECT_EQ("\"abcde\"", hosted::quoted("abcde", 5)) << "as long as the limit: nothing cut";
    EXPECT_EQ("\"abcde...\"", hosted::quoted("abcdef", 5));
    EXPECT_EQ("a\"b\\\\ \\x7f", hosted::escaped("a\"b\\ \x7f")) << "a quote is escaped only in quotes";
}

/* A tag list is shown as far as its 64th item: 63 tags and their TAG_END whole, 64 tags cut before it. */
TEST(Machine, ATagListIsShownAsFarAsItsSixtyFourthItem)
{
    const auto ending = [](size_t count)
    {
        std::vector<struct TagItem> tags(count, {0x80000001, 1});
        tags.push_back({TAG_END, 0});
        const std::string shown = hosted::tagList(tags.data());
        return shown.substr(shown.size() - 7);
    };
    EXPECT_EQ("TAG_END", ending(63));
    EXPECT_EQ("x1, ...", ending(64));
}

/* Each tag known by name shows its value as its entry says, wherever the entry stands in the table;
 * a tag the table does not know, in hex. */
TEST(Machine, ATagShowsItsValueAsItsEntryInTheTableSays)
{
    const hosted::TagName names[] = {{0x80000001, "FIRST", hosted::Shown::Hex},
                                     {0x80000002, "SECOND", hosted::Shown::Number},
                                     {0x80000003, "THIRD", hosted::Shown::Boolean}};
    EXPECT_EQ(hosted::Shown::Hex, hosted::shownAs(0x80000001, names, 3));
    EXPECT_EQ(hosted::Shown::Number, hosted::shownAs(0x80000002, names, 3));
    EXPECT_EQ(hosted::Shown::Boolean, hosted::shownAs(0x80000003, names, 3));
    EXPECT_EQ(hosted::Shown::Hex, hosted::shownAs(0x80000004, names, 3));
    EXPECT_EQ(hosted::Shown::Hex, hosted::shownAs(0x80000003, names, 2)) << "past the count";
    const struct TagItem tags[] = {{0x80000002, 20}, {0x80000003, 1}, {TAG_END, 0}};
    EXPECT_EQ("SECOND, 20, THIRD, TRUE, TAG_END", hosted::tagList(tags, names, 3));
}

/* A number in a description: its sign, its digits, inside its bounds, both of them taken. */
TEST(Machine, ADescriptionsNumberIsTakenInsideItsBounds)
{
    const struct
    {
        const char *text;
        bool taken;
        long value;
    } cases[] = {{"-32768", true, -32768}, {"-32769", false, 0}, {"32767", true, 32767}, {"32768", false, 0},
                 {"+5", true, 5},          {"-5", true, -5},     {"-", false, 0},        {"", false, 0},
                 {"5x", false, 0},         {"0", true, 0}};
    for (const auto &c : cases)
    {
        long value = 0;
        EXPECT_EQ(c.taken, hosted::parseNumber(c.text, -32768, 32767, value)) << c.text;
        if (c.taken)
        {
            EXPECT_EQ(c.value, value) << c.text;
        }
    }
}

TEST(Machine, UnclearedMemoryIsNeverZero)
{
    static bool allNonZero;
    allNonZero = false;
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            hosted::Call call(hosted::Entry::AllocMem, {"64", "MEMF_PUBLIC"});
            auto *block = (unsigned char *)call.returns(hosted::allocMem(64, MEMF_PUBLIC, call));
            allNonZero = block && std::all_of(block, block + 64, [](unsigned char b) { return b != 0; });
            hosted::Call free(hosted::Entry::FreeMem, {"mem#1", "64"});
            hosted::freeMem(block, 64);
            return 0;
        });
    EXPECT_TRUE(allNonZero);
    EXPECT_EQ("", r.error);
}

TEST(Machine, NamesThatAreNotPrintableStayOnTheirLine)
{
    const mt::Result r =
        mt::run("pubscreen=\"Work\nbench\" selected=\"Work:D/a\nb\" selected=\"Work:\xe9\"", {});
    for (const std::string &line : mt::lines(r.trace))
        EXPECT_TRUE(line.rfind("# ", 0) == 0 || line.find('(') != std::string::npos) << line;
    EXPECT_NE(std::string::npos, r.trace.find("# boot simulated screen=\"Work\\nbench\" 1024x768"));
    EXPECT_NE(std::string::npos, r.trace.find("\n# selected Work:D/a\\nb\n# selected Work:\\xe9\n"));
}

TEST(Machine, QuotedTextIsEscapedAndCutAtItsLimit)
{
    const struct
    {
        const char *text;
        size_t limit;
        const char *shown;
    } cases[] = {
        {"Work:Docs/Letter", 200, "\"Work:Docs/Letter\""},
        {"a\"b\\c\nd\x01\xff", 200, "\"a\\\"b\\\\c\\nd\\x01\\xff\""},
        {"abcdefgh", 5, "\"abcde...\""},
        {"abcd", 5, "\"abcd\""},
        {"ab\ncd", 3, "\"ab\\n...\""},
        {"", 200, "\"\""},
        {nullptr, 200, "NULL"},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(c.shown, hosted::quoted(c.text, c.limit)) << (c.text ? c.text : "NULL");
        std::string appended = "x=";
        hosted::appendQuoted(appended, c.text, c.limit);
        EXPECT_EQ(std::string("x=") + c.shown, appended) << "counted from its own quote";
    }
}

/* The lines made within one call are kept until the call ends, up to a limit: a line begun below it is
 * kept whole, the first begun at it and those after are left out, and a line under the call says how
 * many; the next call's are kept again. */
void callWithLines(size_t firstLineSize, std::initializer_list<const char *> lines)
{
    hosted::Call outer(hosted::Entry::AllocMem, {"16", "MEMF_ANY"});
    /* Two spaces of depth, the line, its newline. */
    if (firstLineSize)
    {
        hosted::beginCallbackLine() += "Nested(" + std::string(firstLineSize - 11, 'x') + ")";
        hosted::endCallbackLine();
    }
    for (const char *line : lines)
    {
        hosted::beginCallbackLine() += line;
        hosted::endCallbackLine();
    }
    outer.returns((void *)nullptr);
}

TEST(Machine, TheLinesWithinOneCallStopAtTheirLimitAndSaySo)
{
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            /* One byte short of the limit: the next line is kept, and those after it are not. */
            callWithLines(hosted::nestedTraceLimit - 1, {"Kept()", "LeftOut()", "LeftOutToo()"});
            callWithLines(hosted::nestedTraceLimit, {"LeftOutAtTheLimit()"});
            callWithLines(0, {"KeptAgain()"});
            return 0;
        });
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = r.trace.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(end - at > 80 ? r.trace.substr(at, 16) + "... " + std::to_string(end - at)
                                      : r.trace.substr(at, end - at));
    const auto first = std::find(lines.begin(), lines.end(), "AllocMem(16, MEMF_ANY) -> NULL");
    ASSERT_NE(lines.end(), first);
    const std::vector<std::string> expected = {
        "AllocMem(16, MEMF_ANY) -> NULL",
        "  Nested(xxxxxxx... " + std::to_string(hosted::nestedTraceLimit - 2),
        "  Kept()",
        "# trace: 2 lines made within the call above left out, past 64 MiB",
        "AllocMem(16, MEMF_ANY) -> NULL",
        "  Nested(xxxxxxx... " + std::to_string(hosted::nestedTraceLimit - 1),
        "# trace: 1 line made within the call above left out, past 64 MiB",
        "AllocMem(16, MEMF_ANY) -> NULL",
        "  KeptAgain()"};
    EXPECT_EQ(expected, std::vector<std::string>(
                            first, first + std::min(expected.size(), (size_t)(lines.end() - first))));
}

/* A program that jumps out of a hook the machine called (a longjmp past the machine's own frames, whose
 * calls then never end) leaves the call the hook was made within: the first call it makes from above the
 * hook's frame ends that call, saying so. Its calls from within the hook, from frames below the one that
 * called it or at it, are nested under the call, each level two blanks further in. The program's frames
 * are given here as a loader's frame finder gives them. */
uintptr_t programFrameNow = 0;
uintptr_t programFrameForTest()
{
    return programFrameNow;
}
int jumpsOutOfAHook(int, char **)
{
    hosted::setProgramFrameFinder(programFrameForTest);
    /* The machine's call whose frame the program jumps past: never destroyed, as its frame is never
     * returned to. */
    alignas(hosted::Call) static unsigned char leftCall[sizeof(hosted::Call)];
    hosted::Call *left = new (leftCall) hosted::Call(hosted::Entry::WorkbenchControl, {});
    hosted::enterCallback(0x1000, left->text());
    programFrameNow = 0x0800;
    {
        hosted::Call inHook(hosted::Entry::AllocMem, {});
        hosted::Call withinThat(hosted::Entry::FreeMem, {});
    }
    programFrameNow = 0x1000;
    {
        hosted::Call atTheHooksFrame(hosted::Entry::Delay, {});
    }
    programFrameNow = 0x1010;
    {
        hosted::Call outside(hosted::Entry::Delay, {"1"});
    }
    hosted::setProgramFrameFinder(nullptr);
    return 0;
}

TEST(Machine, ACallWhoseHookTheProgramJumpedOutOfEndsAtItsNextCallFromAbove)
{
    const mt::Result r = mt::runProgram(jumpsOutOfAHook);
    const std::vector<std::string> expected = {
        "WorkbenchControl() [unfinished: the program jumped out of its hook]", "    FreeMem()",
        "  AllocMem()", "  Delay()", "Delay(1)"};
    EXPECT_EQ(expected, r.mainCalls()) << r.trace;
}

TEST(Machine, TraceIsTheSameEveryRun)
{
    const mt::Result first = mt::run("", {"X=1", "Y=2", "DOUBLECLICK", "UNSELECT"});
    const mt::Result second = mt::run("", {"X=1", "Y=2", "DOUBLECLICK", "UNSELECT"});
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.events, second.events);
}

} // namespace
