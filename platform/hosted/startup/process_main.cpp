/* SPDX-License-Identifier: MIT */
/* The host process's entry: the build's start-up runs first, and it calls the program's main. */
#include "startup.h"

int main(int argc, char **argv)
{
    return hosted::startProcess(hosted::buildStartup, mivora_main, argc, argv);
}
