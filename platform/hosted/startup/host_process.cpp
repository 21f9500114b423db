/* SPDX-License-Identifier: MIT */
/* The start-up as a host process runs it: the description and the outputs from the environment
 * (MIVORA_MACHINE, MIVORA_TRACE, MIVORA_EVENTS), the command's words from its arguments, and the console
 * on its standard descriptors. */
#include "startup.h"

#include "machine/format.h"
#include "machine/sinks.h"

#include <errno.h>
#include <new>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hosted
{

namespace
{

/* The largest description file taken: more than the machine's memory could hold icons for. */
constexpr size_t descriptionFileLimit = 64u << 20;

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

/* MIVORA_MACHINE_FILE: the description's words in a file, line feeds as blanks, for descriptions larger
 * than the environment takes. False, with the line that says why, when it cannot be read. */
bool readDescriptionFile(const char *path, std::string &words, std::string &error)
{
    /* Not blocking: a FIFO or a device is refused, not waited on. */
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = std::string("cannot read ") + quoted(path, std::string::npos) + ": " + strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        error = std::string("cannot read ") + quoted(path, std::string::npos) + ": not a regular file";
        close(fd);
        return false;
    }
    if ((uint64_t)status.st_size > descriptionFileLimit)
    {
        error = quoted(path, std::string::npos) + " is larger than " +
                std::to_string(descriptionFileLimit >> 20) + " MiB";
        close(fd);
        return false;
    }
    words.reserve((size_t)status.st_size + 1);
    bool fits = true;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;)
    {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = std::string("cannot read ") + quoted(path, std::string::npos) + ": " + strerror(errno);
            close(fd);
            return false;
        }
        if (words.size() + (size_t)got > descriptionFileLimit)
        {
            fits = false;
            break;
        }
        words.append(buffer, (size_t)got);
    }
    close(fd);
    if (!fits)
    {
        error = quoted(path, std::string::npos) + " is larger than " +
                std::to_string(descriptionFileLimit >> 20) + " MiB";
        return false;
    }
    const size_t nul = words.find('\0');
    if (nul != std::string::npos)
    {
        /* A word would end there unseen: say where, rather than take what comes before it. */
        error = quoted(path, std::string::npos) + " holds a NUL at byte " + std::to_string(nul);
        return false;
    }
    for (char &c : words)
        if (c == '\n')
            c = ' ';
    return true;
}

} // namespace

namespace
{

int startProcessWithMemory(const BuildStartup &build, ProgramMain program, int argc, char **argv);

} // namespace

int startProcess(const BuildStartup &build, ProgramMain program, int argc, char **argv)
{
    try
    {
        return startProcessWithMemory(build, program, argc, argv);
    }
    catch (const std::bad_alloc &)
    {
        /* Written as it is: there may be no memory for a string. */
        static const char line[] = "Mivora: ";
        ssize_t ignored = ::write(2, line, sizeof line - 1);
        ignored = ::write(2, outOfHostMemory, strlen(outOfHostMemory));
        ignored = ::write(2, "\n", 1);
        (void)ignored;
        return 20;
    }
}

namespace
{

int startProcessWithMemory(const BuildStartup &build, ProgramMain program, int argc, char **argv)
{
    occupyStandardDescriptors();
    /* A reader that goes away makes a write fail (EPIPE), which is reported; it does not end the run. */
    signal(SIGPIPE, SIG_IGN);
    /* So does a file that reaches the process's file-size limit (EFBIG): the run goes on to its end. */
    signal(SIGXFSZ, SIG_IGN);

    RunOptions options;
    /* The file's words first, then MIVORA_MACHINE's. */
    const char *file = getenv("MIVORA_MACHINE_FILE");
    if (file && *file)
    {
        std::string error;
        if (!readDescriptionFile(file, options.machine, error))
        {
            Sink standardError;
            standardError.fd = 2;
            standardError.write("Mivora: MIVORA_MACHINE_FILE: " + error + "\n");
            return 20;
        }
        options.machineFileLength = options.machine.size();
    }
    const char *description = getenv("MIVORA_MACHINE");
    if (description && *description)
    {
        /* In place: a file's words are not copied to make room for these. */
        options.machine.reserve(options.machine.size() + 1 + strlen(description));
        if (!options.machine.empty())
            options.machine += ' ';
        options.machine += description;
    }
    options.words.reserve(argc > 1 ? argc - 1 : 0);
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

    const int traceFd = options.channels.trace.fd, eventsFd = options.channels.events.fd;
    const int result = start(build, program, std::move(options));
    if (traceFd > 2)
        close(traceFd);
    if (eventsFd > 2 && eventsFd != traceFd)
        close(eventsFd);
    return result;
}

} // namespace

} // namespace hosted
