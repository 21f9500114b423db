/* SPDX-License-Identifier: MIT */
#include "trace.h"

#include <vector>

namespace hosted
{

namespace
{

struct TraceState
{
    const Sink *trace = nullptr;
    unsigned depth = 0;
    std::vector<std::string> nestedLines;
} state;

} // namespace

void attachTrace(const Sink &trace)
{
    state = TraceState();
    state.trace = &trace;
}

void detachTrace()
{
    state = TraceState();
}

bool traceAttached()
{
    return state.trace != nullptr;
}

bool tracing()
{
    return state.trace && state.trace->enabled();
}

void traceState(const std::string &line)
{
    if (tracing())
        state.trace->write("# " + line + "\n");
}

void traceCallback(const std::string &line)
{
    if (tracing())
        state.nestedLines.push_back(std::string(2 * state.depth, ' ') + line);
}

namespace
{

void (*afterOutermostCall)() = nullptr;

} // namespace

void enterCall()
{
    ++state.depth;
}

unsigned callDepth()
{
    return state.depth;
}

void setAfterOutermostCall(void (*check)())
{
    afterOutermostCall = check;
}

void leaveCall(const std::string &line)
{
    --state.depth;
    if (!tracing())
    {
        if (state.depth == 0 && afterOutermostCall)
            afterOutermostCall();
        return;
    }
    const std::string indented = std::string(2 * state.depth, ' ') + line;
    if (state.depth > 0)
    {
        /* Written after the call it was made within. */
        state.nestedLines.push_back(indented);
        return;
    }
    std::string all = indented + "\n";
    for (const std::string &nested : state.nestedLines)
        all += nested + "\n";
    state.trace->write(all);
    state.nestedLines.clear();
    if (afterOutermostCall)
        afterOutermostCall();
}

} // namespace hosted
