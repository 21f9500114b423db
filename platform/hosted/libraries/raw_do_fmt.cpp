/* SPDX-License-Identifier: MIT */
#include "raw_do_fmt.h"

#include "machine/memory.h"

#include <dos/dos.h>

#include <stdio.h>
#include <string.h>

namespace hosted
{

std::string rawDoFmt(CONST_STRPTR format, const void *arguments)
{
    std::string out;
    const unsigned char *stream = (const unsigned char *)arguments;
    auto take = [&stream](size_t size) -> unsigned long long
    {
        unsigned long long value = 0;
        if (!stream)
            return 0;
        if (size == 2)
        {
            UWORD word;
            memcpy(&word, stream, 2);
            value = word;
        }
        else if (size == 4)
        {
            ULONG lword;
            memcpy(&lword, stream, 4);
            value = lword;
        }
        else
        {
            const void *address;
            memcpy(&address, stream, sizeof address);
            value = (unsigned long long)(uintptr_t)address;
        }
        stream += size;
        return value;
    };
    for (const char *c = format; c && *c; ++c)
    {
        if (*c != '%')
        {
            out += *c;
            continue;
        }
        const char *start = c++;
        if (*c == '%')
        {
            out += '%';
            continue;
        }
        bool left = false, zero = false, isLong = false;
        long width = 0, limit = -1;
        if (*c == '-')
        {
            left = true;
            ++c;
        }
        if (*c == '0')
        {
            zero = true;
            ++c;
        }
        while (*c >= '0' && *c <= '9' && width < 1000)
            width = width * 10 + (*c++ - '0');
        if (*c == '.')
        {
            limit = 0;
            ++c;
            while (*c >= '0' && *c <= '9' && limit < 1000)
                limit = limit * 10 + (*c++ - '0');
        }
        if (*c == 'l')
        {
            isLong = true;
            ++c;
        }
        if (!*c)
        {
            out.append(start);
            break;
        }
        std::string field;
        const size_t numberSize = isLong ? 4 : 2;
        switch (*c)
        {
        case 'd':
        {
            const unsigned long long raw = take(numberSize);
            const long long number = isLong ? (long long)(LONG)(ULONG)raw : (long long)(WORD)(UWORD)raw;
            field = std::to_string(number);
            break;
        }
        case 'u':
            field = std::to_string(take(numberSize));
            break;
        case 'x':
        case 'X':
        {
            char text[20];
            snprintf(text, sizeof text, "%llX", take(numberSize));
            field = text;
            break;
        }
        case 'c':
            field = std::string(1, (char)(take(numberSize) & 0xFF));
            break;
        case 's':
        {
            const char *text = (const char *)(uintptr_t)take(sizeof(void *));
            field = text ? text : "";
            if (limit >= 0 && field.size() > (size_t)limit)
                field.resize((size_t)limit);
            break;
        }
        case 'b':
        {
            /* A BCPL string: the address is the value times four, and its first byte the length. */
            const auto *bstr = (const unsigned char *)(uintptr_t)(take(sizeof(BPTR)) << 2);
            if (bstr && readable(bstr, 1) && readable(bstr, 1 + (size_t)bstr[0]))
                field.assign((const char *)bstr + 1, bstr[0]);
            if (limit >= 0 && field.size() > (size_t)limit)
                field.resize((size_t)limit);
            break;
        }
        default:
            field = std::string(1, *c);
            break;
        }
        if ((long)field.size() < width)
        {
            const std::string pad((size_t)width - field.size(), zero && !left ? '0' : ' ');
            field = left ? field + std::string((size_t)width - field.size(), ' ') : pad + field;
        }
        out += field;
    }
    return out;
}

} // namespace hosted
