/* SPDX-License-Identifier: MIT */
#include "console.h"

#include "machine/service.h"

#include <algorithm>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace hosted
{

namespace
{

class Console : public Service
{
  public:
    bool boot(Description &, const Channels &channels, std::string &) override
    {
        output = &channels.console;
        inputFd = channels.consoleInputFd;
        input = channels.consoleInput;
        return true;
    }
    void shutdown() override
    {
        output = nullptr;
        input = nullptr;
    }

    const Sink *output = nullptr;
    int inputFd = 0;
    std::string *input = nullptr; /* what is read of it is taken from it */
} console;

const RoomRegistration registration(Rank::Console, console);

} // namespace

bool consoleWrite(const char *data, size_t length)
{
    return console.output && console.output->write(data, length);
}

namespace
{

/* Reads up to `size` bytes, waiting for input when the descriptor was given non-blocking; the bytes
 * read, 0 at the end of the input, -1 when it cannot be read. */
ssize_t readInput(int fd, char *buffer, size_t size)
{
    for (;;)
    {
        const ssize_t got = read(fd, buffer, size);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        struct pollfd typed = {fd, POLLIN, 0};
        if (poll(&typed, 1, -1) < 0 && errno != EINTR)
            return -1;
    }
}

/* Where a line of `text` ends: its line feed or NUL, or npos. */
size_t lineEnd(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '\n' || text[i] == 0)
            return i;
    return std::string::npos;
}

} // namespace

LineRead consoleReadLine(std::string &line, size_t limit)
{
    line.clear();
    if (!console.output)
        return LineRead::End;
    if (console.input)
    {
        std::string &input = *console.input;
        const size_t end = std::min(lineEnd(input.data(), input.size()), input.size());
        if (end > limit)
        {
            input.erase(0, limit);
            return LineRead::TooLong;
        }
        const bool empty = input.empty();
        line.assign(input, 0, end);
        input.erase(0, std::min(end + 1, input.size()));
        return empty ? LineRead::End : LineRead::Line;
    }
    /* An input that can be repositioned (a file) is read in blocks and put back just after the line's
     * end; any other a byte at a time, so that nothing after the line is taken from it. */
    const bool seekable = lseek(console.inputFd, 0, SEEK_CUR) >= 0;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = readInput(console.inputFd, buffer, seekable ? sizeof buffer : 1);
        if (got < 0)
            return LineRead::Failed;
        if (got == 0)
            return line.empty() ? LineRead::End : LineRead::Line;
        const size_t end = lineEnd(buffer, (size_t)got);
        const size_t taken = end == std::string::npos ? (size_t)got : end;
        if (line.size() + taken > limit)
        {
            /* What the caller has no room for stays unread. */
            if (seekable)
                lseek(console.inputFd, (off_t)(limit - line.size()) - got, SEEK_CUR);
            line.clear();
            return LineRead::TooLong;
        }
        line.append(buffer, taken);
        if (end != std::string::npos)
        {
            if (seekable)
                lseek(console.inputFd, (off_t)(end + 1) - got, SEEK_CUR);
            return LineRead::Line;
        }
    }
}

int clibPuts(const char *text, Call &call)
{
    if (call.injected() || !text)
        return -1;
    std::string line(text);
    line += '\n';
    return consoleWrite(line.data(), line.size()) ? (int)line.size() : -1;
}

namespace
{

/* The C library's formatter writes into a stream of its own whose buffer goes on to the console as it
 * fills: one call's output may be far larger than the memory the host would give it whole. */
struct PrintfStream
{
    bool failed = false;
};

ssize_t writeToConsole(void *cookie, const char *data, size_t length)
{
    auto *stream = (PrintfStream *)cookie;
    if (!consoleWrite(data, length))
        stream->failed = true;
    /* Taken, written or not: the count the program is given is the formatter's own. */
    return (ssize_t)length;
}

} // namespace

int clibPrintf(const char *format, va_list arguments, Call &call)
{
    if (call.injected() || !format)
        return -1;
    PrintfStream state;
    cookie_io_functions_t functions = {};
    functions.write = writeToConsole;
    FILE *stream = fopencookie(&state, "w", functions);
    if (!stream)
        return -1;
    static char buffer[64 << 10];
    setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    const int length = vfprintf(stream, format, arguments);
    fclose(stream);
    return state.failed ? -1 : length;
}

} // namespace hosted
