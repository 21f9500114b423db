/* SPDX-License-Identifier: MIT */
/* A platform call as the machine sees it: made by a binding, it asks the faults room whether it fails,
 * and writes its trace line, `Name(arguments) -> result`, when it returns. Its arguments are kept as
 * values and written out only when a line needs them (the trace, or the leak report of what the call
 * acquired). */
#ifndef MIVORA_HOSTED_CALL_H
#define MIVORA_HOSTED_CALL_H

#include "entries.h"
#include "format.h"
#include "names.h"
#include "trace.h"

#include <exec/types.h>

#include <initializer_list>
#include <string>

namespace hosted
{

/* One argument of a call as the trace shows it, kept as a value and written out only when a line
 * needs it (the trace, or the leak report of what the call acquired). */
class Argument
{
  public:
    enum class Kind
    {
        Text,    /* a string, quoted */
        Number,  /* decimal */
        Object,  /* by its name: port#1, or NULL, or ptr */
        Word,    /* as given: ASOT_PORT, array, NULL */
        Tags,    /* a tag list, the tags of `names` by name */
        Flags,   /* memory attributes */
        Written, /* already written out */
    };
    Argument(Kind kind, const void *pointer, long long number = 0, const TagName *names = nullptr,
             size_t count = 0)
        : kind_(kind), pointer_(pointer), number_(number), names_(names), count_(count)
    {
    }
    Argument(std::string written = std::string()) : kind_(Kind::Written), written_(std::move(written)) {}
    /* A word shown as it is. */
    Argument(const char *word) : kind_(Kind::Word), pointer_(word) {}
    std::string shown() const;

  private:
    friend class CallRecord;
    Kind kind_;
    const void *pointer_ = nullptr;
    long long number_ = 0;
    const TagName *names_ = nullptr;
    size_t count_ = 0;
    std::string written_;
};

inline Argument text(const char *value)
{
    return Argument(Argument::Kind::Text, value);
}
inline Argument number(long long value)
{
    return Argument(Argument::Kind::Number, nullptr, value);
}
inline Argument object(const void *value)
{
    return Argument(Argument::Kind::Object, value);
}
inline Argument word(const char *value)
{
    return Argument(Argument::Kind::Word, value);
}
inline Argument tags(const struct TagItem *value, const TagName *names = nullptr, size_t count = 0)
{
    return Argument(Argument::Kind::Tags, value, 0, names, count);
}
inline Argument flags(ULONG value)
{
    return Argument(Argument::Kind::Flags, nullptr, value);
}

/* One platform call: made by a binding, it decides whether the description fails it, and writes its
 * line, `Name(arguments) -> result`, when it returns. */
class Call
{
  public:
    Call(Entry entry, std::initializer_list<Argument> arguments);
    ~Call();
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    /* True when the description asks for this call to fail. */
    bool injected() const { return injected_; }
    /* The call as written. */
    const std::string &text();

    template <typename T> T *returns(T *result)
    {
        finish(result ? Argument(Argument::Kind::Object, result) : Argument(Argument::Kind::Word, "NULL"));
        return result;
    }
    LONG returns(LONG result)
    {
        finish(number(result));
        return result;
    }
    /* `shown` writes the result out, when the trace is kept. */
    template <typename T, typename Shown> T returns(T result, const Shown &shown)
    {
        finish(Argument(tracing() ? std::string(shown()) : std::string()));
        return result;
    }
    void returns() { finish(Argument(std::string())); }

  private:
    friend class CallRecord;
    void finish(const Argument &result);
    static constexpr size_t maxArguments = 6;
    Entry entry_;
    /* Only the arguments the call has are made (a call is made for every platform call). */
    union
    {
        Argument arguments_[maxArguments];
    };
    size_t argumentCount_ = 0;
    std::string text_;
    bool written_ = false;
    bool injected_ = false;
    bool counted_ = false;
    bool finished_ = false;
};

/* A call kept to be written out later, and only if it is (the leak report names the call that acquired
 * what leaked): its arguments as they stood when it was made, not yet formatted. What an argument
 * points to, which may be gone or changed by then, is taken now: an object's name, a text, a tag list. */
class CallRecord
{
  public:
    explicit CallRecord(const Call &call);
    std::string text() const;

  private:
    struct Kept
    {
        Argument::Kind kind;
        const void *pointer; /* for NULL against not NULL, and words */
        long long number;    /* a number, flags, or an object's name (its index) */
        const TagName *names;
        size_t count;
        size_t offset, length; /* in `bytes_`: a text, or a tag list's tags */
    };
    /* A kept tag: the tag, its value, and the name its value had, when it is an object. */
    struct KeptTag
    {
        struct TagItem item;
        size_t nameIndex;
    };
    std::string shown(const Kept &argument) const;

    Entry entry_;
    Kept arguments_[Call::maxArguments];
    size_t argumentCount_ = 0;
    std::string bytes_;
    std::string written_; /* the call as already written, when the trace wrote it */
};

} // namespace hosted

#endif
