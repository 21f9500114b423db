/* SPDX-License-Identifier: MIT */
#include "faults.h"

#include "format.h"

#include <stdlib.h>

namespace hosted
{

namespace
{

struct FaultState
{
    std::vector<FaultSpec> faults;
    bool armed = false;
    unsigned counts[(int)Entry::Count] = {};
} state;

/* The highest call number a fault may name. */
constexpr long maxFaultCall = 1000000;

} // namespace

bool parseFault(const std::string &value, FaultSpec &fault, std::string &error)
{
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    if (!entryByName(name, fault.entry))
    {
        error = "no platform call is named " + quoted(name.c_str());
        return false;
    }
    if (!entryCanFail(fault.entry))
    {
        error = name + " cannot fail on the platform";
        return false;
    }
    long nth = 1;
    if (colon != std::string::npos && !parseNumber(value.substr(colon + 1), 1, maxFaultCall, nth))
    {
        error = "the call's number must be from 1 to " + std::to_string(maxFaultCall);
        return false;
    }
    fault.nth = (unsigned)nth;
    return true;
}

void setFaults(const std::vector<FaultSpec> &faults)
{
    state = FaultState();
    state.faults = faults;
}

void armFaults(bool armed)
{
    state.armed = armed;
}

bool faultFor(Entry entry)
{
    if (!state.armed)
        return false;
    const unsigned count = ++state.counts[(int)entry];
    for (const FaultSpec &fault : state.faults)
        if (fault.entry == entry && fault.nth == count)
            return true;
    return false;
}

} // namespace hosted
