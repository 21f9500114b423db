/* SPDX-License-Identifier: MIT */
/* What the machine says on standard error: misuse of the platform (a call the real system would not
 * survive, such as a block freed twice or a device closed that is not open: a `misuse:` line, in the
 * trace too), the machine's own faults (its display lost), leaks, and, at the end of a run, the outputs it
 * lost. A run attaches its outputs here for its length. */
#ifndef MIVORA_HOSTED_REPORT_H
#define MIVORA_HOSTED_REPORT_H

#include "sinks.h"

#include <string>

namespace hosted
{

void attachReport(const Channels &channels);
void detachReport();

/* One line on standard error. */
void errorLine(const std::string &line);

/* A call the platform would not survive (a foreign block freed, a device not open): one line on
 * standard error (but for a program the machine had to leave) and in the trace, and counted. */
void misuse(const std::string &what);
unsigned misuses();

/* Something the machine itself lost during the run (its display): one line on standard error, and the
 * run ends with return code 20. */
void machineFault(const std::string &line);

/* The program was left where it stood (stopped, or the machine out of host memory): what it held is
 * the stop's business, its one line, and its leaks go to the trace alone. */
void programLeft();
bool wasProgramLeft();

/* Writes the line for the trace or the journal if it failed; true when either did, or the machine
 * reported a fault. */
bool reportLostOutputs();

} // namespace hosted

#endif
