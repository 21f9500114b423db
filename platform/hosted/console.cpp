/* The console: the process's one output and input, shared by DOS and the C library, so their bytes
 * land in call order. The C library's output calls write through it unbuffered. */
#include "services.h"

#include <errno.h>
#include <unistd.h>

namespace hosted
{

void consoleWrite(const char *data, size_t length)
{
    if (running())
        machine().channels.console.write(data, length);
}

bool consoleReadLine(std::string &line)
{
    line.clear();
    if (!running())
        return false;
    const Channels &channels = machine().channels;
    if (channels.consoleInput)
    {
        const std::string &input = *channels.consoleInput;
        const size_t end = input.find('\n');
        line = input.substr(0, end);
        return !input.empty();
    }
    char c;
    for (;;)
    {
        const ssize_t got = read(channels.consoleInputFd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

/* puts(text): the text and a line feed; a non-negative number, or EOF when the output failed. */
int clibPuts(const char *text, Call &call)
{
    if (call.injected() || !text)
        return -1;
    std::string line(text);
    line += '\n';
    consoleWrite(line.data(), line.size());
    return (int)line.size();
}

/* printf's formatted text, written out; the number of bytes, or a negative number when it failed. */
int clibWrite(const std::string &text, Call &call)
{
    if (call.injected())
        return -1;
    consoleWrite(text.data(), text.size());
    return (int)text.size();
}

} // namespace hosted
