/* SPDX-License-Identifier: MIT */
/* Fault injection, `fail=OPERATION[:N]`: the Nth call of an operation that can fail fails the
 * platform's way. This room parses the description's words for it, counts the program's calls (from
 * main on: the start-up's own calls are never failed) and decides, as each call is made, whether it
 * fails; the services ask the call (Call::injected) what was decided. */
#ifndef MIVORA_HOSTED_FAULTS_H
#define MIVORA_HOSTED_FAULTS_H

#include "entries.h"

#include <string>
#include <vector>

namespace hosted
{

struct FaultSpec
{
    Entry entry = Entry::Count;
    unsigned nth = 1;
};

/* `AllocMem:3`, `DoIO`: a fault; false, with why in `error`, for an operation that cannot fail or a
 * number out of range (1 to 1000000). */
bool parseFault(const std::string &value, FaultSpec &fault, std::string &error);

/* The faults of a run, each call counted from 0 again. */
void setFaults(const std::vector<FaultSpec> &faults);
/* Calls are counted, and failed, only while armed: from main on. */
void armFaults(bool armed);
/* Counts this call of `entry`: true when it is one the description fails. */
bool faultFor(Entry entry);

} // namespace hosted

#endif
