/* SPDX-License-Identifier: MIT */
/* The pointer move: its acquisitions and releases, its event, and where the pointer ends. */
#include "harness.h"

using mt::interfaces;

namespace
{

using MoveFailure = mt::FailureCase;

class MoveFailures : public ::testing::TestWithParam<MoveFailure>
{
};

TEST_P(MoveFailures, PrintOneLineThenReleaseInReverse)
{
    const MoveFailure &c = GetParam();
    const mt::Result r = mt::run(interfaces ? c.interfacesFault : c.basesFault, {"X=100", "Y=50"});
    mt::Expect expect;
    expect.move(c.failAt);
    EXPECT_TRUE(mt::sameSequence(expect.calls, r.actionCalls()));
    EXPECT_EQ(c.line, r.console);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ("", r.error) << "no leak";
    EXPECT_EQ(0, r.rc);
}

INSTANTIATE_TEST_SUITE_P(EachAcquisition, MoveFailures,
                         ::testing::Values(MoveFailure{"fail=AllocSysObjectTags:1", "fail=CreateMsgPort", 1,
                                                       "Error: Could not create message port\n"},
                                           MoveFailure{"fail=AllocVecTags:1", "fail=AllocMem:1", 2,
                                                       "Error: Could not allocate memory for FakeEvent\n"},
                                           MoveFailure{"fail=AllocVecTags:2", "fail=AllocMem:2", 3,
                                                       "Error: Could not allocate memory for NeoPix\n"},
                                           MoveFailure{"fail=AllocSysObjectTags:2", "fail=CreateIORequest", 4,
                                                       "Error: Could not create IORequest\n"},
                                           MoveFailure{"fail=OpenDevice", "fail=OpenDevice", 5,
                                                       "Error: Could not open input.device\n"},
                                           MoveFailure{"fail=LockPubScreen", "fail=LockPubScreen", 6,
                                                       "Could not get pointer to screen\n"}));

TEST(Move, LocksTheScreenOnlyAroundTheWriteAndPrintsNothing)
{
    const mt::Result r = mt::run("", {"X=100", "Y=50"});
    mt::Expect expect;
    expect.move(0);
    EXPECT_TRUE(mt::sameSequence(expect.calls, r.actionCalls()));
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error);
    ASSERT_EQ(1u, r.eventLines().size());
    EXPECT_EQ(mt::moveEventFields(100, 50), mt::fieldsOf(r.eventLines()[0]));
}

TEST(Move, TheMachineFailingItsWayGivesTheSameLines)
{
    const struct
    {
        const char *machine;
        const char *line;
    } cases[] = {{"pubscreen=none", "Could not get pointer to screen\n"},
                 {"input=none", "Error: Could not open input.device\n"}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.machine);
        const mt::Result r = mt::run(c.machine, {"X=1"});
        EXPECT_EQ(c.line, r.console);
        EXPECT_TRUE(r.events.empty());
        EXPECT_EQ("", r.error);
        EXPECT_EQ(0, r.rc);
        EXPECT_EQ(std::string::npos, r.trace.find("DoIO("));
    }
}

struct Coordinates
{
    const char *machine;
    std::vector<std::string> words;
    int x, y;            /* in the event */
    const char *pointer; /* where the machine's pointer ends */
};

void PrintTo(const Coordinates &c, std::ostream *os)
{
    *os << "\"" << c.machine << "\" " << mt::joined(c.words);
}

class MoveCoordinates : public ::testing::TestWithParam<Coordinates>
{
};

TEST_P(MoveCoordinates, FallBackPerAxisAndStopAtTheLargestWord)
{
    const Coordinates &c = GetParam();
    const mt::Result r = mt::run(c.machine, c.words);
    ASSERT_EQ(1u, r.eventLines().size());
    EXPECT_EQ(mt::moveEventFields(c.x, c.y), mt::fieldsOf(r.eventLines()[0]));
    const std::vector<std::string> state = r.stateLines();
    EXPECT_NE(state.end(), std::find(state.begin(), state.end(), std::string("pointer ") + c.pointer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCoordinates,
    ::testing::Values(Coordinates{"", {"X=0", "Y=0"}, 0, 0, "0,0"},
                      Coordinates{"pointer=300,200", {"Y=5"}, 300, 5, "300,5"},
                      Coordinates{"pointer=300,200", {"X=7"}, 7, 200, "7,200"},
                      Coordinates{"pointer=300,200", {"X=-7", "Y=9"}, 300, 9, "300,9"},
                      /* a number past the record's WORD is its largest value, never a wrapped one */
                      Coordinates{"", {"X=32767", "Y=1"}, 32767, 1, "1023,1"},
                      Coordinates{"", {"X=32768", "Y=1"}, 32767, 1, "1023,1"},
                      Coordinates{"", {"X=65535", "Y=1"}, 32767, 1, "1023,1"},
                      Coordinates{"", {"X=65636", "Y=1"}, 32767, 1, "1023,1"},
                      Coordinates{"", {"40000"}, 32767, 384, "1023,384"},
                      Coordinates{"", {"X=65536", "Y=70000"}, 32767, 32767, "1023,767"},
                      Coordinates{"", {"X=2147483647", "Y=2147483647"}, 32767, 32767, "1023,767"},
                      Coordinates{"", {"X=5000", "Y=4000"}, 5000, 4000, "1023,767"},
                      Coordinates{"screen=640x480", {"X=639", "Y=479"}, 639, 479, "639,479"},
                      Coordinates{"screen=640x480", {"X=640", "Y=480"}, 640, 480, "639,479"}));

TEST(Move, BothNegativeWritesThePointersCurrentPosition)
{
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            if (Initialize())
                Mivora(-1, -3);
            DeInitialize();
            return 0;
        },
        "pointer=40,30");
    ASSERT_EQ(1u, r.eventLines().size());
    EXPECT_EQ(mt::moveEventFields(40, 30), mt::fieldsOf(r.eventLines()[0]));
    EXPECT_EQ("", r.error);
}

} // namespace
