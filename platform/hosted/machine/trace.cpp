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
    /* The lines of what the outermost call's callbacks and nested calls did, written after its own,
     * and the outermost call's text: buffers kept from call to call, so that a call with many callbacks
     * costs about its bytes. */
    std::string nested;
    std::string whole;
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

namespace
{

void appendNested(const std::string &line)
{
    state.nested.append(2 * state.depth, ' ');
    state.nested += line;
    state.nested += '\n';
}

} // namespace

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
        appendNested(line);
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
    if (state.depth > 0)
    {
        /* Written after the call it was made within. */
        appendNested(line);
        return;
    }
    state.whole.assign(line);
    state.whole += '\n';
    if (state.nested.size() < 4096)
    {
        state.whole += state.nested;
        state.trace->write(state.whole);
    }
    else
    {
        /* Many lines: sent on as they are, after the call's own, not copied once more. */
        state.trace->write(state.whole);
        state.trace->write(state.nested);
    }
    state.nested.clear();
    if (afterOutermostCall)
        afterOutermostCall();
}

} // namespace hosted
