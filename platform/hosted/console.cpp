#include "console.h"

#include <errno.h>
#include <unistd.h>

namespace hosted
{

namespace
{

class Console : public Service
{
  public:
    bool boot(const Description &, const Channels &channels, std::string &) override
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

} // namespace

bool consoleWrite(const char *data, size_t length)
{
    return console.output && console.output->write(data, length);
}

/* Reads one character at a time, so that nothing after the line is taken from the input. */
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
    char c;
    for (;;)
    {
        const ssize_t got = read(console.inputFd, &c, 1);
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

int clibPuts(const char *text, Call &call)
{
    if (call.injected() || !text)
        return -1;
    std::string line(text);
    line += '\n';
    return consoleWrite(line.data(), line.size()) ? (int)line.size() : -1;
}

int clibWrite(const std::string &text, Call &call)
{
    if (call.injected())
        return -1;
    return consoleWrite(text.data(), text.size()) ? (int)text.size() : -1;
}

Service &consoleService()
{
    return console;
}

} // namespace hosted
