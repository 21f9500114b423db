#include "trace.h"

#include <string.h>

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
    bool faulted = false;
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

bool journaling()
{
    return state.channels && state.channels->events.enabled();
}

void journal(const std::string &line)
{
    if (journaling())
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

void machineFault(const std::string &line)
{
    state.faulted = true;
    errorLine("Mivora: " + line);
}

bool reportLostOutputs()
{
    if (!state.channels)
        return false;
    const bool traceLost = state.channels->trace.reportFailure(state.channels->error);
    const bool eventsLost = state.channels->events.reportFailure(state.channels->error);
    return traceLost || eventsLost || state.faulted;
}

std::string Argument::shown() const
{
    switch (kind_)
    {
    case Kind::Text:
        return quoted((const char *)pointer_);
    case Kind::Number:
        return decimal(number_);
    case Kind::Object:
        return nameOf(pointer_);
    case Kind::Word:
        return (const char *)pointer_;
    case Kind::Tags:
        return tagList((const struct TagItem *)pointer_, names_, count_);
    case Kind::Flags:
        return memoryFlags((ULONG)number_);
    case Kind::Written:
        break;
    }
    return written_;
}

CallRecord::CallRecord(const Call &call) : entry_(call.entry_)
{
    if (call.written_)
    {
        written_ = call.text_;
        return;
    }
    for (size_t i = 0; i < call.argumentCount_; ++i)
    {
        const Argument &argument = call.arguments_[i];
        Kept &kept = arguments_[i];
        kept = {argument.kind_, argument.pointer_, argument.number_, argument.names_, argument.count_, 0, 0};
        switch (argument.kind_)
        {
        case Argument::Kind::Object:
            kept.number = (long long)nameNow(argument.pointer_).index;
            break;
        case Argument::Kind::Text:
            /* As much as a line shows of it (quoted() stops at 200 characters). */
            if (argument.pointer_)
            {
                kept.offset = bytes_.size();
                kept.length = strnlen((const char *)argument.pointer_, 256);
                bytes_.append((const char *)argument.pointer_, kept.length);
            }
            break;
        case Argument::Kind::Tags:
        {
            /* As many tags as are shown, an object value by the name it has now. */
            kept.offset = bytes_.size();
            const auto *tag = (const struct TagItem *)argument.pointer_;
            for (size_t n = 0; tag && n < shownTags; ++n, ++tag)
            {
                KeptTag keptTag = {*tag, (size_t)-1};
                if (tag->ti_Tag != TAG_END &&
                    shownAs(tag->ti_Tag, argument.names_, argument.count_) == Shown::Object)
                    keptTag.nameIndex = nameNow((const void *)(uintptr_t)tag->ti_Data).index;
                bytes_.append((const char *)&keptTag, sizeof keptTag);
                if (tag->ti_Tag == TAG_END)
                    break;
            }
            kept.length = bytes_.size() - kept.offset;
            break;
        }
        case Argument::Kind::Written:
            kept.offset = bytes_.size();
            kept.length = argument.written_.size();
            bytes_ += argument.written_;
            break;
        default:
            break;
        }
    }
    argumentCount_ = call.argumentCount_;
}

std::string CallRecord::shown(const Kept &argument) const
{
    switch (argument.kind)
    {
    case Argument::Kind::Object:
        return hosted::shown(NameNow{argument.pointer, (size_t)argument.number});
    case Argument::Kind::Text:
        return argument.pointer ? quoted(bytes_.substr(argument.offset, argument.length).c_str()) : "NULL";
    case Argument::Kind::Tags:
    {
        if (!argument.pointer)
            return "NULL";
        std::vector<struct TagItem> items;
        std::vector<std::string> objectNames;
        for (size_t at = argument.offset; at < argument.offset + argument.length; at += sizeof(KeptTag))
        {
            KeptTag tag;
            memcpy(&tag, bytes_.data() + at, sizeof tag);
            items.push_back(tag.item);
            objectNames.push_back(
                hosted::shown(NameNow{(const void *)(uintptr_t)tag.item.ti_Data, tag.nameIndex}));
        }
        return tagList(items.data(), argument.names, argument.count, objectNames.data());
    }
    case Argument::Kind::Written:
        return bytes_.substr(argument.offset, argument.length);
    default:
    {
        const Argument value(argument.kind, argument.pointer, argument.number, argument.names,
                             argument.count);
        return value.shown();
    }
    }
}

std::string CallRecord::text() const
{
    if (!written_.empty())
        return written_;
    std::string text = entryName(entry_);
    text += "(";
    for (size_t i = 0; i < argumentCount_; ++i)
        text += (i ? ", " : "") + shown(arguments_[i]);
    return text + ")";
}

Call::Call(Entry entry, std::initializer_list<Argument> arguments) : entry_(entry)
{
    for (const Argument &argument : arguments)
        if (argumentCount_ < maxArguments)
            arguments_[argumentCount_++] = argument;
    if (!state.channels)
        return;
    counted_ = true;
    const unsigned count = state.armed ? ++state.callCounts[(int)entry] : 0;
    if (state.armed)
        for (const FaultSpec &fault : state.faults)
            if (fault.entry == entry && fault.nth == count)
                injected_ = true;
    ++state.depth;
    /* Written as the call begins, for what the arguments show may change as it runs. */
    if (tracing())
        text();
}

const std::string &Call::text()
{
    if (!written_)
    {
        text_ = entryName(entry_);
        text_ += "(";
        for (size_t i = 0; i < argumentCount_; ++i)
            text_ += (i ? ", " : "") + arguments_[i].shown();
        text_ += ")";
        written_ = true;
    }
    return text_;
}

Call::~Call()
{
    if (!finished_)
        finish(Argument(std::string()));
}

void Call::finish(const Argument &result)
{
    if (finished_ || !counted_ || !state.channels)
        return;
    finished_ = true;
    --state.depth;
    if (!tracing())
        return;
    std::string line(2 * state.depth, ' ');
    line += text();
    const std::string shown = result.shown();
    if (!shown.empty())
        line += " -> " + shown;
    if (injected_)
        line += " [fault injected]";
    if (state.depth > 0)
    {
        /* Written after the call it was made within. */
        state.nestedLines.push_back(line);
        return;
    }
    std::string all = line + "\n";
    for (const std::string &nested : state.nestedLines)
        all += nested + "\n";
    state.channels->trace.write(all);
    state.nestedLines.clear();
}

} // namespace hosted
