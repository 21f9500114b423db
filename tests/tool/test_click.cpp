/* SPDX-License-Identifier: MIT */
/* The click: its acquisitions and releases, and the press and the release it writes. */
#include "harness.h"

using mt::interfaces;

namespace
{

// Builds, field by field, the hex a whole click event must have, so that fields left at zero are
// checked as well as the code and qualifier. Press and release differ in one bit of the code:
// 0x0068 with 0x80 added is 0x00E8.
std::string clickBytes(bool release)
{
    mt::Layout layout;
    layout
        .address(0)                     /* ie_NextEvent */
        .u8(0x02)                       /* ie_Class */
        .u8(0x00)                       /* ie_SubClass */
        .u16(release ? 0x00E8 : 0x0068) /* ie_Code */
        .u16(0xC000)                    /* ie_Qualifier */
        .address(0)                     /* ie_position, written whole */
        .u32(0)                         /* ie_TimeStamp.Seconds */
        .u32(0);                        /* ie_TimeStamp.Microseconds */
    return layout.hex;
}

// One command line with the events it must write: an optional move, then a press and a release for
// each click.
struct JournalCase
{
    std::vector<std::string> words;
    // True only where the words set X=10 and Y=20, because the test compares the move against
    // those fixed coordinates.
    bool moves;
    // Counts single clicks, so DOUBLECLICK adds 2 and CLICK adds 1.
    int clicks;
};

void PrintTo(const JournalCase &c, std::ostream *os)
{
    *os << mt::joined(c.words);
}

class ClickJournal : public ::testing::TestWithParam<JournalCase>
{
};

TEST_P(ClickJournal, WritesPressThenReleasePerClickAfterTheMove)
{
    const JournalCase &c = GetParam();
    const mt::Result r = mt::run("", c.words);
    const std::vector<std::string> events = r.eventLines();
    // Stops the test on a wrong count, since the code below indexes events without checking. A
    // move with a double click needs 1 + 2 * 2 = 5.
    ASSERT_EQ((c.moves ? 1u : 0u) + 2u * (unsigned)c.clicks, events.size()) << r.events;
    size_t at = 0;
    if (c.moves)
    {
        // The increment moves past the move, so the clicks start at index 1 here and at index 0
        // without a move.
        EXPECT_EQ(mt::moveEventFields(10, 20), mt::fieldsOf(events[at++]));
    }
    // Each click takes two consecutive entries, the press (false) before the release (true).
    for (int click = 0; click < c.clicks; ++click)
        for (bool release : {false, true})
        {
            SCOPED_TRACE(at);
            EXPECT_EQ(mt::clickEventFields(release), mt::fieldsOf(events[at]));
            EXPECT_EQ(clickBytes(release), mt::bytesOf(events[at]));
            ++at;
        }
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.errorBesidesLeaks());
    const std::vector<std::string> state = r.stateLines();
    // Searches all the final state lines, so other machine state may be reported around this one.
    EXPECT_NE(state.end(), std::find(state.begin(), state.end(), "button up"));
}

// The third case adds both switches, 1 + 2 = 3 clicks. The last two give the coordinates after or
// around the switch and still expect the move first.
INSTANTIATE_TEST_SUITE_P(CommandLines, ClickJournal,
                         ::testing::Values(JournalCase{{"CLICK"}, false, 1},
                                           JournalCase{{"DOUBLECLICK"}, false, 2},
                                           JournalCase{{"CLICK", "DOUBLECLICK"}, false, 3},
                                           JournalCase{{"DOUBLECLICK", "X=10", "Y=20"}, true, 2},
                                           JournalCase{{"Y=20", "CLICK", "X=10"}, true, 1}));

using ClickFailure = mt::FailureCase;

class ClickFailures : public ::testing::TestWithParam<ClickFailure>
{
};

// Fails one acquisition of a single click and compares the complete call sequence, so a missing,
// extra or misordered release fails the test.
TEST_P(ClickFailures, PrintOneLineThenReleaseInReverse)
{
    const ClickFailure &c = GetParam();
    // The two kinds of build acquire through different functions, so each case holds a fault for
    // either one.
    const mt::Result r = mt::run(interfaces ? c.interfacesFault : c.basesFault, {"CLICK"});
    mt::Expect expect;
    // Builds the expected calls for a click whose acquisition number failAt fails, counted from 1:
    // port, event memory, request, device.
    expect.click(c.failAt);
    EXPECT_TRUE(mt::sameSequence(expect.calls, r.actionCalls()));
    EXPECT_EQ(c.line, r.console);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ("", r.error);
    EXPECT_EQ(0, r.rc);
}

// The fault hits the first click only, so one error line is printed and the two events that remain
// belong to the second click.
TEST_P(ClickFailures, TheSecondClickOfADoubleClickStillRuns)
{
    const ClickFailure &c = GetParam();
    const mt::Result r = mt::run(interfaces ? c.interfacesFault : c.basesFault, {"DOUBLECLICK"});
    EXPECT_EQ(c.line, r.console);
    ASSERT_EQ(2u, r.eventLines().size()) << "the second click's press and release";
    EXPECT_EQ("", r.errorBesidesLeaks());
}

// With interfaces, AllocSysObjectTags makes both the port and the request, so the number after the
// colon picks which one fails. The other build has a separate function for each.
INSTANTIATE_TEST_SUITE_P(EachAcquisition, ClickFailures,
                         ::testing::Values(ClickFailure{"fail=AllocSysObjectTags:1", "fail=CreateMsgPort", 1,
                                                        "Error: Could not create message port\n"},
                                           ClickFailure{"fail=AllocVecTags:1", "fail=AllocMem:1", 2,
                                                        "Error: Could not allocate memory for FakeEvent\n"},
                                           ClickFailure{"fail=AllocSysObjectTags:2", "fail=CreateIORequest",
                                                        3, "Error: Could not create IORequest\n"},
                                           ClickFailure{"fail=OpenDevice", "fail=OpenDevice", 4,
                                                        "Error: Could not open input.device\n"}));

// Without an input device every open fails: one click plus a double click gives three lines, and
// the return code stays 0.
TEST(Click, EveryClickFailingPrintsOneLineEach)
{
    const mt::Result r = mt::run("input=none", {"CLICK", "DOUBLECLICK"});
    const std::string line = "Error: Could not open input.device\n";
    EXPECT_EQ(line + line + line, r.console);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ("", r.errorBesidesLeaks());
    EXPECT_EQ(0, r.rc);
    // A numbered fault covers only that one call, so both opens of the double click have to be
    // listed.
    const mt::Result both = mt::run("fail=OpenDevice:1 fail=OpenDevice:2", {"DOUBLECLICK"});
    EXPECT_EQ(line + line, both.console);
}

// Within a click the first DoIO sends the press and the second the release. Failing the first
// leaves one recorded event, which must be the release, and prints nothing.
TEST(Click, ARefusedPressIsStillFollowedByTheRelease)
{
    const mt::Result r = mt::run("fail=DoIO:1", {"CLICK"});
    EXPECT_EQ("", r.console);
    ASSERT_EQ(1u, r.eventLines().size());
    EXPECT_EQ(mt::clickEventFields(true), mt::fieldsOf(r.eventLines()[0]));
    EXPECT_EQ("", r.errorBesidesLeaks());

    // Here the press arrived and the release was refused, so the simulated button stays down.
    const mt::Result refusedRelease = mt::run("fail=DoIO:2", {"CLICK"});
    const std::vector<std::string> state = refusedRelease.stateLines();
    EXPECT_NE(state.end(), std::find(state.begin(), state.end(), "button down"))
        << "the machine keeps the button's state from the events it received";
}

} // namespace
