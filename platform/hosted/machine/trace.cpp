/* SPDX-License-Identifier: MIT */
#include "trace.h"

namespace hosted
{

namespace
{

struct TraceState
{
    const Sink *trace = nullptr;
    unsigned depth = 0;
    /* The lines of what the outermost call's callbacks and nested calls did, written after its own,
     * and the outermost call's line: buffers kept from call to call, so that a call with many callbacks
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

void traceStateAfterCall(const std::string &line)
{
    if (!tracing())
        return;
    if (state.depth == 0)
        return traceState(line);
    state.nested += "# ";
    state.nested += line;
    state.nested += '\n';
}

std::string &beginCallbackLine()
{
    state.nested.append(2 * state.depth, ' ');
    return state.nested;
}

void endCallbackLine()
{
    state.nested += '\n';
}

namespace
{

void appendNested(const std::string &line)
{
    beginCallbackLine() += line;
    endCallbackLine();
}

} // namespace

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
    /* The call's line, then the lines made within it as they are, not copied once more (the sink
     * gathers small writes itself). */
    state.whole.assign(line);
    state.whole += '\n';
    state.trace->write(state.whole);
    if (!state.nested.empty())
        state.trace->write(state.nested);
    state.nested.clear();
    if (afterOutermostCall)
        afterOutermostCall();
}

} // namespace hosted
