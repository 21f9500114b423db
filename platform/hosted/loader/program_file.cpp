/* SPDX-License-Identifier: MIT */
#include "program_file.h"

#include "machine/memory.h"
#include "machine/report.h"
#include "machine/trace.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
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

} // namespace

extern "C" void mivora_program_fault(int signal, siginfo_t *info, void *)
{
    char line[160];
    const unsigned long at = (unsigned long)(uintptr_t)info->si_addr;
    if (signal == SIGSEGV || signal == SIGBUS)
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
asm(R"(
    .text
    .globl mivora_program_fault_entry
    .type mivora_program_fault_entry, @function
mivora_program_fault_entry:
    rlwinm 12, 1, 0, 0, 15
    lwz 2, 0(12)
    b mivora_program_fault
    .size mivora_program_fault_entry, . - mivora_program_fault_entry
)");
#define PROGRAM_FAULT mivora_program_fault_entry
#else
#define PROGRAM_FAULT mivora_program_fault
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
    programFile.commandLine = commandLineOf(std::vector<std::string>(argv + 2, argv + argc));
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

void watchProgram(bool on)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    if (on)
    {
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
    else
        action.sa_handler = SIG_DFL;
    for (int signal : programSignals)
        sigaction(signal, &action, nullptr);
}

void stopProgram(const std::string &line)
{
    traceState("stop: " + line);
    machineFault(line);
    abandonProgram();
}

} // namespace hosted
