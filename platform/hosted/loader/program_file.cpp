#include "program_file.h"

#include "machine/memory.h"
#include "machine/report.h"
#include "machine/trace.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

namespace hosted
{

ProgramFile programFile;

namespace
{

char faultStack[64 << 10];

void programFault(int, siginfo_t *info, void *)
{
    char line[160];
    snprintf(line, sizeof line, "the program touched 0x%lx, which is outside the memory it was given",
             (unsigned long)(uintptr_t)info->si_addr);
    stopProgram(line);
}

} // namespace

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
    return result;
}

bool placeProgramFile(size_t records, std::string &error)
{
    const size_t page = memoryPageSize();
    const size_t imageSize = (programFile.image.span + page - 1) / page * page;
    programFile.space = (unsigned char *)mapProgramSpace(imageSize + records, error);
    if (!programFile.space || !placeElfImage(programFile.image, programFile.space, error))
        return false;
    programFile.next = programFile.space + imageSize;
    programFile.end = programFile.next + records;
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
        action.sa_sigaction = programFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    }
    else
        action.sa_handler = SIG_DFL;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

void stopProgram(const std::string &line)
{
    traceState("stop: " + line);
    machineFault(line);
    abandonProgram();
}

} // namespace hosted
