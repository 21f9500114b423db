/* SPDX-License-Identifier: MIT */
/* The machine's time, which this room owns: it starts at 0 at each boot, and moves on by one tick (a
 * fiftieth of a second, as the platform's vertical blank does) each time something takes time on the
 * machine: an event entering the input stream, or a task that waits (dos's Delay). */
#ifndef MIVORA_HOSTED_CLOCK_H
#define MIVORA_HOSTED_CLOCK_H

#include <exec/types.h>

namespace hosted
{

struct MachineTime
{
    ULONG seconds;
    ULONG microseconds;
};

/* Moves the time on by one tick; the time it is then. */
MachineTime tick();
/* Moves the time on by `ticks` at once, as a task that waits that long sees it: the machine does not
 * wait on the host for it. */
void passTicks(ULONG ticks);
/* The ticks since the boot. */
unsigned long long ticksSinceBoot();
constexpr ULONG machineTicksPerSecond = 50;

} // namespace hosted

#endif
