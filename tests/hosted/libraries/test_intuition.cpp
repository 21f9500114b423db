/* SPDX-License-Identifier: MIT */
/* The hosted Intuition's DoubleClick, and its verdict on each press the input stream takes. */
#include "harness.h"

#include "libraries/intuition.h"

namespace
{

TEST(Intuition, DoubleClickJudgesTwoTimesByThePreferencesInterval)
{
    const struct
    {
        ULONG sSeconds, sMicros, cSeconds, cMicros;
        BOOL twice;
    } cases[] = {
        {7, 0, 7, 0, TRUE},
        {7, 0, 7, 500000, TRUE},      /* the interval's last microsecond */
        {7, 0, 7, 500001, FALSE},     /* its first past it */
        {7, 900000, 8, 400000, TRUE}, /* across a second */
        {7, 900000, 8, 400001, FALSE},
        {7, 0, 11, 0, FALSE}, /* four seconds on */
        {7, 0, 12, 0, FALSE},
        /* a second time before the first: in the same second, by its distance; in an earlier second, never */
        {7, 900000, 7, 400000, TRUE},
        {7, 900000, 7, 399999, FALSE},
        {8, 100000, 7, 700000, FALSE},
        {0xFFFFFFFF, 900000, 0, 100000, TRUE}, /* the seconds wrap */
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.sSeconds) + "." + std::to_string(c.sMicros) + " then " +
                     std::to_string(c.cSeconds) + "." + std::to_string(c.cMicros));
        EXPECT_EQ(c.twice, hosted::doubleClick(c.sSeconds, c.sMicros, c.cSeconds, c.cMicros));
    }
}

TEST(Intuition, EachPressIsJudgedAgainstTheOneBefore)
{
    const mt::Result r = mt::run("pointer=3,4", {"CLICK", "DOUBLECLICK"});
    std::vector<std::string> presses;
    for (const std::string &line : r.stateLines())
        if (line.compare(0, 6, "press ") == 0)
            presses.push_back(line);
    EXPECT_TRUE(mt::sameSequence({"press 3,4 single", "press 3,4 double", "press 3,4 double"}, presses));
    /* The verdict follows the DoIO that took the press, before the next call. */
    const size_t press = r.trace.find("# press 3,4 single\n");
    ASSERT_NE(std::string::npos, press);
    EXPECT_EQ(0, r.trace.compare(r.trace.rfind('\n', press - 2) + 1, 5, "DoIO(")) << r.trace;
}

/* LockPubScreen by name: the default public screen's own name, in any case, locks it; any other name finds
 * no screen. */
TEST(Intuition, LockPubScreenFindsThePublicScreenByItsName)
{
    static bool byName, byOtherCase, byOther;
    mt::runProgram(
        [](int, char **)
        {
            const auto lock = [](const char *name)
            {
                hosted::Call call(hosted::Entry::LockPubScreen, {});
                struct Screen *screen = hosted::lockPubScreen((CONST_STRPTR)name, call);
                hosted::unlockPubScreen(nullptr, screen);
                return screen != nullptr;
            };
            byName = lock("Desk");
            byOtherCase = lock("dESK");
            byOther = lock("Desktop");
            return 0;
        },
        "pubscreen=Desk");
    EXPECT_TRUE(byName);
    EXPECT_TRUE(byOtherCase);
    EXPECT_FALSE(byOther);
}

} // namespace
