/* The console: the process's one output and input, shared by DOS and the C library, so their bytes
 * land in call order. The C library's output calls write through it unbuffered. */
#include "services.h"

#include <errno.h>
#include <unistd.h>

namespace hosted
{

bool consoleWrite(const char *data, size_t length)
{
    return running() && machine().channels.console.write(data, length);
}

/* Reads one character at a time, so that nothing after the line is taken from the input. */
LineRead consoleReadLine(std::string &line, size_t limit)
{
    line.clear();
    if (!running())
        return LineRead::End;
    const Channels &channels = machine().channels;
    if (channels.consoleInput)
    {
        const std::string &input = *channels.consoleInput;
        const size_t end = input.find('\n');
        if ((end == std::string::npos ? input.size() : end) > limit)
            return LineRead::TooLong;
        line = input.substr(0, end);
        return input.empty() ? LineRead::End : LineRead::Line;
    }
    char c;
    for (;;)
    {
        const ssize_t got = read(channels.consoleInputFd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n')
            return LineRead::Line;
        if (line.size() == limit)
            return LineRead::TooLong;
        line += c;
    }
}

/* puts(text): the text and a line feed; a non-negative number, or EOF (-1) when the output failed. */
int clibPuts(const char *text, Call &call)
{
    if (call.injected() || !text)
        return -1;
    std::string line(text);
    line += '\n';
    return consoleWrite(line.data(), line.size()) ? (int)line.size() : -1;
}

/* printf's formatted text, written out; the number of bytes, or -1 when the output failed. */
int clibWrite(const std::string &text, Call &call)
{
    if (call.injected())
        return -1;
    return consoleWrite(text.data(), text.size()) ? (int)text.size() : -1;
}

} // namespace hosted
