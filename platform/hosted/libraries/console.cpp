/* SPDX-License-Identifier: MIT */
#include "console.h"

#include "machine/service.h"

#include <errno.h>
#include <poll.h>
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
    const std::string *input = nullptr;
} console;

const RoomRegistration registration(Rank::Console, console);

} // namespace

bool consoleWrite(const char *data, size_t length)
{
    return console.output && console.output->write(data, length);
}

namespace
{

/* How much of a line too long is read and dropped, at most: an input that never ends a line (a device
 * of zeros) does not keep the run for ever. */
constexpr size_t dropLimit = 1u << 20;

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

/* Reads and drops the rest of a line, its line feed included. An input that can be repositioned (a
 * file) is read in blocks and put back just after the line feed; any other, a byte at a time, so that
 * nothing after the line is taken from it. */
LineRead dropRestOfLine(int fd)
{
    const bool seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    char buffer[4096];
    for (size_t dropped = 0; dropped < dropLimit;)
    {
        const ssize_t got = readInput(fd, buffer, seekable ? sizeof buffer : 1);
        if (got < 0)
            return LineRead::Failed;
        if (got == 0)
            break;
        const char *feed = (const char *)memchr(buffer, '\n', (size_t)got);
        if (feed)
        {
            if (seekable)
                lseek(fd, (off_t)(feed + 1 - buffer) - got, SEEK_CUR);
            break;
        }
        dropped += (size_t)got;
    }
    return LineRead::TooLong;
}

} // namespace

LineRead consoleReadLine(std::string &line, size_t limit)
{
    line.clear();
    if (!console.output)
        return LineRead::End;
    if (console.input)
    {
        const std::string &input = *console.input;
        const size_t end = input.find('\n');
        if ((end == std::string::npos ? input.size() : end) > limit)
            return LineRead::TooLong;
        line = input.substr(0, end);
        return input.empty() ? LineRead::End : LineRead::Line;
    }
    /* A byte at a time, so that nothing after the line is taken from the input. */
    for (char c;;)
    {
        const ssize_t got = readInput(console.inputFd, &c, 1);
        if (got < 0)
            return LineRead::Failed;
        if (got == 0)
            return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n')
            return LineRead::Line;
        if (line.size() == limit)
        {
            line.clear();
            return dropRestOfLine(console.inputFd);
        }
        line += c;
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

int clibPrintf(const char *format, va_list arguments, Call &call)
{
    if (call.injected() || !format)
        return -1;
    char small[256];
    va_list copy;
    va_copy(copy, arguments);
    const int length = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return -1;
    std::string text;
    if ((size_t)length < sizeof small)
        text.assign(small, (size_t)length);
    else
    {
        text.resize((size_t)length + 1);
        vsnprintf(&text[0], text.size(), format, arguments);
        text.resize((size_t)length);
    }
    return consoleWrite(text.data(), text.size()) ? (int)text.size() : -1;
}

} // namespace hosted
