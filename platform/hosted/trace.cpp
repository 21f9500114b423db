#include "trace.h"

namespace hosted
{

namespace
{

struct TraceState
{
    const Channels *channels = nullptr;
    std::vector<FaultSpec> faults;
    bool armed = false;
    unsigned callCounts[(int)Entry::Count] = {};
    unsigned depth = 0;
    std::vector<std::string> nestedLines;
    unsigned misuses = 0;
} state;

} // namespace

void attachTrace(const Channels &channels, const std::vector<FaultSpec> &faults)
{
    state = TraceState();
    state.channels = &channels;
    state.faults = faults;
}

void detachTrace()
{
    state = TraceState();
}

bool tracing()
{
    return state.channels && state.channels->trace.enabled();
}

void armFaults(bool armed)
{
    state.armed = armed;
}

void traceState(const std::string &line)
{
    if (tracing())
        state.channels->trace.write("# " + line + "\n");
}

void journal(const std::string &line)
{
    if (state.channels && state.channels->events.enabled())
        state.channels->events.write(line + "\n");
}

void errorLine(const std::string &line)
{
    if (state.channels)
        state.channels->error.write(line + "\n");
}

void traceCallback(const std::string &line)
{
    if (tracing())
        state.nestedLines.push_back(std::string(2 * state.depth, ' ') + line);
}

void misuse(const std::string &what)
{
    ++state.misuses;
    errorLine("misuse: " + what);
    traceState("misuse: " + what);
}

unsigned misuses()
{
    return state.misuses;
}

bool reportLostOutputs()
{
    if (!state.channels)
        return false;
    const bool traceLost = state.channels->trace.reportFailure(state.channels->error);
    const bool eventsLost = state.channels->events.reportFailure(state.channels->error);
    return traceLost || eventsLost;
}

Call::Call(Entry entry, std::initializer_list<std::string> arguments)
{
    text_ = entryName(entry);
    text_ += "(";
    bool first = true;
    for (const std::string &argument : arguments)
    {
        text_ += (first ? "" : ", ") + argument;
        first = false;
    }
    text_ += ")";
    if (!state.channels)
        return;
    counted_ = true;
    const unsigned count = state.armed ? ++state.callCounts[(int)entry] : 0;
    if (state.armed)
        for (const FaultSpec &fault : state.faults)
            if (fault.entry == entry && fault.nth == count)
                injected_ = true;
    ++state.depth;
}

Call::~Call()
{
    if (!finished_)
        finish("");
}

void Call::finish(const std::string &result)
{
    if (finished_ || !counted_ || !state.channels)
        return;
    finished_ = true;
    std::string line(2 * (state.depth - 1), ' ');
    line += text_;
    if (!result.empty())
        line += " -> " + result;
    if (injected_)
        line += " [fault injected]";
    --state.depth;
    if (state.depth > 0)
    {
        /* Written after the call it was made within. */
        state.nestedLines.push_back(line);
        return;
    }
    if (tracing())
    {
        std::string all = line + "\n";
        for (const std::string &nested : state.nestedLines)
            all += nested + "\n";
        state.channels->trace.write(all);
    }
    state.nestedLines.clear();
}

} // namespace hosted
