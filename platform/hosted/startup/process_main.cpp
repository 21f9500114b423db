/* SPDX-License-Identifier: MIT */
/* The host process's entry: the build's start-up runs first, and it calls the program's main. */
#include "startup.h"

#include "machine/sanitizer.h"

#include <unistd.h>

int main(int argc, char **argv)
{
    const int result = hosted::startProcess(hosted::buildStartup, mivora_main, argc, argv);
#ifdef MIVORA_ASAN
    /* The leak check runs at the process's exit. */
    return result;
#else
    /* The run's outputs are written and released: what is left of the process is the host's to take back,
     * without running each static object's destructor first. */
    _exit(result);
#endif
}
