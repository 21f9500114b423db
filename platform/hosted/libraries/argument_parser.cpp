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

namespace hosted
{

namespace
{

struct TemplateItem
{
    std::vector<std::string> names;
    bool number = false, isSwitch = false, keyword = false, required = false;
};

bool parseTemplate(const char *text, std::vector<TemplateItem> &items)
{
    std::string all(text);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string item = all.substr(start, end - start);
        TemplateItem parsed;
        size_t slash = item.find('/');
        const std::string names = item.substr(0, slash);
        for (size_t from = 0; from <= names.size();)
        {
            size_t equals = names.find('=', from);
            if (equals == std::string::npos)
                equals = names.size();
            if (equals == from)
                return false;
            parsed.names.push_back(names.substr(from, equals - from));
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

struct Word
{
    std::string text;
    bool quoted;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/* Splits an argument line the way the platform's ReadItem does; false with the error on a bad quote. */
bool splitLine(const std::string &line, std::vector<Word> &words, LONG &error)
{
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '\n')
            return true;
        if (line[i] == '=')
        {
            ++i;
            continue;
        }
        if (line[i] == ';')
            return true;
        Word word{"", line[i] == '"'};
        if (word.quoted)
        {
            ++i;
            for (;;)
            {
                if (i >= line.size() || line[i] == '\n')
                {
                    error = ERROR_LINE_TOO_LONG;
                    return false;
                }
                const char c = line[i++];
                if (c == '"')
                    break;
                if (c == '*' && i < line.size() && line[i] != '\n')
                {
                    const char escaped = line[i++];
                    word.text += (escaped == 'N' || escaped == 'n')   ? '\n'
                                 : (escaped == 'E' || escaped == 'e') ? '\x1b'
                                                                      : escaped;
                }
                else
                    word.text += c;
            }
        }
        else
        {
            while (i < line.size() && !isBlank(line[i]) && line[i] != '\n' && line[i] != '=')
                word.text += line[i++];
            if (i < line.size() && line[i] == '=')
                ++i;
        }
        words.push_back(word);
    }
    return true;
}

/* A /N word: optional blanks, an optional sign and decimal digits, and nothing else, within 32 bits. */
bool wholeNumber(const std::string &text, LONG &value)
{
    const LONG used = strToLong(text.c_str(), &value);
    if (used < 0 || (size_t)used != text.size())
        return false;
    size_t i = 0;
    while (isBlank(text[i]))
        ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    long long magnitude = 0;
    for (; i < text.size(); ++i)
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 2147483648LL)
            return false;
    }
    return negative || magnitude <= 2147483647LL;
}

int matchKeyword(const std::vector<TemplateItem> &items, const std::vector<bool> &used, const Word &word)
{
    if (word.quoted)
        return -1;
    for (size_t i = 0; i < items.size(); ++i)
        for (const std::string &name : items[i].names)
            if (!used[i] && strcasecmp(name.c_str(), word.text.c_str()) == 0)
                return (int)i;
    return -1;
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

/* The words to parse: the command line (or the caller's source), or, for a lone `?`, the template
 * shown and the line the user types then. False with the parse's error in `error`. */
bool readWords(CONST_STRPTR templ, const struct RDArgs *rdargs, std::vector<Word> &words, LONG &error)
{
    std::string line = commandLine();
    if (rdargs && rdargs->RDA_Source.CS_Buffer)
        line.assign(rdargs->RDA_Source.CS_Buffer, (size_t)rdargs->RDA_Source.CS_Length);
    if (line.size() > maxLineLength + 1)
        return error = ERROR_LINE_TOO_LONG, false;
    if (!splitLine(line, words, error))
        return false;
    if (words.size() != 1 || words[0].quoted || words[0].text != "?")
        return true;
    /* Help: the template, then the line the user types is the command line. */
    const std::string prompt = std::string(templ) + ": ";
    consoleWrite(prompt.data(), prompt.size());
    std::string typed;
    const LineRead read = consoleReadLine(typed, maxLineLength);
    if (read == LineRead::TooLong || read == LineRead::Failed)
    {
        /* A console that cannot be read: the parse fails as for a file that cannot be. */
        error = read == LineRead::TooLong ? ERROR_LINE_TOO_LONG : ERROR_READ_PROTECTED;
        return false;
    }
    words.clear();
    return splitLine(typed + "\n", words, error);
}

/* Each word to its item: a keyword and its value, a switch, or the next positional item free. */
bool assignWords(const std::vector<TemplateItem> &items, const std::vector<Word> &words,
                 std::vector<const Word *> &values, std::vector<bool> &switches, LONG &error)
{
    std::vector<bool> used(items.size(), false);
    values.assign(items.size(), nullptr);
    switches.assign(items.size(), false);
    for (size_t w = 0; w < words.size(); ++w)
    {
        const int key = matchKeyword(items, used, words[w]);
        if (key >= 0)
        {
            used[key] = true;
            if (items[key].isSwitch)
                switches[key] = true;
            else if (w + 1 >= words.size())
                return error = ERROR_KEY_NEEDS_ARG, false;
            else
                values[key] = &words[++w];
            continue;
        }
        size_t slot = 0;
        while (slot < items.size() && (used[slot] || items[slot].isSwitch || items[slot].keyword))
            ++slot;
        if (slot == items.size())
            return error = ERROR_TOO_MANY_ARGS, false;
        used[slot] = true;
        values[slot] = &words[w];
    }
    return true;
}

/* Each item's result, as the slots will hold it: a switch's value, a number or a string in memory of
 * the parse's own (kept in `storage`), else what the caller's slot held. False with the parse's error,
 * `storage` then released. */
bool makeResults(const std::vector<TemplateItem> &items, const std::vector<const Word *> &values,
                 const std::vector<bool> &switches, const LONG *slots, std::vector<LONG> &results,
                 std::vector<void *> &storage, LONG &error)
{
    results.assign(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i)
    {
        results[i] = slots[i];
        if (items[i].required && !values[i] && !switches[i])
            error = ERROR_REQUIRED_ARG_MISSING;
        else if (switches[i])
            results[i] = givenSwitchValue();
        else if (values[i] && items[i].number)
        {
            LONG number;
            LONG *cell = nullptr;
            if (!wholeNumber(values[i]->text, number))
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
        else if (values[i])
        {
            char *copy = (char *)allocateMemory(values[i]->text.size() + 1, true);
            if (copy)
            {
                memcpy(copy, values[i]->text.c_str(), values[i]->text.size() + 1);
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
    std::vector<Word> words;
    std::vector<const Word *> values;
    std::vector<bool> switches;
    std::vector<LONG> results;
    std::vector<void *> storage;
    LONG error = 0;
    if (!readWords(templ, rdargs, words, error) || !assignWords(items, words, values, switches, error) ||
        !makeResults(items, values, switches, slots, results, storage, error))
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
    keepParse(rdargs, storage, ownRecord, CallRecord(call));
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
