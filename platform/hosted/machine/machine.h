/* SPDX-License-Identifier: MIT */
/* The hosted machine: one simulated Amiga-family system for the length of one run. It keeps the
 * description, the output sinks and the ordered list of its services, and boots and shuts them down.
 * It knows no program: the bindings call its services, the start-up boots it and shuts it down. */
#ifndef MIVORA_HOSTED_MACHINE_H
#define MIVORA_HOSTED_MACHINE_H

#include "description.h"
#include "sinks.h"

#include <string>

namespace hosted
{

/* Boots a machine of this description; false, with one line in `error`, when it cannot be had (its
 * memory, or a display that cannot be opened). The machine writes to the caller's own `channels`, not
 * to a copy: they must outlive it (until shutdown), and whatever they gathered is what the caller
 * flushes and releases. */
bool boot(Description description, const Channels &channels, std::string &error);
/* Writes the machine's end state, every leak, and every output of its that failed; returns the number
 * of leaks. */
unsigned shutdown();
/* Whether the last run that shut down lost its trace, its journal or its display. */
bool runFailed();

} // namespace hosted

#endif
