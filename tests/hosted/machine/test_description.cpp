/* SPDX-License-Identifier: MIT */
/* The machine description: bad words end the run before main, numbers are range-checked, quotes keep
 * blanks. */
#include "harness.h"

#include "machine/description.h"

namespace
{

TEST(Description, BadWordsEndTheRunBeforeMain)
{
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
        EXPECT_EQ(1u, mt::lines(r.error).size());
        EXPECT_EQ("", r.console);
        EXPECT_EQ(std::string::npos, r.trace.find("# main"));
    }
}

TEST(Description, NumbersAtTheEdgesOfTheirRanges)
{
    hosted::Description d;
    std::string error;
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
    EXPECT_FALSE(hosted::parseDescription("fail=DoIO:1000001", d, error));
    EXPECT_EQ("\"fail=DoIO:1000001\": the call's number must be from 1 to 1000000", error);
}

/* The last value each check takes, and the first it refuses: the pointer's place on the screen, an
 * icon's path length. */
TEST(Description, EachLimitFromBothSides)
{
    const std::string path4095 = "Work:" + std::string(4090, 'a'), path4096 = path4095 + "a";
    const struct
    {
        std::string words;
        bool taken;
    } cases[] = {
        {"screen=640x480 pointer=639,479", true},
        {"screen=640x480 pointer=640,0", false},
        {"screen=640x480 pointer=0,480", false},
        {"icon=" + path4095, true},
        {"icon=" + path4096, false},
        {"selected=" + path4095, true},
        {"selected=" + path4096, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.words.substr(0, 40));
        hosted::Description d;
        std::string error;
        EXPECT_EQ(c.taken, hosted::parseDescription(c.words, d, error)) << error;
    }
}

TEST(Description, QuotedWordsHoldBlanks)
{
    hosted::Description d;
    std::string error;
    ASSERT_TRUE(
        hosted::parseDescription("selected=\"Work:My Docs/A b\" screen=640x480 pointer=1,2", d, error))
        << error;
    ASSERT_EQ(1u, d.icons.size());
    EXPECT_EQ("Work:My Docs/A b", std::string(d.icons.path(0), d.icons.pathLength(0)));
    EXPECT_TRUE(d.icons.selected(0));
    EXPECT_EQ(640, d.screenWidth);
    EXPECT_EQ(2, d.pointerY);
}

} // namespace
