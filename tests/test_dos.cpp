/* dos as the platform defines it: ReadArgs, RawDoFmt, PathPart, StrToLong. */
#include "harness.h"

#include "services.h"

#include <climits>
#include <type_traits>

namespace
{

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

/* A booted machine, for calling the dos services directly. */
class Dos : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        hosted::Channels channels;
        channels.console.text = &console;
        channels.error.text = &error;
        channels.consoleInput = &input;
        std::string problem;
        ASSERT_TRUE(hosted::boot(hosted::Description(), channels, problem)) << problem;
    }
    void TearDown() override
    {
        EXPECT_EQ(0u, hosted::shutdown()) << "every parse is freed";
        EXPECT_EQ("", error);
    }

    /* Parses `line` against `templ`; the slots as text ("-" for an untouched slot), or "fail N". */
    std::string parse(const std::string &line, const char *templ = "X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S")
    {
        hosted::machine().commandLine = line + "\n";
        hosted::setIoErr(0);
        LONG slots[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        hosted::Call call(hosted::Entry::ReadArgs, {});
        struct RDArgs *rdargs = hosted::readArgs(templ, slots, nullptr, call);
        if (!rdargs)
            return "fail " + std::to_string(hosted::ioErr());
        std::vector<hosted::TemplateItemKind> kinds = templateKinds(templ);
        std::string out;
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            out += i ? " " : "";
            if (!slots[i])
                out += "-";
            else if (kinds[i] == hosted::TemplateItemKind::Number)
                out += std::to_string(*(LONG *)(uintptr_t)slots[i]);
            else if (kinds[i] == hosted::TemplateItemKind::Switch)
                out += (LONG)slots[i] == DOSTRUE ? "on" : "?";
            else
                out += std::string("'") + (const char *)(uintptr_t)slots[i] + "'";
        }
        hosted::freeArgs(rdargs);
        return out;
    }

    static std::vector<hosted::TemplateItemKind> templateKinds(const char *templ)
    {
        std::vector<hosted::TemplateItemKind> kinds;
        EXPECT_TRUE(hosted::templateItemKinds(templ, kinds));
        return kinds;
    }

    std::string console, error, input;
};

TEST_F(Dos, ReadArgsFollowsTheTemplateLanguage)
{
    const struct
    {
        const char *line;
        const char *slots;
    } cases[] = {
        {"", "- - - - -"},
        {"X=100 Y=50 CLICK", "100 50 on - -"},
        {"x=100 y=50 click", "100 50 on - -"},
        {"X 100 Y 50", "100 50 - - -"},
        {"X = 100", "100 - - - -"},
        {"100 50 CLICK", "100 50 on - -"},
        {"CLICK 100", "100 - on - -"},
        {"Y=3 9", "9 3 - - -"},
        {"X=-5 Y=+7", "-5 7 - - -"},
        {"X=2147483647 Y=-2147483648", "2147483647 -2147483648 - - -"},
        {"X=\" 12\"", "12 - - - -"},
        {"UNSELECT DOUBLECLICK", "- - - on on"},
        {"X=1 ; CLICK", "1 - - - -"},
        {"\tX=1\t", "1 - - - -"},
        {"X=10abc", "fail 115"},
        {"X=\"\"", "fail 115"},
        {"X=4294967296", "fail 115"},
        {"X=2147483648", "fail 115"},
        {"X=-", "fail 115"},
        {"X=1 X=2", "fail 118"},
        {"CLICK CLICK", "fail 115"},
        {"\"CLICK\"", "fail 115"},
        {"X", "fail 117"},
        {"X=", "fail 117"},
        {"1 2 3", "fail 118"},
        {"X=\"5", "fail 120"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.slots, parse(c.line));
    }
}

TEST_F(Dos, ReadArgsQuotesAndOtherModifiers)
{
    const struct
    {
        const char *templ;
        const char *line;
        const char *slots;
    } cases[] = {
        {"NAME", "\"a*\"b\"", "'a\"b'"},
        {"NAME", "\"a**b\"", "'a*b'"},
        {"NAME", "\"x*Ny\"", "'x\ny'"},
        {"NAME", "\"*e\"", "'\x1b'"},
        {"NAME", "\"with blanks\"", "'with blanks'"},
        {"NAME", "a*b", "'a*b'"},
        {"NAME/A", "", "fail 116"},
        {"FROM/K,TO", "a", "- 'a'"},
        {"FROM/K,TO", "FROM a", "'a' -"},
        {"FROM/K,TO", "to=b from=a", "'a' 'b'"},
        {"FROM=SOURCE/K", "SOURCE x", "'x'"},
        {"X/Q", "", "fail 114"},
        {"A,,B", "", "fail 114"},
        {"X/", "", "fail 114"},
        {"X/N/", "", "fail 114"},
        {"/N", "", "fail 114"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.templ) + " | " + c.line);
        EXPECT_EQ(c.slots, parse(c.line, c.templ));
    }
}

TEST_F(Dos, QuestionMarkPromptsAndParsesTheTypedLine)
{
    input = "X=3 CLICK\n";
    EXPECT_EQ("3 - on - -", parse("?"));
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", console);
    EXPECT_EQ("fail 115", parse("\"?\"")) << "a quoted ? is a value";
}

TEST_F(Dos, ALineLongerThanTheBufferIsTooLong)
{
    const std::string fits = "X=1 " + std::string(hosted::maxLineLength - 4, ' ');
    input = fits + "\n";
    EXPECT_EQ("1 - - - -", parse("?"));
    input = fits + " \n";
    EXPECT_EQ("fail 120", parse("?")) << "a typed line one past the buffer";
    input = std::string(100000, 'X');
    EXPECT_EQ("fail 120", parse("?")) << "a typed line with no end";
    EXPECT_EQ("1 - - - -", parse(fits));
    EXPECT_EQ("fail 120", parse(fits + " ")) << "the command line has the same buffer";
}

TEST_F(Dos, AbsentItemsKeepWhatTheCallerSet)
{
    hosted::machine().commandLine = "X=4\n";
    LONG slots[5] = {0, 77, 0, 99, 0};
    hosted::Call call(hosted::Entry::ReadArgs, {});
    struct RDArgs *rdargs =
        hosted::readArgs("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S", slots, nullptr, call);
    ASSERT_NE(nullptr, rdargs);
    EXPECT_EQ(4, *(LONG *)(uintptr_t)slots[0]);
    EXPECT_EQ(77, slots[1]);
    EXPECT_EQ(99, slots[3]);
    hosted::freeArgs(rdargs);
}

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
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.text, hosted::rawDoFmt(c.format, c.stream));
    }
}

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

} // namespace
