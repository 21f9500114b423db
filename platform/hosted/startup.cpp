#include "startup.h"

#include "sanitizer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace hosted
{

std::string commandLineOf(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words)
    {
        if (!line.empty())
            line += ' ';
        if (!word.empty() && word.find_first_of(" \t\n\"") == std::string::npos)
        {
            line += word;
            continue;
        }
        line += '"';
        for (char c : word)
        {
            if (c == '"')
                line += "*\"";
            else if (c == '*')
                line += "**";
            else if (c == '\n')
                line += "*N";
            else
                line += c;
        }
        line += '"';
    }
    return line + "\n";
}

namespace
{

/* The program runs as the platform's process does: on a stack of its own, which the system allocated
 * from its memory (here: below 2 GiB, so that the addresses of the program's locals fit the 32-bit
 * values the platform keeps addresses in). The switch is made with getcontext and setcontext, which
 * return twice: what must survive the return lives here, not in locals. */
struct Launch
{
    ProgramMain program;
    int argc;
    char **argv;
    int result;
    bool finished;
    ucontext_t host, process;
    void *hostSave;
    const void *hostBottom;
    size_t hostSize;
} launch;

void processEntry()
{
    arrived(nullptr, &launch.hostBottom, &launch.hostSize);
    launch.result = launch.program(launch.argc, launch.argv);
    launch.finished = true;
    /* Back to the host's stack, through uc_link, for good. */
    leavingFor(nullptr, launch.hostBottom, launch.hostSize);
}

int runProcess(ProgramMain program, int argc, char **argv)
{
    launch.program = program;
    launch.argc = argc;
    launch.argv = argv;
    launch.result = 0;
    launch.finished = false;
    launch.hostSave = nullptr;
    getcontext(&launch.host);
    if (!launch.finished)
    {
        void *bottom;
        size_t size;
        processStack(bottom, size);
        getcontext(&launch.process);
        launch.process.uc_stack.ss_sp = bottom;
        launch.process.uc_stack.ss_size = size;
        launch.process.uc_link = &launch.host;
        makecontext(&launch.process, processEntry, 0);
        leavingFor(&launch.hostSave, bottom, size);
        setcontext(&launch.process);
    }
    arrived(launch.hostSave, nullptr, nullptr);
    return launch.result;
}

} // namespace

int start(const Personality &personality, ProgramMain program, const RunOptions &options)
{
    Description description;
    std::string error;
    if (!parseDescription(options.machine, description, error))
    {
        options.channels.error.write("Mivora: MIVORA_MACHINE: " + error + "\n");
        return RETURN_FAIL;
    }
    if (!boot(description, options.channels, error))
    {
        options.channels.error.write("Mivora: " + error + "\n");
        return RETURN_FAIL;
    }
    Machine &m = machine();
    m.commandLine = commandLineOf(options.words);
    if (options.setup)
        options.setup(m);
    if (!personality.open(error))
    {
        options.channels.error.write("Mivora: " + error + "\n");
        personality.close();
        shutdown();
        return RETURN_FAIL;
    }

    std::vector<std::string> argumentCopies = options.words;
    std::vector<char *> argv;
    static char programName[] = "Mivora";
    argv.push_back(programName);
    for (std::string &word : argumentCopies)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    traceState(std::string("main ") + personality.name);
    m.faultsArmed = true;
    const int result = runProcess(program, (int)argv.size() - 1, argv.data());
    machine().faultsArmed = false;
    traceState("main returned " + std::to_string(result));

    personality.close();
    shutdown();
    /* The tool's result, unless an output of the machine's was lost. */
    return outputsFailed() ? RETURN_FAIL : result;
}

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

/* The descriptor for a file named for the trace or the journal. When the file is already open as the
 * process's standard output or error (/dev/stdout, say), or as the other output, that descriptor is
 * used, so that the lines land in the order they were written and nothing truncates them. A FIFO with no
 * reader fails at once (ENXIO) instead of waiting for one. -1, with errno, when it cannot be opened. */
int openOutput(const char *path, int mode, int other)
{
    struct stat named;
    if (stat(path, &named) == 0)
        for (int fd : {1, 2, other})
        {
            struct stat open;
            if (fd >= 0 && fstat(fd, &open) == 0 && open.st_dev == named.st_dev &&
                open.st_ino == named.st_ino)
                return fd;
        }
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | mode, 0644);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

/* MIVORA_TRACE or MIVORA_EVENTS: standard error for "-", else the file. A file that cannot be opened is
 * reported at the end of the run like an output that fails during it. */
void openSink(Sink &sink, const char *label, int mode, int other)
{
    const char *path = getenv(label);
    if (!path || !*path)
        return;
    sink.label = label;
    sink.stopsOnFailure = true;
    if (strcmp(path, "-") == 0)
    {
        sink.fd = 2;
        return;
    }
    sink.path = path;
    sink.fd = openOutput(path, mode, other);
    if (sink.fd < 0)
        sink.error = errno;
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
    openSink(options.channels.trace, "MIVORA_TRACE", O_TRUNC, -1);
    openSink(options.channels.events, "MIVORA_EVENTS", O_APPEND, options.channels.trace.fd);

    const int result = start(personality, program, options);
    const int traceFd = options.channels.trace.fd, eventsFd = options.channels.events.fd;
    if (traceFd > 2)
        close(traceFd);
    if (eventsFd > 2 && eventsFd != traceFd)
        close(eventsFd);
    return result;
}

} // namespace hosted
