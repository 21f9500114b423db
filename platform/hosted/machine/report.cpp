/* SPDX-License-Identifier: MIT */
#include "report.h"

#include "trace.h"

namespace hosted
{

namespace
{

struct ReportState
{
    const Channels *channels = nullptr;
    unsigned misuses = 0;
    bool faulted = false, programLeft = false;
} state;

} // namespace

void attachReport(const Channels &channels)
{
    state = ReportState();
    state.channels = &channels;
}

void detachReport()
{
    state = ReportState();
}

void errorLine(const std::string &line)
{
    if (state.channels)
        state.channels->error.write(line + "\n");
}

void misuse(const std::string &what)
{
    ++state.misuses;
    /* A program left where it stood has its one line on standard error: the rest is the trace's. */
    if (!state.programLeft)
        errorLine("misuse: " + what);
    traceState("misuse: " + what);
}

unsigned misuses()
{
    return state.misuses;
}

void machineFault(const std::string &line)
{
    state.faulted = true;
    errorLine("Mivora: " + line);
}

void programLeft()
{
    state.programLeft = true;
}

bool wasProgramLeft()
{
    return state.programLeft;
}

bool reportLostOutputs()
{
    if (!state.channels)
        return false;
    flushGatheredOutputs();
    const bool traceLost = state.channels->trace.reportFailure(state.channels->error);
    const bool eventsLost = state.channels->events.reportFailure(state.channels->error);
    return traceLost || eventsLost || state.faulted;
}

} // namespace hosted
