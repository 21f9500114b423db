/* SPDX-License-Identifier: MIT */
/* The platform's record layout: the event record's bytes as input.device receives them, exactly the
 * platform's on its own kind of CPU, and the record sizes the trace shows. */
#include "harness.h"

namespace
{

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
