/* The pointer move: its acquisitions and releases, its event, and the machine's pointer. */
#include "harness.h"

#include "records.h"

using mt::amigaos4;

namespace
{

using MoveFailure = mt::FailureCase;

class MoveFailures : public ::testing::TestWithParam<MoveFailure>
{
};

TEST_P(MoveFailures, PrintOneLineThenReleaseInReverse)
{
    const MoveFailure &c = GetParam();
    const mt::Result r = mt::run(amigaos4 ? c.amigaos4Fault : c.morphosFault, {"X=100", "Y=50"});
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

TEST_P(MoveCoordinates, FallBackPerAxisAndNarrowWithoutClipping)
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
                      Coordinates{"", {"X=32768", "Y=1"}, -32768, 1, "0,1"},
                      Coordinates{"", {"X=65535", "Y=1"}, -1, 1, "0,1"},
                      Coordinates{"", {"X=65536", "Y=70000"}, 0, 4464, "0,767"},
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

TEST(Move, TheEventRecordHasThePlatformsLayout)
{
    const mt::Result r = mt::run("", {"X=100", "Y=50"});
    ASSERT_EQ(1u, r.eventLines().size());
    const uintptr_t neoPix = r.addresses.at("mem#2");
    mt::Layout expected;
    expected
        .address(0)      /* ie_NextEvent */
        .u8(0x13)        /* ie_Class */
        .u8(0x01)        /* ie_SubClass */
        .u16(0x00FF)     /* ie_Code */
        .u16(0x0000)     /* ie_Qualifier */
        .address(neoPix) /* ie_position.ie_addr */
        .u32(0)          /* ie_TimeStamp.Seconds */
        .u32(0);         /* ie_TimeStamp.Microseconds */
    EXPECT_EQ(expected.hex, mt::bytesOf(r.eventLines()[0]));
    if (sizeof(void *) == 4)
    {
        EXPECT_EQ(44u, expected.hex.size()) << "22 bytes on the platform";
    }
}

/* On the platform's CPU (32-bit, big-endian) the journal holds exactly the platform's bytes. */
TEST(Move, TheEventBytesAreThePlatformsOnItsCPU)
{
    if (sizeof(void *) != 4 || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__)
        GTEST_SKIP() << "only on a 32-bit big-endian CPU";
    const mt::Result r = mt::run("", {"X=100", "Y=50", "CLICK"});
    ASSERT_EQ(3u, r.eventLines().size());
    char neoPix[9];
    snprintf(neoPix, sizeof neoPix, "%08lx", (unsigned long)r.addresses.at("mem#2"));
    const std::string move = std::string("00000000") /*  0 ie_NextEvent                   */
                             + "13"                  /*  4 ie_Class: IECLASS_NEWPOINTERPOS */
                             + "01"                  /*  5 ie_SubClass: IESUBCLASS_PIXEL   */
                             + "00ff"                /*  6 ie_Code: IECODE_NOBUTTON        */
                             + "0000"                /*  8 ie_Qualifier                    */
                             + neoPix                /* 10 ie_position.ie_addr: NeoPix     */
                             + "00000000"            /* 14 ie_TimeStamp seconds            */
                             + "00000000";           /* 18 ie_TimeStamp microseconds       */
    const std::string press =
        std::string("00000000") + "02" + "00" + "0068" + "c000" + "00000000" + "0000000000000000";
    const std::string release =
        std::string("00000000") + "02" + "00" + "00e8" + "c000" + "00000000" + "0000000000000000";
    EXPECT_EQ(move, mt::bytesOf(r.eventLines()[0]));
    EXPECT_EQ(press, mt::bytesOf(r.eventLines()[1]));
    EXPECT_EQ(release, mt::bytesOf(r.eventLines()[2]));
}

TEST(Move, TheTraceShowsThePlatformsRecordSizes)
{
    const mt::Result r = mt::run("", {});
    const std::string sizes = "sizes InputEvent=" + std::to_string(sizeof(struct InputEvent)) +
                              " IOStdReq=" + std::to_string(sizeof(struct IOStdReq)) +
                              " IEPointerPixel=" + std::to_string(sizeof(struct IEPointerPixel));
    EXPECT_NE(std::string::npos, r.trace.find(sizes));
    if (sizeof(void *) == 4)
    {
        EXPECT_NE(std::string::npos, r.trace.find("sizes InputEvent=22 IOStdReq=48 IEPointerPixel=8"));
    }
}

} // namespace
