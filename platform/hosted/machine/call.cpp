/* SPDX-License-Identifier: MIT */
#include "call.h"

#include "faults.h"

#include <new>
#include <string.h>

namespace hosted
{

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
            new (&arguments_[argumentCount_++]) Argument(argument);
    if (!traceAttached())
        return;
    counted_ = true;
    injected_ = faultFor(entry);
    enterCall();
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
    while (argumentCount_ > 0)
        arguments_[--argumentCount_].~Argument();
}

void Call::finish(const Argument &result)
{
    if (finished_ || !counted_ || !traceAttached())
        return;
    finished_ = true;
    if (!tracing())
    {
        leaveCall(std::string());
        return;
    }
    std::string line = text();
    const std::string shown = result.shown();
    if (!shown.empty())
        line += " -> " + shown;
    if (injected_)
        line += " [fault injected]";
    leaveCall(line);
}

} // namespace hosted
