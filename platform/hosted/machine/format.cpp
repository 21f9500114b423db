/* SPDX-License-Identifier: MIT */
#include "format.h"

#include "names.h"

#include <exec/memory.h>

#include <stdio.h>

namespace hosted
{

namespace
{

bool plain(unsigned char c, bool quote)
{
    return c >= 0x20 && c < 0x7F && c != '\\' && !(quote && c == '"');
}

void escape(unsigned char c, bool quote, std::string &out)
{
    if (c == '\n')
        out += "\\n";
    else if ((quote && c == '"') || c == '\\')
        out += std::string("\\") + (char)c;
    else if (c < 0x20 || c >= 0x7F)
    {
        char code[8];
        snprintf(code, sizeof code, "\\x%02x", c);
        out += code;
    }
    else
        out += (char)c;
}

} // namespace

void appendQuoted(std::string &out, const char *text, size_t limit)
{
    if (!text)
    {
        out += "NULL";
        return;
    }
    out += '"';
    /* Counted from the quote, as the text shown grows. */
    const size_t start = out.size() - 1;
    for (const unsigned char *c = (const unsigned char *)text; *c;)
    {
        /* A run of plain characters at once, as far as the limit allows. */
        const size_t room = limit - (out.size() - start);
        const unsigned char *run = c;
        while (*run && plain(*run, true) && (size_t)(run - c) < room)
            ++run;
        if (run > c)
        {
            out.append((const char *)c, (size_t)(run - c));
            c = run;
        }
        else
            escape(*c++, true, out);
        if (out.size() - start > limit)
        {
            /* Said only where something was cut. */
            if (*c)
                out += "...";
            break;
        }
    }
    out += '"';
}

std::string quoted(const char *text, size_t limit)
{
    std::string out;
    appendQuoted(out, text, limit);
    return out;
}

std::string escaped(const std::string &text)
{
    std::string out;
    for (unsigned char c : text)
        escape(c, false, out);
    return out;
}

std::string decimal(long long value)
{
    return std::to_string(value);
}

std::string hex(unsigned long long value, int digits)
{
    char text[32];
    snprintf(text, sizeof text, "0x%0*llX", digits, value);
    return text;
}

std::string memoryFlags(ULONG flags)
{
    static const struct
    {
        ULONG flag;
        const char *name;
    } known[] = {{MEMF_PUBLIC, "MEMF_PUBLIC"},
                 {MEMF_PRIVATE, "MEMF_PRIVATE"},
                 {MEMF_SHARED, "MEMF_SHARED"},
                 {MEMF_CLEAR, "MEMF_CLEAR"}};
    if (flags == 0)
        return "MEMF_ANY";
    std::string out;
    ULONG rest = flags;
    for (const auto &entry : known)
        if (rest & entry.flag)
        {
            out += (out.empty() ? "" : "|") + std::string(entry.name);
            rest &= ~entry.flag;
        }
    if (rest)
        out += (out.empty() ? "" : "|") + hex(rest);
    return out;
}

Shown shownAs(Tag tag, const TagName *names, size_t count)
{
    for (size_t n = 0; n < count; ++n)
        if (names[n].tag == tag)
            return names[n].shown;
    return Shown::Hex;
}

std::string tagList(const struct TagItem *tags, const TagName *names, size_t count,
                    const std::string *objectNames)
{
    if (!tags)
        return "NULL";
    std::string out;
    for (size_t i = 0; i < shownTags; ++i, ++tags)
    {
        if (tags->ti_Tag == TAG_END)
            return out + "TAG_END";
        const TagName *known = nullptr;
        for (size_t n = 0; n < count; ++n)
            if (names[n].tag == tags->ti_Tag)
                known = &names[n];
        const Shown shown = known ? known->shown : Shown::Hex;
        out += known ? known->name : hex(tags->ti_Tag);
        out += ", ";
        switch (shown)
        {
        case Shown::Number:
            out += decimal((LONG)tags->ti_Data);
            break;
        case Shown::Hex:
            out += hex(tags->ti_Data);
            break;
        case Shown::Flags:
            out += memoryFlags((ULONG)tags->ti_Data);
            break;
        case Shown::Object:
            out += objectNames ? objectNames[i] : nameOf((const void *)(uintptr_t)tags->ti_Data);
            break;
        case Shown::Boolean:
            out += tags->ti_Data ? "TRUE" : "FALSE";
            break;
        }
        out += ", ";
    }
    return out + "...";
}

bool parseNumber(const std::string &text, long minimum, long maximum, long &value)
{
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return false;
    const long long bound = negative ? -(long long)minimum : (long long)maximum;
    long long number = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
        if (number > bound)
            return false;
    }
    value = (long)(negative ? -number : number);
    return value >= minimum && value <= maximum;
}

} // namespace hosted
