/* SPDX-License-Identifier: MIT */
#include "trace.h"

#include <vector>

namespace hosted
{

namespace
{

/* A hook of the program's the machine is calling: the depth of the call it is made within. */
struct Callback
{
    uintptr_t frame;
    unsigned depth;
    std::string line;
};

struct TraceState
{
    const Sink *trace = nullptr;
    unsigned depth = 0;
    std::vector<Callback> callbacks;
    /* Lines made within the outermost call left out, past nestedTraceLimit. */
    size_t leftOut = 0;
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

namespace
{

/* Where the lines past the limit go: made, then dropped. */
std::string overflow;
bool overflowing = false;

/* The text a line made within a call goes into. */
std::string &nestedLine()
{
    overflowing = state.nested.size() >= nestedTraceLimit;
    if (!overflowing)
        return state.nested;
    ++state.leftOut;
    overflow.clear();
    return overflow;
}

} // namespace

void traceStateAfterCall(const std::string &line)
{
    if (!tracing())
        return;
    if (state.depth == 0)
        return traceState(line);
    std::string &text = nestedLine();
    text += "# ";
    text += line;
    endCallbackLine();
}

std::string &beginCallbackLine()
{
    std::string &text = nestedLine();
    text.append(2 * state.depth, ' ');
    return text;
}

void endCallbackLine()
{
    if (overflowing)
        overflow.clear();
    else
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
uintptr_t (*programFrame)() = nullptr;

/* The program is back at `from`: each callback under way below it was left, with the call it was made
 * within, which ends here. */
void leaveCallbacksBelow(uintptr_t from)
{
    while (!state.callbacks.empty() && state.callbacks.back().frame < from)
    {
        const Callback left = std::move(state.callbacks.back());
        state.callbacks.pop_back();
        state.depth = left.depth;
        leaveCall(left.line + " [unfinished: the program jumped out of its hook]");
    }
}

} // namespace

void enterCall()
{
    if (!state.callbacks.empty() && programFrame)
        if (const uintptr_t from = programFrame())
            leaveCallbacksBelow(from);
    ++state.depth;
}

void enterCallback(uintptr_t frame, const std::string &line)
{
    state.callbacks.push_back(Callback{frame, state.depth, line});
}

void leaveCallback()
{
    if (!state.callbacks.empty())
        state.callbacks.pop_back();
}

void setProgramFrameFinder(uintptr_t (*finder)())
{
    programFrame = finder;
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
    if (state.leftOut)
    {
        state.trace->write("# trace: " + std::to_string(state.leftOut) +
                           (state.leftOut == 1 ? " line" : " lines") +
                           " made within the call above left out, past " +
                           std::to_string(nestedTraceLimit >> 20) + " MiB\n");
        state.leftOut = 0;
    }
    if (afterOutermostCall)
        afterOutermostCall();
}

} // namespace hosted
