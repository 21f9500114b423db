/* SPDX-License-Identifier: MIT */
/* What every loader of program files shares: the file read and checked before the machine boots, its
 * place in the loader's memory (with room after it for the records the platform gives the program), the
 * command line where the program can read it, a watch on the memory the program touches, and the stop
 * of a program that calls what the machine does not provide. Each build's loader adds its platform's
 * records and calling convention. */
#ifndef MIVORA_HOSTED_PROGRAM_FILE_H
#define MIVORA_HOSTED_PROGRAM_FILE_H

#include "loader/elf_image.h"

#include <exec/libraries.h>
#include "startup/startup.h"

#include <string>

namespace hosted
{

struct ProgramFile
{
    ElfImage image;
    std::string commandLine;           /* the words, as the shell hands them over, a line feed at the end */
    const char *commandText = nullptr; /* the same, where the program can read it */
    unsigned char *space = nullptr, *next = nullptr, *end = nullptr;
    int argc = 0; /* main's, as the start-up hands them over */
    char **argv = nullptr;
};
extern ProgramFile programFile;

/* A loader's whole run: `loader EXECUTABLE WORDS...`. The file must be of ELF `type`; then the process runs
 * as the built-in program's does (the environment, the outputs), with the build's start-up and `run`
 * as its program, and ends with the run's return code, there: it returns only when no run began. */
int runProgramFile(int argc, char **argv, uint16_t type, const BuildStartup &startup, ProgramMain run);

/* In the start-up's open: the loader's memory mapped, the image placed and relocated in it, and the
 * command line copied after it, with `records` bytes left for the platform's records. */
bool placeProgramFile(size_t records, std::string &error);
/* A block of the loader's memory after the image, zero; none when it is used up. */
unsigned char *takeProgramMemory(size_t size);

/* A library only a program file's start-up opens, its record (`size` bytes, a library's head first) in
 * the loader's memory, named and with its version; none when the memory is used up. */
struct Library *programLibrary(const char *name, UWORD version, UWORD revision, size_t size);

/* While the program runs: a touch of memory it was not given stops it. */
void watchProgram(bool on);
/* Ends the program where it stands: the line on standard error (and in the trace), return code 20. */
[[noreturn]] void stopProgram(const std::string &line);
/* Stops the program when its time is up, from where the machine's state is whole: after each of the
 * machine's calls, and on each way in from the program that is not one (a C library's glue). */
void checkProgramTime();

/* As many functions as the loaders' C libraries keep for atexit before it fails (nonzero): a program
 * that registers without end meets the limit, not the host's memory. */
constexpr size_t atExitLimit = 4096;

} // namespace hosted

#endif
