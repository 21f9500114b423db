/* The start-up as a host process runs it: the description and the outputs from the environment
 * (MIVORA_MACHINE, MIVORA_TRACE, MIVORA_EVENTS), the command's words from its arguments, and the console
 * on its standard descriptors. */
#include "startup.h"

#include "sinks.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace hosted
{

namespace
{

/* Descriptors 0, 1 and 2 are the process's standard input, output and error. One that the process was
 * started without is opened on /dev/null, so that no file opened later takes its place and receives
 * console or error lines. */
void occupyStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
        {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd)
            {
                dup2(opened, fd);
                close(opened);
            }
        }
}

} // namespace

int startProcess(const Personality &personality, ProgramMain program, int argc, char **argv)
{
    occupyStandardDescriptors();
    /* A reader that goes away makes a write fail (EPIPE), which is reported; it does not end the run. */
    signal(SIGPIPE, SIG_IGN);

    RunOptions options;
    const char *description = getenv("MIVORA_MACHINE");
    options.machine = description ? description : "";
    for (int i = 1; i < argc; ++i)
        options.words.push_back(argv[i]);
    options.channels.console.fd = 1;
    options.channels.error.fd = 2;
    options.channels.consoleInputFd = 0;
    const char *trace = getenv("MIVORA_TRACE"), *events = getenv("MIVORA_EVENTS");
    if (trace && *trace)
        openFileSink(options.channels.trace, "MIVORA_TRACE", trace, true, -1);
    if (events && *events)
        openFileSink(options.channels.events, "MIVORA_EVENTS", events, false, options.channels.trace.fd);

    const int result = start(personality, program, options);
    const int traceFd = options.channels.trace.fd, eventsFd = options.channels.events.fd;
    if (traceFd > 2)
        close(traceFd);
    if (eventsFd > 2 && eventsFd != traceFd)
        close(eventsFd);
    return result;
}

} // namespace hosted
