/* SPDX-License-Identifier: MIT */
/* dos's argument parser: ReadArgs and the template language as the platform's parser takes a line, quotes,
 * a `?` that asks, a caller's source, and the line's bounds. */
#include "harness.h"

#include "libraries/argument_parser.h"
#include "libraries/dos.h"
#include "machine/memory.h"

#include <dos/dos.h>
#include <string.h>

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
        {"X=007", "7 - - - -"},
        {"X=\" 12\"", "12 - - - -"},
        {"UNSELECT DOUBLECLICK", "- - - on on"},
        {"X=1 ; CLICK", "1 - - - -"},
        {"X=1;CLICK", "fail 115"},
        {"\tX=1\t", "1 - - - -"},
        {"X=10abc", "fail 115"},
        {"X=\"\"", "fail 115"},
        {"X=-", "fail 115"},
        {"X=1 X=2", "fail 118"},
        {"CLICK CLICK", "fail 115"},
        {"\"CLICK\"", "fail 115"},
        {"1 2 3", "fail 118"},
        /* numbers as the platform's StrToLong makes them, with no range check: the low 32 bits */
        {"X=2147483647 Y=-2147483648", "2147483647 -2147483648 - - -"},
        {"X=2147483648", "-2147483648 - - - -"},
        {"X=4294967295", "-1 - - - -"},
        {"X=4294967296", "0 - - - -"},
        {"X=4294967396", "100 - - - -"},
        {"X=-4294967297", "-1 - - - -"},
        {"X=18446744073709551716", "100 - - - -"},
        /* an `=` ends the word before it; one standing alone belongs to a keyword that takes a value */
        {"X==5", "5 - - - -"},
        {"X===5", "fail 114"},
        {"=", "fail 114"},
        {"X=1 X = 2", "fail 114"},
        {"CLICK= X=3", "3 - on - -"},
        {"CLICK=", "fail 114"},
        {"CLICK=\t", "- - on - -"},
        {"CLICK= ", "- - on - -"},
        {"CLICK\t", "- - on - -"},
        /* a keyword at the line's end: with its `=`, left out; without, or with a blank after, 117 */
        {"X=", "- - - - -"},
        {"X= ", "fail 117"},
        {"X", "fail 117"},
        {"X=;", "fail 117"},
        /* a quote left open: after a keyword and its `=` the keyword lacks its value; else too long */
        {"X=\"5", "fail 117"},
        {"X = \"5", "fail 120"},
        {"\"5", "fail 120"},
        /* the keyword held to the template's characters as they stand */
        {"X/N=7", "7 - - - -"},
        {"click/s", "- - on - -"},
        {"CLIC", "fail 115"},
        {"CLICKS", "fail 115"},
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
        {"NAME", "\"a*", "fail 120"},
        {"NAME/A", "", "fail 116"},
        {"NAME/A,OTHER", "a", "'a' -"},
        {"NAME/A/K", "", "fail 118"},
        {"ON/S/A", "", "fail 118"},
        {"FROM/K,TO", "a", "- 'a'"},
        {"FROM/K,TO", "FROM a", "'a' -"},
        {"FROM/K,TO", "to=b from=a", "'a' 'b'"},
        {"FROM=SOURCE/K", "SOURCE x", "'x'"},
        {"FROM=SOURCE/K", "from=x", "'x'"},
        {"A=B=C/K", "B=5", "'5'"},
        {"A=B=C/K", "c 6", "'6'"},
        {"X/Q", "", "fail 114"},
        {"A,,B", "", "fail 114"},
        {"A,", "", "fail 114"},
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

TEST_F(ArgumentParser, AQuestionMarkEndingTheLineShowsTheTemplateAndTakesTheAnswer)
{
    const std::string prompt = "X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ";
    const struct
    {
        const char *line;
        std::string typed;
        const char *slots;
        int prompts;
    } cases[] = {
        {"?", "X=3 CLICK\n", "3 - on - -", 1},
        {"  ?  ", "X=3\n", "3 - - - -", 1},
        /* the words before it stay, the answer comes after them */
        {"X=3 ?", "CLICK\n", "3 - on - -", 1},
        {"X=3\t?", "Y=4\n", "3 4 - - -", 1},
        /* an answer that ends with a `?` itself asks again, keeping what was typed */
        {"?", "Y=4 ?\nCLICK\n", "- 4 on - -", 2},
        /* the answer ends at its line feed, a NUL or the input's end */
        {"?", "X=5", "5 - - - -", 1},
        /* not a `?` that asks: one inside a word, after an `=`, quoted, or with a word after it */
        {"X?", "", "fail 115", 0},
        {"X=?", "", "fail 115", 0},
        {"\"?\"", "", "fail 115", 0},
        {"\"a ?", "", "fail 120", 0},
        {"? X=1", "", "fail 118", 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.line) + " | " + c.typed);
        console.clear();
        input = c.typed;
        EXPECT_EQ(c.slots, parse(c.line));
        std::string prompts;
        for (int i = 0; i < c.prompts; ++i)
            prompts += prompt;
        EXPECT_EQ(prompts, console);
    }
    input = std::string("X=6\0CLICK\n", 10);
    EXPECT_EQ("6 - - - -", parse("?"));
    EXPECT_EQ("CLICK\n", input) << "the answer ends at the NUL, and what follows it is left unread";
}

TEST_F(ArgumentParser, ACallersSourceIsReadFromItsPlaceAndAsksOnlyWhenAllowed)
{
    char text[] = "Z X=12 CLICK\n";
    LONG slots[5] = {0, 0, 0, 0, 0};
    hosted::Call call(hosted::Entry::ReadArgs, {});
    hosted::setCommandLine("Y=99\n");
    /* A parser object of the caller's own, its source set: not the command line. */
    struct RDArgs *object = (struct RDArgs *)hosted::allocDosObject(DOS_RDARGS, call);
    ASSERT_NE(nullptr, object);
    object->RDA_Source.CS_Buffer = (STRPTR)text;
    object->RDA_Source.CS_Length = (LONG)strlen(text);
    object->RDA_Source.CS_CurChr = 2;
    ASSERT_EQ(object, hosted::readArgs("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S", slots, object, call));
    EXPECT_EQ(12, *(LONG *)(uintptr_t)slots[0]) << "read from CS_CurChr, past the Z";
    EXPECT_EQ(0, slots[1]) << "not the command line's Y";
    EXPECT_EQ((LONG)strlen(text), object->RDA_Source.CS_CurChr) << "left where reading stopped";
    hosted::freeArgs(object);
    /* A `?` at its end: with RDAF_NOPROMPT a word like any other, else the template and an answer that
     * comes from the rest of the source itself, not from the console. */
    char asking[] = "X=1 ?\n";
    object->RDA_Source.CS_Buffer = (STRPTR)asking;
    object->RDA_Source.CS_Length = (LONG)strlen(asking);
    object->RDA_Source.CS_CurChr = 0;
    object->RDA_Flags = RDAF_NOPROMPT;
    input = "CLICK\n";
    EXPECT_EQ(nullptr, hosted::readArgs("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S", slots, object, call));
    EXPECT_EQ(ERROR_BAD_NUMBER, hosted::ioErr()) << "the ? given to Y";
    EXPECT_EQ("", console);
    object->RDA_Flags = 0;
    object->RDA_Source.CS_CurChr = 0;
    EXPECT_EQ(nullptr, hosted::readArgs("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S", slots, object, call));
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", console);
    EXPECT_EQ(ERROR_TOO_MANY_ARGS, hosted::ioErr()) << "X=1 X=1: the second X given to Y, its 1 to none";
    hosted::freeDosObject(DOS_RDARGS, object);
}

/* A caller's source (which need not end with a line feed) parsed from its start: the slots as `parse`
 * gives them, then where the source stands after it ("at N"). */
std::string parsedSource(const std::string &text)
{
    std::string source = text;
    LONG slots[5] = {0, 0, 0, 0, 0};
    hosted::Call call(hosted::Entry::ReadArgs, {});
    struct RDArgs *object = (struct RDArgs *)hosted::allocDosObject(DOS_RDARGS, call);
    if (!object)
        return "no object";
    object->RDA_Source.CS_Buffer = (STRPTR)&source[0];
    object->RDA_Source.CS_Length = (LONG)source.size();
    object->RDA_Source.CS_CurChr = 0;
    hosted::setIoErr(0);
    std::string out;
    if (!hosted::readArgs("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S", slots, object, call))
        out = "fail " + std::to_string(hosted::ioErr());
    else
    {
        for (size_t i = 0; i < 2; ++i)
            out += (slots[i] ? std::to_string(*(LONG *)(uintptr_t)slots[i]) : "-") + " ";
        out += slots[2] ? "on" : "-";
        hosted::freeArgs(object);
    }
    out += " at " + std::to_string(object->RDA_Source.CS_CurChr);
    hosted::freeDosObject(DOS_RDARGS, object);
    return out;
}

/* Where a caller's source stands after the parse: past what was read. The end of the line (a line
 * feed, a NUL, a `;`) is put back where it stops the reading; the end of the source is not, whatever
 * blanks come before it. */
TEST_F(ArgumentParser, ACallersSourceStandsWhereTheReadingStopped)
{
    EXPECT_EQ("12 - - at 6", parsedSource("X=12 \t"));
    EXPECT_EQ("12 - - at 6", parsedSource("X=12  "));
    EXPECT_EQ("12 - - at 5", parsedSource("X=12 ;rest"));
    EXPECT_EQ("12 - - at 5", parsedSource(std::string("X=12 \0rest", 10)));
    EXPECT_EQ("12 - - at 5", parsedSource("X=12 \nrest"));
    EXPECT_EQ("12 - - at 4", parsedSource("X=12"));
    /* A word ended by a tab with only the line feed left: the tab is put back, then the line feed. */
    EXPECT_EQ("12 - - at 5", parsedSource("X=12\t\n"));
    EXPECT_EQ("12 - - at 6", parsedSource("X=12 \n"));
}

/* A word that runs to the very end of a caller's source is read once, whatever ended the word before
 * it: a tab, which a word put back where one character of the source is left, or an `=`. (It was read
 * again and again, without end, after a tab.) */
TEST_F(ArgumentParser, AWordAtTheEndOfACallersSourceIsReadOnce)
{
    EXPECT_EQ("1 2 - at 3", parsedSource("1\t2"));
    EXPECT_EQ("1 2 - at 5", parsedSource("X=1\t2"));
    EXPECT_EQ("2 - on at 7", parsedSource("CLICK\t2"));
    EXPECT_EQ("2 - - at 2", parsedSource("\t2"));
    EXPECT_EQ("1 22 - at 6", parsedSource("X=1\t22"));
    EXPECT_EQ("1 2 - at 4", parsedSource("1\t\t2"));
    EXPECT_EQ("2 - - at 3", parsedSource("X=2"));
    EXPECT_EQ("1 2 - at 7", parsedSource("X=1\tY=2"));
}

TEST_F(ArgumentParser, AskedAgainTheExtendedHelpIsShown)
{
    hosted::Call call(hosted::Entry::ReadArgs, {});
    struct RDArgs *object = (struct RDArgs *)hosted::allocDosObject(DOS_RDARGS, call);
    ASSERT_NE(nullptr, object);
    char help[] = "Moves the pointer";
    object->RDA_ExtHelp = (STRPTR)help;
    hosted::setCommandLine("?\n");
    input = "?\nX=2\n";
    LONG slots[5] = {0, 0, 0, 0, 0};
    ASSERT_EQ(object, hosted::readArgs("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S", slots, object, call));
    EXPECT_EQ(2, *(LONG *)(uintptr_t)slots[0]);
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: Moves the pointer: ", console);
    hosted::freeArgs(object);
    hosted::freeDosObject(DOS_RDARGS, object);
}

/* An answer that leaves the line ending with a `?` of the words before it (two `?`, the answer empty)
 * asks no more: that `?` is then a word like any other. */
TEST_F(ArgumentParser, AQuestionLeftByTheWordsBeforeTheAnswerAsksNoMore)
{
    input = "\nCLICK\n";
    EXPECT_EQ("fail 115", parse("X=5 ? ?")) << "the first ? given to Y";
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", console);
    EXPECT_EQ("CLICK\n", input);
}

TEST_F(ArgumentParser, TheCommandLineHasItsBufferAndAnAnswerTheMachinesMemory)
{
    const std::string fits = "X=1 " + std::string(hosted::maxLineLength - 4, ' ');
    EXPECT_EQ("1 - - - -", parse(fits));
    EXPECT_EQ("fail 120", parse(fits + " ")) << "a command line one past the buffer";
    input = "X=1 CLICK" + std::string(100000, ' ') + "\n";
    EXPECT_EQ("1 - on - -", parse("?")) << "an answer longer than the command line's buffer";
    const size_t room = hosted::arenaFree();
    input = "CLICK" + std::string(room - 5, ' ');
    EXPECT_EQ("- - on - -", parse("?")) << "an answer as long as the machine's free memory";
    input = "CLICK" + std::string(room - 4, ' ');
    EXPECT_EQ("fail 103", parse("?")) << "one character more";
    EXPECT_EQ(" ", input) << "what did not fit is left unread";
    /* With words before the `?`, the answer has the room they leave. */
    input = "CLICK" + std::string(room - 4 - 5, ' ');
    EXPECT_EQ("1 - on - -", parse("X=1 ?"));
    input = "CLICK" + std::string(room - 4 - 4, ' ');
    EXPECT_EQ("fail 103", parse("X=1 ?"));
    EXPECT_EQ(" ", input);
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

/* Two thousand lines made up from a seed (tests/aros/differential.py: words in any case, `=`, blanks and
 * tabs, quotes and their escapes, unknown keywords, `?` anywhere, `;`, bytes past 127), each parsed as the
 * ReadArgs probe parses it (tests/aros/readargs_probe.cpp: from a buffer of its own, first without a
 * prompt, then with one), and held to the answers recorded from it: the answers AROS's ReadArgs gives
 * them, but for the differences docs/platforms.md names (scripts/aros-differential.sh holds the model to
 * AROS on lines of a new seed every run; these stay, so that a change of the parser shows here first). */
TEST_F(ArgumentParser, GivesTheRecordedAnswersToGeneratedLines)
{
    const std::string lines = mt::readFile(MIVORA_TEST_DATA "/hosted/libraries/readargs_generated.lines");
    const std::string answers = mt::readFile(MIVORA_TEST_DATA "/hosted/libraries/readargs_generated.answers");
    ASSERT_FALSE(lines.empty());
    const char templ[] = "X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S";
    hosted::Call call(hosted::Entry::ReadArgs, {});
    size_t at = 0, answerAt = 0, count = 0, differ = 0;
    while (at < lines.size())
    {
        const size_t end = lines.find('\n', at);
        ASSERT_NE(std::string::npos, end);
        std::string line = lines.substr(at, end + 1 - at);
        at = end + 1;
        std::string result;
        for (LONG flags : {(LONG)RDAF_NOPROMPT, (LONG)0})
        {
            struct RDArgs *object = (struct RDArgs *)hosted::allocDosObject(DOS_RDARGS, call);
            ASSERT_NE(nullptr, object);
            object->RDA_Source.CS_Buffer = (STRPTR)&line[0];
            object->RDA_Source.CS_Length = (LONG)line.size();
            object->RDA_Source.CS_CurChr = 0;
            object->RDA_Flags = flags;
            LONG slots[5] = {0, 0, 0, 0, 0};
            console.clear();
            hosted::setIoErr(0);
            char text[128];
            if (hosted::readArgs(templ, slots, object, call))
            {
                const auto number = [&](LONG slot)
                { return slot ? std::to_string(*(LONG *)(uintptr_t)slot) : std::string("-"); };
                snprintf(text, sizeof text, "ok X=%s Y=%s CLICK=%lx DOUBLECLICK=%lx UNSELECT=%lx",
                         number(slots[0]).c_str(), number(slots[1]).c_str(), (unsigned long)(ULONG)slots[2],
                         (unsigned long)(ULONG)slots[3], (unsigned long)(ULONG)slots[4]);
                hosted::freeArgs(object);
            }
            else
                snprintf(text, sizeof text, "fail %ld", (long)hosted::ioErr());
            result += (flags ? "" : "\t") + console + text;
            hosted::freeDosObject(DOS_RDARGS, object);
        }
        const size_t answerEnd = answers.find('\n', answerAt);
        ASSERT_NE(std::string::npos, answerEnd);
        const std::string expected = answers.substr(answerAt, answerEnd - answerAt);
        answerAt = answerEnd + 1;
        ++count;
        if (result != expected && differ++ < 5)
            ADD_FAILURE() << "line " << count << ": " << line << "  recorded: " << expected
                          << "\n  now:      " << result;
    }
    EXPECT_EQ(2000u, count);
    EXPECT_EQ(0u, differ) << "of " << count << " lines";
}

} // namespace
