/* SPDX-License-Identifier: MIT */
#include "argument_parser.h"

#include "console.h"
#include "dos.h"
#include "machine/memory.h"
#include "machine/report.h"

#include <dos/dos.h>

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

namespace hosted
{

namespace
{

/* An item's names are not kept: keywords are matched against the template's own text (findArg). */
struct TemplateItem
{
    bool number = false, isSwitch = false, keyword = false, required = false;
};

bool parseTemplate(const char *text, std::vector<TemplateItem> &items)
{
    std::string all(text);
    items.reserve(std::count(all.begin(), all.end(), ',') + 1);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string item = all.substr(start, end - start);
        TemplateItem parsed;
        size_t slash = item.find('/');
        /* Each name, before the modifiers, between `=`s: none may be empty. */
        const std::string names = item.substr(0, slash);
        for (size_t from = 0; from <= names.size();)
        {
            size_t equals = names.find('=', from);
            if (equals == std::string::npos)
                equals = names.size();
            if (equals == from)
                return false;
            from = equals + 1;
        }
        for (; slash != std::string::npos; slash = item.find('/', slash + 1))
        {
            /* One letter after each slash, then another slash or the end. */
            if (slash + 1 >= item.size() || (slash + 2 < item.size() && item[slash + 2] != '/'))
                return false;
            switch (item[slash + 1] & ~0x20)
            {
            case 'N':
                parsed.number = true;
                break;
            case 'S':
            case 'T':
                parsed.isSwitch = true;
                break;
            case 'K':
                parsed.keyword = true;
                break;
            case 'A':
                parsed.required = true;
                break;
            default:
                return false;
            }
        }
        items.push_back(parsed);
        start = end + 1;
    }
    return !items.empty();
}

/* What ReadItem found. */
enum class Item
{
    Nothing,  /* the line's end, a `;` or the end of the source: nothing read */
    Unquoted, /* a word */
    Quoted,   /* a text in double quotes, its escapes resolved */
    Equal,    /* an `=` standing alone */
    Error     /* a quote that is not closed before the line's end */
};

/* A character source, as a CSource holds one: the characters and where reading stands. Past the end,
 * reading gives the end of the source and stays where it is. */
struct Source
{
    std::string text;
    size_t at = 0;
    bool wordAtEnd = false; /* the last word read ran to the end of the source */

    int get() { return at < text.size() ? (unsigned char)text[at++] : EOF; }
    void unget() { --at; }
};

bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}

bool endsLine(int c)
{
    return c == 0 || c == '\n' || c == EOF;
}

/* ReadItem, as the platform's behaves: blanks skipped, then a word up to a blank, an `=` or the line's
 * end; a quoted text with `**`, `*"`, `*N` (a line feed) and `*E` (escape) resolved; or an `=` alone.
 * Known to programs, and kept: the blank or `=` that ends a word is used up, not put back; the line's end
 * after a word, or the end of the source, is put back, and at the end of the source that puts back the
 * word's last character. */
Item readItem(Source &in, std::string &item)
{
    item.clear();
    int c;
    do
        c = in.get();
    while (isBlank(c));
    if (endsLine(c) || c == ';')
    {
        if (c != EOF)
            in.unget();
        return Item::Nothing;
    }
    if (c == '=')
        return Item::Equal;
    if (c == '"')
        for (;;)
        {
            c = in.get();
            if (c == '*')
            {
                c = in.get();
                if (endsLine(c))
                {
                    in.unget();
                    return Item::Error;
                }
                c = (c == 'n' || c == 'N') ? '\n' : (c == 'e' || c == 'E') ? 0x1b : c;
            }
            else if (endsLine(c))
            {
                in.unget();
                return Item::Error;
            }
            else if (c == '"')
                return Item::Quoted;
            item += (char)c;
        }
    for (;; c = in.get())
    {
        if (endsLine(c) || isBlank(c) || c == '=')
        {
            if (c != '=' && !isBlank(c))
                in.unget();
            in.wordAtEnd = c == EOF;
            return Item::Unquoted;
        }
        item += (char)c;
    }
}

/* ReadArgs reads each item so: a word that leaves one character of the source unread steps over it
 * (the line feed ReadItem put back), unless the word was ended by an `=` or a tab, which is put back
 * instead. So `CLICK=` and `X=` at the line's end leave their `=` to be read as an item of its own. A
 * word that ran to the end of a caller's source (which need not end with a line feed) leaves its own
 * last character unread: that is stepped over too, whatever stood before the word, or the word would
 * be read again and again. */
Item readArgsItem(Source &in, std::string &item)
{
    const size_t from = in.at;
    in.wordAtEnd = false;
    const Item found = readItem(in, item);
    if (found == Item::Unquoted && in.at + 1 == in.text.size())
    {
        if (in.at == from || in.wordAtEnd || (in.text[in.at - 1] != '=' && in.text[in.at - 1] != '\t'))
            ++in.at;
        else
            --in.at;
    }
    return found;
}

/* FindArg(template, keyword): the number of the template item that has `keyword` for a name (case
 * apart; an item's names are split by `=`, a name ends at `/`, `,` or the end), or -1. The keyword is
 * held to the template's characters as they stand, so that `x/n` is a name of `X/N`. */
int findArg(const char *templ, const std::string &keyword)
{
    int item = 0;
    for (const char *t = templ;;)
    {
        size_t k = 0;
        while (k < keyword.size() && tolower((unsigned char)keyword[k]) == tolower((unsigned char)*t) && *t)
            ++k, ++t;
        if (k == keyword.size() && (!*t || *t == '=' || *t == '/' || *t == ','))
            return item;
        for (;; ++t)
        {
            if (!*t)
                return -1;
            if (*t == '=')
            {
                ++t;
                break;
            }
            if (*t == ',')
            {
                ++t;
                ++item;
                break;
            }
        }
    }
}

/* A line that asks for the template: one whose last word before its line feed is a `?`, after a blank
 * or at the start, outside quotes, with only blanks after it. The characters from the `?` to the line
 * feed, which the answer takes the place of; 0 for any other line. */
size_t questionLength(const std::string &line)
{
    bool escaped = false, quoted = false, afterBlank = true, question = false;
    size_t at = 0;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == '*')
            escaped = quoted ? !escaped : escaped;
        else
        {
            if (c == '"' && !escaped)
                quoted = !quoted;
            escaped = false;
        }
        if (isBlank(c))
            afterBlank = true;
        else if (c == '?')
        {
            question = !quoted && afterBlank;
            afterBlank = false;
            at = question ? i : at;
        }
        else if (c == '\n')
            return question ? i + 1 - at : 0;
        else
            question = afterBlank = false;
    }
    return 0;
}

/* A /N word: what StrToLong makes of it, used up whole; the platform's StrToLong keeps the low 32 bits
 * of a number too large for them. */
bool wholeNumber(const std::string &text, LONG &value)
{
    const LONG used = strToLong(text.c_str(), &value);
    return used > 0 && (size_t)used == text.size();
}

void discard(std::vector<void *> &storage)
{
    for (void *block : storage)
        releaseMemory(block);
    storage.clear();
}

struct RDArgs *outOfMemory(std::vector<void *> &storage)
{
    discard(storage);
    setIoErr(ERROR_NO_FREE_STORE);
    return nullptr;
}

/* Where the answer to a `?` comes from: the rest of the caller's source, up to the characters it
 * asked with, or else the console, a line of any length the machine's memory takes. The answer ends at
 * a line feed, a NUL or the end of its input, and gets a line feed of its own. False with the error. */
bool readAnswer(Source &source, bool fromBuffer, size_t end, std::string &line, LONG &error)
{
    if (fromBuffer)
    {
        while (source.at < end && source.text[source.at] != '\n' && source.text[source.at] != 0)
            line += source.text[source.at++];
        source.at += source.at < end;
        line += '\n';
        return true;
    }
    std::string typed;
    const size_t room = arenaFree();
    const LineRead read = consoleReadLine(typed, room > line.size() ? room - line.size() : 0);
    if (read == LineRead::TooLong || read == LineRead::Failed)
    {
        /* More than the machine holds, or a console that cannot be read, as a file that cannot be. */
        error = read == LineRead::TooLong ? ERROR_NO_FREE_STORE : ERROR_READ_PROTECTED;
        return false;
    }
    line += typed + '\n';
    return true;
}

/* The line to parse: the caller's source or the command line; for a line that ends with a `?`, the
 * template shown (asked again, the extended help where there is one) and the words before the `?` with
 * the answer after them. False with the parse's error. */
bool readSource(CONST_STRPTR templ, const struct RDArgs *rdargs, Source &source, bool &fromBuffer,
                LONG &error)
{
    fromBuffer = rdargs && rdargs->RDA_Source.CS_Buffer;
    if (fromBuffer)
    {
        const LONG length = rdargs->RDA_Source.CS_Length, at = rdargs->RDA_Source.CS_CurChr;
        source.text.assign((const char *)rdargs->RDA_Source.CS_Buffer, length > 0 ? (size_t)length : 0);
        source.at = at > 0 ? (size_t)at : 0;
    }
    else
        source.text = commandLine();
    if (!fromBuffer && source.text.size() > maxLineLength + 1)
        return error = ERROR_LINE_TOO_LONG, false;
    size_t asked = rdargs && (rdargs->RDA_Flags & RDAF_NOPROMPT) ? 0 : questionLength(source.text);
    if (!asked)
        return true;
    std::string prompt = std::string(templ) + ": ";
    std::string line = source.text.substr(0, source.text.size() - asked);
    const size_t end = line.size();
    for (;;)
    {
        consoleWrite(prompt.data(), prompt.size());
        const size_t kept = line.size();
        if (!readAnswer(source, fromBuffer, end, line, error))
            return false;
        /* A `?` in the answer asks again; the words before it stay. */
        asked = questionLength(line);
        if (!asked || kept > line.size() - asked)
            break;
        line.resize(line.size() - asked);
        if (rdargs && rdargs->RDA_ExtHelp)
            prompt = std::string((const char *)rdargs->RDA_ExtHelp) + ": ";
    }
    source.text = line;
    source.at = 0;
    fromBuffer = false;
    return true;
}

/* Each item of the line to its template item, left to right: a keyword with its value (after an `=`
 * or a blank) or a switch wherever it stands, any other word to the first item free that takes a word
 * without its keyword. An `=` no keyword takes is a bad template (114), a keyword at the line's end a
 * keyword without its value (117), an open quote a line too long (120), a word no item takes too many
 * (118), and a required item left out missing (116). */
bool assignItems(const char *templ, const std::vector<TemplateItem> &items, Source &source,
                 std::vector<std::string> &values, std::vector<bool> &given, LONG &error)
{
    const size_t count = items.size();
    values.assign(count, std::string());
    given.assign(count, false);
    std::vector<std::string> spare; /* words no item took, for a required item left out */
    for (size_t at = 0; at <= count;)
    {
        size_t next = at + 1;
        if (at < count && (items[at].keyword || items[at].isSwitch || given[at]))
        {
            at = next;
            continue;
        }
        std::string word;
        Item found = readArgsItem(source, word);
        if (found == Item::Unquoted)
        {
            const int key = findArg(templ, word);
            if (key >= 0 && (size_t)key < count && !given[key])
            {
                next = at;
                at = (size_t)key;
                if (!items[at].isSwitch)
                {
                    found = readArgsItem(source, word);
                    if (found == Item::Equal)
                        found = readArgsItem(source, word);
                    else if (found != Item::Quoted && found != Item::Unquoted)
                        return error = ERROR_KEY_NEEDS_ARG, false;
                }
            }
        }
        if (found == Item::Equal)
            return error = ERROR_BAD_TEMPLATE, false;
        if (found == Item::Error)
            return error = ERROR_LINE_TOO_LONG, false;
        if (found == Item::Nothing)
            break;
        if (at == count)
        {
            spare.push_back(word);
            next = at;
        }
        else
        {
            values[at] = word;
            given[at] = true;
        }
        if (source.at >= source.text.size())
            break;
        at = next;
    }
    for (size_t i = count; i-- > 0;)
        if (items[i].required && !given[i])
        {
            /* One that takes only its keyword cannot be given a word; the platform says too many. */
            if (items[i].keyword || items[i].isSwitch)
                return error = ERROR_TOO_MANY_ARGS, false;
            if (spare.empty())
                return error = ERROR_REQUIRED_ARG_MISSING, false;
            values[i] = spare.back();
            given[i] = true;
            spare.pop_back();
        }
    if (!spare.empty())
        return error = ERROR_TOO_MANY_ARGS, false;
    return true;
}

/* Each item's result, as the slots will hold it: a switch's value, a number or a string in memory of
 * the parse's own (kept in `storage`), else what the caller's slot held. False with the parse's error,
 * `storage` then released. */
bool makeResults(const std::vector<TemplateItem> &items, const std::vector<std::string> &values,
                 const std::vector<bool> &given, const LONG *slots, std::vector<LONG> &results,
                 std::vector<void *> &storage, LONG &error)
{
    results.assign(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i)
    {
        results[i] = slots[i];
        if (!given[i])
            continue;
        if (items[i].isSwitch)
            results[i] = givenSwitchValue();
        else if (items[i].number)
        {
            LONG number;
            LONG *cell = nullptr;
            if (!wholeNumber(values[i], number))
                error = ERROR_BAD_NUMBER;
            else if (!(cell = (LONG *)allocateMemory(sizeof(LONG), true)))
                error = ERROR_NO_FREE_STORE;
            else
            {
                *cell = number;
                storage.push_back(cell);
                results[i] = addressWord(cell);
            }
        }
        else
        {
            char *copy = (char *)allocateMemory(values[i].size() + 1, true);
            if (copy)
            {
                memcpy(copy, values[i].c_str(), values[i].size() + 1);
                storage.push_back(copy);
                results[i] = addressWord(copy);
            }
            else
                error = ERROR_NO_FREE_STORE;
        }
        if (error)
        {
            discard(storage);
            return false;
        }
    }
    return true;
}

} // namespace

/* ReadArgs("X/N,Y/N,CLICK/S", slots, rdargs). */
struct RDArgs *readArgs(CONST_STRPTR templ, LONG *slots, struct RDArgs *rdargs, Call &call)
{
    if (rdargs && !isParserObject(rdargs))
    {
        misuse("ReadArgs: " + nameOf(rdargs) + " is not a parser object");
        return nullptr;
    }
    if (rdargs && holdsParse(rdargs))
    {
        misuse("ReadArgs: " + nameOf(rdargs) + " still holds a parse that was not freed");
        return nullptr;
    }
    if (call.injected())
    {
        setIoErr(ERROR_NO_FREE_STORE);
        return nullptr;
    }
    std::vector<TemplateItem> items;
    if (!templ || !slots || !parseTemplate(templ, items))
    {
        setIoErr(ERROR_BAD_TEMPLATE);
        return nullptr;
    }
    Source source;
    bool fromBuffer = false;
    std::vector<std::string> values;
    std::vector<bool> given;
    std::vector<LONG> results;
    std::vector<void *> storage;
    LONG error = 0;
    const bool parsed = readSource(templ, rdargs, source, fromBuffer, error) &&
                        assignItems(templ, items, source, values, given, error) &&
                        makeResults(items, values, given, slots, results, storage, error);
    /* The caller's source is read from where it stood, and stands where reading stopped. */
    if (fromBuffer)
        rdargs->RDA_Source.CS_CurChr = (LONG)source.at;
    if (!parsed)
    {
        setIoErr(error);
        return nullptr;
    }
    bool ownRecord = false;
    if (!rdargs)
    {
        rdargs = (struct RDArgs *)allocateMemory(sizeof(struct RDArgs), true);
        if (!rdargs)
            return outOfMemory(storage);
        freshName(rdargs, "rdargs");
        ownRecord = true;
    }
    /* The slots change only for a parse that succeeds. */
    for (size_t i = 0; i < items.size(); ++i)
        slots[i] = results[i];
    keepParse(rdargs, storage, ownRecord, call);
    return rdargs;
}

bool templateItemKinds(CONST_STRPTR templ, std::vector<TemplateItemKind> &kinds)
{
    std::vector<TemplateItem> items;
    if (!templ || !parseTemplate(templ, items))
        return false;
    for (const TemplateItem &item : items)
        kinds.push_back(item.number     ? TemplateItemKind::Number
                        : item.isSwitch ? TemplateItemKind::Switch
                                        : TemplateItemKind::Text);
    return true;
}

} // namespace hosted
