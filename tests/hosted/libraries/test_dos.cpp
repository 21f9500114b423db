/* SPDX-License-Identifier: MIT */
/* dos's formatted output (RawDoFmt's rules), PathPart and StrToLong, as the platform defines them. */
#include "harness.h"

#include "libraries/dos.h"
#include "libraries/exec.h"
#include "machine/clock.h"
#include "libraries/raw_do_fmt.h"
#include <type_traits>

namespace
{

class Dos : public mt::BootedMachine
{
};

/* A RawDoFmt argument stream as a program packs it: LONGs, and addresses at this CPU's width. */
struct Stream
{
    unsigned char bytes[64] = {};
    size_t used = 0;
    template <typename... Args> explicit Stream(Args... args) { (put(args), ...); }
    template <typename T> void put(T value)
    {
        if constexpr (std::is_pointer_v<T>)
        {
            const void *address = value;
            memcpy(bytes + used, &address, sizeof address);
            used += sizeof address;
        }
        else
        {
            const LONG number = (LONG)value;
            memcpy(bytes + used, &number, sizeof number);
            used += sizeof number;
        }
    }
};

TEST_F(Dos, RawDoFmtFormatsItsArgumentStream)
{
    const Stream minus42((LONG)-42), big((ULONG)4000000000u), beef((LONG)0xbeef), letter((LONG)'A'),
        fortyTwo((LONG)42);
    const Stream hi("hi"), hello("hello");
    const Stream two("x", (LONG)7);
    /* -3 as a WORD, in this CPU's byte order */
    UWORD minusThree = (UWORD)-3;
    unsigned char wordBytes[2];
    memcpy(wordBytes, &minusThree, 2);
    const struct
    {
        const char *format;
        const void *stream;
        const char *text;
    } cases[] = {
        {"plain text\n", nullptr, "plain text\n"},
        {"100%%", nullptr, "100%"},
        {"%ld", minus42.bytes, "-42"},
        {"%lu", big.bytes, "4000000000"},
        {"%lx", beef.bytes, "BEEF"},
        {"%08lx", beef.bytes, "0000BEEF"},
        {"%5ld|", fortyTwo.bytes, "   42|"},
        {"%-5ld|", fortyTwo.bytes, "42   |"},
        {"%lc", letter.bytes, "A"},
        {"%s", hi.bytes, "hi"},
        {"%-5s|", hi.bytes, "hi   |"},
        {"%.2s", hello.bytes, "he"},
        {"%s=%ld", two.bytes, "x=7"},
        {"%d", wordBytes, "-3"},
        {"%q", nullptr, "q"},
        {"end%", nullptr, "end%"},
        /* Widths and limits of every digit, 0 and 9 among them, and of two digits. */
        {"%10ld|", fortyTwo.bytes, "        42|"},
        {"%9ld|", fortyTwo.bytes, "       42|"},
        {"%12ld|", fortyTwo.bytes, "          42|"},
        {"%1000ld", fortyTwo.bytes, nullptr},
        {"%.10s|", hello.bytes, "hello|"},
        {"%.9s|", hello.bytes, "hello|"},
        {"%.3s|", hello.bytes, "hel|"},
        {"%.12s|", hello.bytes, "hello|"},
        {"%.0s|", hello.bytes, "|"},
        {"%6.2s|", hello.bytes, "    he|"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.format);
        /* (A width of a thousand: the number at the end of its thousand characters.) */
        EXPECT_EQ(c.text ? std::string(c.text) : std::string(998, ' ') + "42",
                  hosted::rawDoFmt(c.format, c.stream));
    }
}

/* %b: a BCPL string, its address a BPTR (the address over four), its first byte its length. */
TEST_F(Dos, RawDoFmtReadsABcplStringWhereItsPointerSays)
{
    hosted::Call call(hosted::Entry::AllocMem, {});
    auto *bstr = (unsigned char *)hosted::allocMem(8, MEMF_CLEAR, call);
    ASSERT_NE(nullptr, bstr);
    memcpy(bstr, "\005hello", 6);
    const BPTR pointer = (BPTR)((uintptr_t)bstr >> 2);
    unsigned char stream[sizeof pointer];
    memcpy(stream, &pointer, sizeof pointer);
    EXPECT_EQ("[hello]", hosted::rawDoFmt("[%b]", stream));
    bstr[0] = 0;
    EXPECT_EQ("[]", hosted::rawDoFmt("[%b]", stream));
    hosted::freeMem(bstr, 8);
}

#if !MIVORA_TEST_INTERFACES
} // namespace

/* MorphOS's link library, as the program's <clib/dos_protos.h> declares it. */
extern "C" LONG Printf(CONST_STRPTR format, ...);

namespace
{

TEST(MorphOSPrintf, PacksWhatItsFormatAsksForAndCallsVPrintf)
{
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            Printf("%s=%ld, %lx%% %-3s|\n", "x", (LONG)7, (LONG)0xbeef, "ab");
            Printf("none\n");
            return 0;
        });
    EXPECT_EQ("x=7, BEEF% ab |\nnone\n", r.console);
    const std::vector<std::string> calls = r.mainCalls();
    ASSERT_EQ(2u, calls.size()) << r.trace;
    EXPECT_EQ("VPrintf(\"%s=%ld, %lx%% %-3s|\\n\", args) -> 16", calls[0]);
    EXPECT_EQ("VPrintf(\"none\\n\", args) -> 5", calls[1]);
}
#endif

TEST_F(Dos, PathPartPointsAfterTheDirectoryPart)
{
    const struct
    {
        const char *path;
        long offset;
    } cases[] = {{"SYS:Prefs/Printer", 9},
                 {"SYS:Printer", 4},
                 {"Printer", 0},
                 {"Work:Docs/Letter", 9},
                 {"Work:", 5},
                 {"", 0},
                 {"a/b/c", 3},
                 {"Work:A/B/", 8}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.offset, hosted::pathPart(c.path) - c.path);
    }
}

TEST_F(Dos, StrToLongUsesWhatItCan)
{
    const struct
    {
        const char *text;
        LONG used;
        LONG value;
    } cases[] = {{"42", 2, 42}, {"  -12x", 5, -12}, {"\t+3", 3, 3}, {"x", -1, 0}, {"-", -1, 0}, {"", -1, 0}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        LONG value = 0;
        EXPECT_EQ(c.used, hosted::strToLong(c.text, &value));
        if (c.used > 0)
        {
            EXPECT_EQ(c.value, value);
        }
    }
}

/* Delay's wait is the machine's time passing: 49 ticks and the next make a second. A wait below zero
 * (MorphOS's Delay takes a LONG) passes none. */
TEST_F(Dos, DelayPassesTheMachinesTimeByItsTicks)
{
    hosted::delay((LONG)-5);
    hosted::delay((ULONG)49);
    const hosted::MachineTime now = hosted::tick();
    EXPECT_EQ(1u, now.seconds);
    EXPECT_EQ(0u, now.microseconds);
}

} // namespace
