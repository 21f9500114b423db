/* SPDX-License-Identifier: MIT */
#include "startup.h"

#include "devices/input_stream.h"
#include "libraries/dos.h"
#include "libraries/intuition.h"
#include "machine/faults.h"
#include "machine/format.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/records.h"
#include "machine/report.h"
#include "machine/sanitizer.h"
#include "machine/trace.h"

#include <dos/dos.h>

#include <new>
#include <ucontext.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace hosted
{

const char outOfHostMemory[] = "the host cannot give the machine the memory it needs";

std::string commandLineOf(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words)
    {
        if (!line.empty())
            line += ' ';
        /* A ';' would start a comment for ReadArgs: the host shell has dealt with its own already. */
        if (!word.empty() && word.find_first_of(" \t\n\";") == std::string::npos)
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

/* `# boot simulated screen="Workbench" 1024x768 pointer=512,384 sizes ...`: the machine as booted. */
std::string bootLine()
{
    const struct Screen *shown = screen();
    WORD x, y;
    const bool known = knownPointer(x, y);
    return std::string("boot ") + backendName() + " screen=" + quoted(screenName(), std::string::npos) + " " +
           std::to_string(shown->Width) + "x" + std::to_string(shown->Height) +
           (screenIsPublic() ? "" : " not public") +
           " pointer=" + (known ? std::to_string(x) + "," + std::to_string(y) : "unread") +
           " sizes InputEvent=" + std::to_string(sizeof(struct InputEvent)) +
           " IOStdReq=" + std::to_string(sizeof(struct IOStdReq)) +
           " IEPointerPixel=" + std::to_string(sizeof(struct IEPointerPixel));
}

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
    try
    {
        launch.result = launch.program(launch.argc, launch.argv);
    }
    catch (const std::bad_alloc &)
    {
        /* The machine's own bookkeeping (a trace line, a name) found no host memory: the program is
         * left there, and the run ends with what it holds reported. */
        machineFault(outOfHostMemory);
        programLeft();
        launch.result = RETURN_FAIL;
    }
    launch.finished = true;
    /* Back to the host's stack, through uc_link, for good. */
    leavingFor(nullptr, launch.hostBottom, launch.hostSize);
}

} // namespace

void enterMain(const BuildStartup &build)
{
    if (tracing())
        traceState(std::string("main ") + build.name);
    armFaults(true);
}

void leaveMain(int result)
{
    armFaults(false);
    if (tracing())
        traceState("main returned " + std::to_string(result));
}

void abandonProgram()
{
    armFaults(false);
    programLeft();
    launch.result = RETURN_FAIL;
    launch.finished = true;
    leavingFor(nullptr, launch.hostBottom, launch.hostSize);
    setcontext(&launch.host);
    abort(); /* setcontext does not return */
}

namespace
{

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

int start(const BuildStartup &build, ProgramMain program, RunOptions options)
{
    /* The outputs' own descriptors go with the run. */
    struct Released
    {
        const Channels &channels;
        ~Released()
        {
            for (const Sink *sink : {&channels.console, &channels.error, &channels.trace, &channels.events})
                sink->release();
        }
    } released{options.channels};
    Description description;
    std::string error;
    bool fromFile = false;
    if (!parseDescription(options.machine, options.machineFileLength, description, error, fromFile))
    {
        options.channels.error.write(std::string("Mivora: ") +
                                     (fromFile ? "MIVORA_MACHINE_FILE" : "MIVORA_MACHINE") + ": " + error +
                                     "\n");
        return RETURN_FAIL;
    }
    if (options.machineFileLength > 0)
        description.source = options.machine.size() > options.machineFileLength
                                 ? "MIVORA_MACHINE_FILE and MIVORA_MACHINE"
                                 : "MIVORA_MACHINE_FILE";
    /* The words are read: a large description is held once, as the machine's, from here on. */
    std::string().swap(options.machine);
    description.seams = options.seams;
    if (!boot(std::move(description), options.channels, error))
    {
        options.channels.error.write("Mivora: " + error + "\n");
        return RETURN_FAIL;
    }
    if (tracing())
        traceState(bootLine());
    setCommandLine(commandLineOf(options.words));
    if (!build.open(error))
    {
        options.channels.error.write("Mivora: " + error + "\n");
        build.close();
        shutdown();
        return RETURN_FAIL;
    }

    std::vector<std::string> argumentCopies = options.words;
    std::vector<char *> argv;
    argv.reserve(argumentCopies.size() + 2);
    static char programName[] = "Mivora";
    argv.push_back(programName);
    for (std::string &word : argumentCopies)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    if (!build.ownStartup)
        enterMain(build);
    const int result = runProcess(program, (int)argv.size() - 1, argv.data());
    if (!build.ownStartup)
        leaveMain(result);

    build.close();
    shutdown();
    /* The tool's result, unless the machine lost an output or its display. A result the host's exit
     * status cannot hold (outside 0 to 255: it would wrap to another code, 256 to success) is the
     * platform's failure, 20. */
    if (runFailed() || result < 0 || result > 255)
        return RETURN_FAIL;
    return result;
}

} // namespace hosted
