/* SPDX-License-Identifier: MIT */
/* The start-up that the C library runs before a program's main: it boots the machine from its
 * description, gives the process its command line and its exec and dos handles, calls main once on the
 * process's own stack, and shuts the machine down. Each build adds what its own start-up opens.
 * The command line is the words the host shell gave, each with a blank or a `;` quoted: the shell has
 * dealt with its own comments, so `Mivora X=5 ";" CLICK` is the three words typed (and fails the parse),
 * not X=5 and a comment. */
#ifndef MIVORA_HOSTED_STARTUP_H
#define MIVORA_HOSTED_STARTUP_H

#include "machine/sinks.h"
#include "machine/test_seams.h"

#include <functional>
#include <string>
#include <vector>

namespace hosted
{

/* A build's own start-up, as its C library runs it before main (newlib's on AmigaOS 4, ixemul's on
 * MorphOS): its name for the trace, and what it opens and closes around main. */
struct BuildStartup
{
    const char *name;
    /* Provides the exec and dos handles and opens what this build's start-up opens; false, with one
     * line in `error`, ends the run before main. */
    bool (*open)(std::string &error);
    /* Releases what `open` obtained, after main has returned. */
    void (*close)();
    /* A program file brings its own start-up, which runs before its main and calls enterMain and
     * leaveMain around it; the built-in program's main is the program itself. */
    bool ownStartup;
};

/* The start of the program's main and its end, as the trace marks them; the description's faults count
 * the calls made in between. */
void enterMain(const BuildStartup &build);
void leaveMain(int result);
/* Ends a program that cannot go on (it called what the machine does not provide): it is left where it
 * stands, and the run goes on from its end with return code 20. */
[[noreturn]] void abandonProgram();

typedef int (*ProgramMain)(int argc, char **argv);

struct RunOptions
{
    std::string machine;            /* the description, as in MIVORA_MACHINE */
    size_t machineFileLength = 0;   /* how much of it came from MIVORA_MACHINE_FILE, first */
    std::vector<std::string> words; /* the command's argument words, as the host shell gives them */
    Channels channels;
    TestSeams seams; /* set by the test suites alone */
};

/* The platform's command line for host argument words: joined with blanks, a word that is empty or holds
 * a blank, a tab, a line feed, a double quote or a semicolon quoted the platform's way, and a line feed
 * at the end. */
std::string commandLineOf(const std::vector<std::string> &words);

/* One run; returns the return code for the host shell: main's, or 20 when the run ends before main or
 * the trace or the journal was lost. */
int start(const BuildStartup &build, ProgramMain program, RunOptions options);

/* One run of a host process: the description and channels from MIVORA_MACHINE, MIVORA_TRACE, MIVORA_EVENTS.
 */
int startProcess(const BuildStartup &build, ProgramMain program, int argc, char **argv);

/* The line for memory the host does not give (std::bad_alloc), wherever the machine meets it. */
extern const char outOfHostMemory[];

/* Each build's start-up, and the program's main that it calls. */
extern const BuildStartup buildStartup;

} // namespace hosted

int mivora_main(int argc, char **argv);

#endif
