/* SPDX-License-Identifier: MIT */
/* dos's argument parser: ReadArgs and the template language, quotes, `?` and the line buffer. */
#include "harness.h"

#include "libraries/argument_parser.h"
#include "libraries/dos.h"

namespace
{

/* A booted machine, for calling the parser directly; every parse is freed by the end. */
class ArgumentParser : public mt::BootedMachine
{
  protected:
    /* Parses `line` against `templ`; the slots as text ("-" for an untouched slot), or "fail N". */
    std::string parse(const std::string &line, const char *templ = "X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S")
    {
        hosted::setCommandLine(line + "\n");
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
};

TEST_F(ArgumentParser, ReadArgsFollowsTheTemplateLanguage)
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

TEST_F(ArgumentParser, ReadArgsQuotesAndOtherModifiers)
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

TEST_F(ArgumentParser, QuestionMarkPromptsAndParsesTheTypedLine)
{
    input = "X=3 CLICK\n";
    EXPECT_EQ("3 - on - -", parse("?"));
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", console);
    EXPECT_EQ("fail 115", parse("\"?\"")) << "a quoted ? is a value";
}

TEST_F(ArgumentParser, ALineLongerThanTheBufferIsTooLong)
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

TEST_F(ArgumentParser, AbsentItemsKeepWhatTheCallerSet)
{
    hosted::setCommandLine("X=4\n");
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

} // namespace
