/* SPDX-License-Identifier: MIT */
#include "program_file.h"

#include "machine/clock.h"
#include "machine/format.h"
#include "machine/memory.h"
#include "machine/report.h"
#include "machine/sinks.h"
#include "machine/trace.h"
#include "startup/startup.h"

#include <dlfcn.h>
#include <errno.h>
#include <exception>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace hosted
{

ProgramFile programFile;

namespace
{

/* The signal's stack, aligned to its size: the entry below finds its start from the stack pointer. */
alignas(65536) char faultStack[64 << 10];

/* The signals a program's own instructions raise: each stops it with its line. */
const int programSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGFPE, SIGABRT};

/* How long a program file may run, in seconds of the host's time and of the machine's
 * (MIVORA_TIME_LIMIT, 1 to 86400; 300 unless set: the tool's own file, traced, takes some 35 seconds
 * under qemu to clear 20,000 selected icons), and whether that time is up. */
unsigned long timeLimit = 300;
volatile sig_atomic_t timeUp = 0;
bool watching = false;
/* MIVORA_TIME_LIMIT's seconds: decimal digits alone, 1 to 86400; 0 for anything else. */
unsigned long limitSeconds(const char *text)
{
    unsigned long seconds = 0;
    for (const char *c = text; *c; ++c)
        if (*c < '0' || *c > '9' || (seconds = seconds * 10 + (unsigned long)(*c - '0')) > 86400)
            return 0;
    return seconds;
}
/* Once the time is up, how soon the timer rings again where it found the program outside its own code. */
const long timeRetryMicroseconds = 50000;

/* Whether the program has run (it may write anywhere in this process, the loader's own stack and strings
 * among it), and whether it has been stopped: from then on, what the loader holds may be what the program
 * made of it. */
volatile sig_atomic_t programRan = 0, programStopped = 0;

/* The loader's own code failed after the program ran, where the program may have broken it: the run ends
 * with the line, on standard error and as the trace's last, its outputs whole as far as they go, and 20
 * (once: should ending fail again, the line alone). */
[[noreturn]] void endBroken(const std::string &what)
{
    static volatile sig_atomic_t ending = 0;
    static const char plain[] = "Mivora: after the program ran, the loader itself failed\n";
    if (!ending)
    {
        ending = 1;
        const std::string line = "after the program " + std::string(programStopped ? "was stopped" : "ran") +
                                 ", the loader itself " + what + " where the program had broken it";
        traceState("stop: " + line);
        machineFault(line);
        flushGatheredOutputs();
    }
    else
    {
        ssize_t ignored = ::write(2, plain, sizeof plain - 1);
        (void)ignored;
    }
    _exit(20);
}

/* An exception the loader could not handle: once the program has run, the program's doing (a string of
 * the machine's with a length it wrote throws as it is copied); before, the loader's own fault, which
 * ends as any. */
std::terminate_handler hostTerminate = nullptr;
bool hostMemoryRanOut()
{
    try
    {
        if (std::exception_ptr exception = std::current_exception())
            std::rethrow_exception(exception);
    }
    catch (const std::bad_alloc &)
    {
        return true;
    }
    catch (...)
    {
    }
    return false;
}

/* Memory the host did not give the machine (the exception cannot pass through the program's frames to
 * the start-up's handler) stops the program with that line; should it run out again after, the run ends
 * with it. */
[[noreturn]] void loaderFailed()
{
    if (!programRan && hostTerminate)
        hostTerminate();
    if (hostMemoryRanOut())
    {
        if (!programStopped)
            stopProgram(outOfHostMemory);
        flushGatheredOutputs();
        struct iovec line[] = {
            {(void *)"Mivora: ", 8}, {(void *)outOfHostMemory, strlen(outOfHostMemory)}, {(void *)"\n", 1}};
        ssize_t ignored = ::writev(2, line, 3);
        (void)ignored;
        _exit(20);
    }
    endBroken("failed");
}

/* A signal of the loader's own code once the program has run and is no longer watched: the same. */
void loaderBroken(int signal)
{
    endBroken(signal == SIGABRT ? "gave up" : "faulted (signal " + std::to_string(signal) + ")");
}

std::string timeLine()
{
    return "the program ran for more than " + std::to_string(timeLimit) + " seconds (MIVORA_TIME_LIMIT)";
}

/* The instruction the signal came at (0 where this CPU's is not read). The loaders run on PowerPC; the
 * native suites place code of the host's own in a program's image and run the same checks on it. */
uintptr_t programCounter(void *context)
{
#if defined(__powerpc__) && !defined(__powerpc64__)
    return (uintptr_t)((ucontext_t *)context)->uc_mcontext.uc_regs->gregs[32];
#elif defined(__x86_64__)
    return (uintptr_t)((ucontext_t *)context)->uc_mcontext.gregs[REG_RIP];
#else
    (void)context;
    return 0;
#endif
}

bool inProgramImage(uintptr_t at)
{
    return programFile.space && at >= (uintptr_t)programFile.space &&
           at < (uintptr_t)programFile.space + programFile.image.span;
}

/* Whether the signal came while the program's own code ran (not the machine's, whose state might be
 * half made): its address inside the program's image. */
bool inProgramCode(void *context)
{
    const uintptr_t at = programCounter(context);
    return at && inProgramImage(at);
}

#if defined(__powerpc__) && !defined(__powerpc64__)
/* The frame of the loader's that calls the program's entry: every frame of the program's lies below it. */
uintptr_t programStackTop = 0;

/* The stack frame of the program's code that made the call now beginning: up the chain of frames the
 * platform's calling convention keeps (each frame's first word the one above it; the word after, the
 * return address the frame below it saved), the first whose return address lies in the program's code.
 * The first frame above this one is a caller's of the machine's, not looked at: what this function, a
 * leaf, left in its own frame is no return address. 0 where the chain leads elsewhere. */
uintptr_t programCallerFrame()
{
    uintptr_t frame = (uintptr_t)__builtin_frame_address(0);
    for (unsigned steps = 0; steps < 4096; ++steps)
    {
        const uintptr_t above = *(const uintptr_t *)frame;
        if (above <= frame || above % 4 || above + 8 > programStackTop)
            return 0;
        if (steps > 0 && inProgramImage(*(const uintptr_t *)(above + 4)))
            return above;
        frame = above;
    }
    return 0;
}
#endif

/* When the program's time began, by the host's steady clock. */
struct timespec programStart = {};

/* Whether the limit's time has passed since then. */
bool programTimeIsUp()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long elapsed =
        (long long)(now.tv_sec - programStart.tv_sec) * 1000000000LL + (now.tv_nsec - programStart.tv_nsec);
    return elapsed >= (long long)timeLimit * 1000000000LL;
}

/* A signal a process sent (kill, tgkill, sigqueue), not one the kernel raised for a fault or a timer. */
bool sentByAProcess(const siginfo_t *info)
{
    return info && info->si_code <= 0;
}

const char *signalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGFPE:
        return "SIGFPE";
    case SIGALRM:
        return "SIGALRM";
    default:
        return "a signal";
    }
}

/* Sent by a process (within the sandbox, the program itself): the program is stopped for that. */
[[noreturn]] void stopForSignalSent(int signal)
{
    char line[120];
    snprintf(line, sizeof line, "the program was sent %s by a process, not by %s", signalName(signal),
             signal == SIGALRM ? "its time limit" : "a fault of its own");
    stopProgram(line);
    abort();
}

} // namespace

extern "C" void mivora_program_time(int, siginfo_t *info, void *context)
{
    if (sentByAProcess(info) && watching)
    {
        watching = false;
        stopForSignalSent(SIGALRM);
    }
    /* A timer's ring before the time is up (the program's own, set over the loader's): the loader's is
     * set again for the rest of the time. */
    if (!timeUp && !programTimeIsUp())
    {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left =
            (long long)timeLimit * 1000000 - ((long long)(now.tv_sec - programStart.tv_sec) * 1000000 +
                                              (now.tv_nsec - programStart.tv_nsec) / 1000);
        struct itimerval rest;
        memset(&rest, 0, sizeof rest);
        rest.it_value.tv_sec = (time_t)(left / 1000000);
        rest.it_value.tv_usec = (suseconds_t)(left % 1000000 > 0 ? left % 1000000 : 1);
        setitimer(ITIMER_REAL, &rest, nullptr);
        return;
    }
    timeUp = 1;
    if (watching && inProgramCode(context))
    {
        watching = false;
        stopProgram(timeLine());
    }
    /* Else the machine stops it once the call under way has ended; and, should the program loop through
     * some code of the loader's that is no call of the machine's (a stub of its C library's), the timer
     * rings again soon, to find it in its own code. */
    if (watching)
    {
        struct itimerval soon;
        memset(&soon, 0, sizeof soon);
        soon.it_value.tv_usec = timeRetryMicroseconds;
        setitimer(ITIMER_REAL, &soon, nullptr);
    }
}

extern "C" void mivora_program_fault(int signal, siginfo_t *info, void *context)
{
    /* The C library's abort (the loader's own, giving up) is a signal it sends itself: kept apart. */
    if (signal != SIGABRT && sentByAProcess(info))
        stopForSignalSent(signal);
    char line[160];
    const unsigned long at = (unsigned long)(uintptr_t)info->si_addr;
    const uintptr_t pc = programCounter(context);
    Dl_info object;
    /* A fault at an instruction the program jumped to where nothing is (neither its image nor any code
     * of the loader's): the emulator may name no address for it. */
    if ((signal == SIGSEGV || signal == SIGBUS) && pc && (at == pc || at == 0) && !inProgramImage(pc) &&
        !dladdr((void *)pc, &object))
        snprintf(line, sizeof line, "the program jumped to 0x%lx, which is outside the memory it was given",
                 (unsigned long)pc);
    else if (signal == SIGSEGV || signal == SIGBUS)
        snprintf(line, sizeof line, "the program touched 0x%lx, which is outside the memory it was given",
                 at);
    else if (signal == SIGILL)
        snprintf(line, sizeof line, "the program ran an illegal instruction at 0x%lx", at);
    else if (signal == SIGTRAP)
        snprintf(line, sizeof line, "the program ran a trap at 0x%lx", at);
    else if (signal == SIGFPE)
        snprintf(line, sizeof line, "the program's arithmetic failed at 0x%lx", at);
    else
        snprintf(line, sizeof line, "the program ran into the loader's own code, which gave up (signal %d)",
                 signal);
    stopProgram(line);
}

#if defined(__powerpc__) && !defined(__powerpc64__)
/* The signal may come while the program's r2 stands in for the machine's (a MorphOS program keeps its
 * EmulHandle there): the machine's own, kept at the start of the signal's stack, is put back first. */
extern "C" void mivora_program_fault_entry(int, siginfo_t *, void *);
extern "C" void mivora_program_time_entry(int, siginfo_t *, void *);
asm(R"(
    .text
    .globl mivora_program_fault_entry
    .type mivora_program_fault_entry, @function
mivora_program_fault_entry:
    rlwinm 12, 1, 0, 0, 15
    lwz 2, 0(12)
    b mivora_program_fault
    .size mivora_program_fault_entry, . - mivora_program_fault_entry

    .globl mivora_program_time_entry
    .type mivora_program_time_entry, @function
mivora_program_time_entry:
    rlwinm 12, 1, 0, 0, 15
    lwz 2, 0(12)
    b mivora_program_time
    .size mivora_program_time_entry, . - mivora_program_time_entry
)");
#define PROGRAM_FAULT mivora_program_fault_entry
#define PROGRAM_TIME mivora_program_time_entry
#else
#define PROGRAM_FAULT mivora_program_fault
#define PROGRAM_TIME mivora_program_time
#endif

int runProgramFile(int argc, char **argv, uint16_t type, const BuildStartup &startup, ProgramMain run)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s EXECUTABLE [WORDS...]\n", argv[0]);
        return 20;
    }
    std::string error;
    if (!readElfImage(argv[1], type, programFile.image, error))
    {
        fprintf(stderr, "Mivora: %s\n", error.c_str());
        return 20;
    }
    const char *limit = getenv("MIVORA_TIME_LIMIT");
    if (limit && *limit)
    {
        const unsigned long seconds = limitSeconds(limit);
        if (!seconds)
        {
            fprintf(stderr, "Mivora: MIVORA_TIME_LIMIT: \"%s\" is not a number of seconds from 1 to 86400\n",
                    escaped(std::string(limit, strnlen(limit, 40))).c_str());
            return 20;
        }
        timeLimit = seconds;
    }
    programFile.commandLine = commandLineOf(std::vector<std::string>(argv + 2, argv + argc));
    hostTerminate = std::set_terminate(loaderFailed);
    const int result = startProcess(startup, run, argc - 1, argv + 1);
    unmapProgramSpace();
    /* The program ran in this process and may have written anything of it: the run ends here, its
     * outputs written and released, without the host's exit handlers, which it may have broken. */
    _exit(result);
}

bool placeProgramFile(size_t records, std::string &error)
{
    const size_t page = memoryPageSize();
    const size_t imageSize = (programFile.image.span + page - 1) / page * page;
    /* Room for the command line too, however long the host's words are: what the platform's shell or
     * ReadArgs makes of a long one is theirs to say, as for the built-in program. */
    const size_t lineRoom = (programFile.commandLine.size() + 1 + 15) & ~(size_t)15;
    programFile.space = (unsigned char *)mapProgramSpace(imageSize + records + lineRoom, error);
    if (!programFile.space || !placeElfImage(programFile.image, programFile.space, error))
        return false;
    programFile.next = programFile.space + imageSize;
    programFile.end = programFile.next + records + lineRoom;
    char *line = (char *)takeProgramMemory(programFile.commandLine.size() + 1);
    if (!line)
        return error = "the loader has no room for the program's command line", false;
    memcpy(line, programFile.commandLine.c_str(), programFile.commandLine.size() + 1);
    programFile.commandText = line;
    return true;
}

unsigned char *takeProgramMemory(size_t size)
{
    size = (size + 15) & ~(size_t)15;
    if ((size_t)(programFile.end - programFile.next) < size)
        return nullptr;
    unsigned char *block = programFile.next;
    programFile.next += size;
    memset(block, 0, size);
    return block;
}

struct Library *programLibrary(const char *name, UWORD version, UWORD revision, size_t size)
{
    auto *library =
        (struct Library *)takeProgramMemory(size < sizeof(struct Library) ? sizeof(struct Library) : size);
    char *copy = (char *)takeProgramMemory(strlen(name) + 1);
    if (!library || !copy)
        return nullptr;
    strcpy(copy, name);
    library->lib_Node.ln_Name = copy;
    library->lib_Version = version;
    library->lib_Revision = revision;
    return library;
}

/* Where the program is stopped for its time: between the machine's calls, the machine's state whole. */
/* After each of the program's calls, before its own code runs again: what the call made is written out
 * (a program that must then be ended from outside, by scripts/contain.sh, takes none of it with it: a
 * journal's event is never without its DoIO line), then the time is checked. */
static void afterProgramCall()
{
    flushGatheredOutputs();
    checkProgramTime();
}

void checkProgramTime()
{
    if (!watching)
        return;
    if (!timeUp && ticksSinceBoot() > (unsigned long long)timeLimit * machineTicksPerSecond)
        timeUp = 1;
    if (timeUp)
    {
        watching = false;
        stopProgram(timeLine());
    }
}

void watchProgram(bool on)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    if (on)
    {
        /* What the machine made before the program's own code runs is written out first: a program
         * that must be ended from outside (scripts/contain.sh) takes with it only what it made itself. */
        flushGatheredOutputs();
        stack_t stack;
        memset(&stack, 0, sizeof stack);
        stack.ss_sp = faultStack;
        stack.ss_size = sizeof faultStack;
        sigaltstack(&stack, nullptr);
#if defined(__powerpc__) && !defined(__powerpc64__)
        uint32_t r2;
        asm("mr %0, 2" : "=r"(r2));
        memcpy(faultStack, &r2, sizeof r2);
#endif
        action.sa_sigaction = PROGRAM_FAULT;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    }
    else if (programRan)
    {
        action.sa_handler = loaderBroken;
        action.sa_flags = SA_ONSTACK | SA_NODEFER;
    }
    else
        action.sa_handler = SIG_DFL;
    for (int signal : programSignals)
        sigaction(signal, &action, nullptr);
    /* The time allowed: the host's as a timer, the machine's after each call. */
    struct sigaction timer;
    memset(&timer, 0, sizeof timer);
    if (on)
    {
        timer.sa_sigaction = PROGRAM_TIME;
        timer.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    }
    else
        timer.sa_handler = SIG_DFL;
    struct itimerval when;
    memset(&when, 0, sizeof when);
    if (on)
        when.it_value.tv_sec = (time_t)timeLimit;
    watching = on;
    if (on)
    {
        timeUp = 0, programRan = 1;
        clock_gettime(CLOCK_MONOTONIC, &programStart);
    }
    setAfterOutermostCall(on ? afterProgramCall : nullptr);
#if defined(__powerpc__) && !defined(__powerpc64__)
    /* The frame of the caller's, which calls the program's entry next. */
    programStackTop = on ? *(const uintptr_t *)__builtin_frame_address(0) : 0;
    setProgramFrameFinder(on ? programCallerFrame : nullptr);
#endif
    sigaction(SIGALRM, &timer, nullptr);
    setitimer(ITIMER_REAL, &when, nullptr);
}

void stopProgram(const std::string &line)
{
    /* Once the program is stopped, a fault is the loader's own, in what the program broke on its way
     * (a program may write anywhere in this process, the loader's stack among it): the run ends here,
     * its outputs whole, rather than stopping again and again the program that is already gone. */
    if (programStopped)
        endBroken("faulted (" + line + ")");
    programStopped = 1;
    traceState("stop: " + line);
    machineFault(line);
    abandonProgram();
}

} // namespace hosted
