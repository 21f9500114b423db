/* SPDX-License-Identifier: MIT */
#include "raw_do_fmt.h"

#include "machine/memory.h"

#include <dos/dos.h>

#include <stdio.h>
#include <string.h>

namespace hosted
{

namespace
{

/* The data stream's values, one after another, each of its own width (2, 4 or an address's). */
class DataStream
{
  public:
    explicit DataStream(const void *arguments) : at((const unsigned char *)arguments) {}

    unsigned long long take(size_t size)
    {
        unsigned long long value = 0;
        if (!at)
            return 0;
        if (size == 2)
        {
            UWORD word;
            memcpy(&word, at, 2);
            value = word;
        }
        else if (size == 4)
        {
            ULONG lword;
            memcpy(&lword, at, 4);
            value = lword;
        }
        else
        {
            const void *address;
            memcpy(&address, at, sizeof address);
            value = (unsigned long long)(uintptr_t)address;
        }
        at += size;
        return value;
    }

  private:
    const unsigned char *at;
};

/* What a command says after its %: flags, width, limit, size, and the command's letter. */
struct Command
{
    bool left = false, zero = false, isLong = false;
    long width = 0, limit = -1;
    char letter = 0;
};

/* Reads a command from `c` (just past its %) up to its letter; false where the format ends first. */
bool readCommand(const char *&c, Command &command)
{
    if (*c == '-')
    {
        command.left = true;
        ++c;
    }
    if (*c == '0')
    {
        command.zero = true;
        ++c;
    }
    while (*c >= '0' && *c <= '9' && command.width < 1000)
        command.width = command.width * 10 + (*c++ - '0');
    if (*c == '.')
    {
        command.limit = 0;
        ++c;
        while (*c >= '0' && *c <= '9' && command.limit < 1000)
            command.limit = command.limit * 10 + (*c++ - '0');
    }
    if (*c == 'l')
    {
        command.isLong = true;
        ++c;
    }
    command.letter = *c;
    return *c != 0;
}

/* The text of one command, from the values it takes off the stream, before its padding. */
std::string formatField(const Command &command, DataStream &stream)
{
    std::string field;
    const size_t numberSize = command.isLong ? 4 : 2;
    switch (command.letter)
    {
    case 'd':
    {
        const unsigned long long raw = stream.take(numberSize);
        return std::to_string(command.isLong ? (long long)(LONG)(ULONG)raw : (long long)(WORD)(UWORD)raw);
    }
    case 'u':
        return std::to_string(stream.take(numberSize));
    case 'x':
    case 'X':
    {
        char text[20];
        snprintf(text, sizeof text, "%llX", stream.take(numberSize));
        return text;
    }
    case 'c':
        return std::string(1, (char)(stream.take(numberSize) & 0xFF));
    case 's':
    {
        const char *text = (const char *)(uintptr_t)stream.take(sizeof(void *));
        field = text ? text : "";
        break;
    }
    case 'b':
    {
        /* A BCPL string: the address is the value times four, and its first byte the length. */
        const auto *bstr = (const unsigned char *)(uintptr_t)(stream.take(sizeof(BPTR)) << 2);
        if (bstr && readable(bstr, 1) && readable(bstr, 1 + (size_t)bstr[0]))
            field.assign((const char *)bstr + 1, bstr[0]);
        break;
    }
    default:
        return std::string(1, command.letter);
    }
    /* A string's limit. */
    if (command.limit >= 0 && field.size() > (size_t)command.limit)
        field.resize((size_t)command.limit);
    return field;
}

/* A field padded to the command's width: on the left (zeros where asked), or on the right with `-`. */
void putPadded(const Command &command, const std::string &field, FormatOutput &out)
{
    const size_t pad = (long)field.size() >= command.width ? 0 : (size_t)command.width - field.size();
    const std::string padding(pad, !command.left && command.zero ? '0' : ' ');
    if (!command.left)
        out.put(padding.data(), padding.size());
    out.put(field.data(), field.size());
    if (command.left)
        out.put(padding.data(), padding.size());
}

/* Counts what goes on to the output it stands for. */
class CountedOutput : public FormatOutput
{
  public:
    explicit CountedOutput(FormatOutput &to) : to(to) {}
    void put(const char *text, size_t length) override
    {
        if (length)
            to.put(text, length);
        count += length;
    }
    size_t count = 0;

  private:
    FormatOutput &to;
};

class StringOutput : public FormatOutput
{
  public:
    void put(const char *text, size_t length) override { out.append(text, length); }
    std::string out;
};

} // namespace

size_t rawDoFmt(CONST_STRPTR format, const void *arguments, FormatOutput &output)
{
    CountedOutput out(output);
    DataStream stream(arguments);
    for (const char *c = format; c && *c; ++c)
    {
        if (*c != '%')
        {
            /* The plain text up to the next command, as one piece. */
            const char *end = strchr(c, '%');
            const size_t length = end ? (size_t)(end - c) : strlen(c);
            out.put(c, length);
            c += length - 1;
            continue;
        }
        const char *start = c++;
        if (*c == '%')
        {
            out.put("%", 1);
            continue;
        }
        Command command;
        if (!readCommand(c, command))
        {
            /* A command cut off by the format's end is written as it is. */
            out.put(start, strlen(start));
            break;
        }
        putPadded(command, formatField(command, stream), out);
    }
    return out.count;
}

std::string rawDoFmt(CONST_STRPTR format, const void *arguments)
{
    StringOutput out;
    rawDoFmt(format, arguments, out);
    return out.out;
}

} // namespace hosted
