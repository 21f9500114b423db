/* One platform call as the trace sees it: `Name(arguments) -> result`. A call made while another is
 * running (a hook called by Workbench) is written under it, indented. */
#ifndef MIVORA_HOSTED_TRACE_H
#define MIVORA_HOSTED_TRACE_H

#include "machine.h"

#include <initializer_list>
#include <string>

namespace hosted
{

/* "text" with what is not printable escaped (\n, \xNN, \", \\), cut at `limit` characters with "...". */
std::string quoted(const char *text, size_t limit = 200);
/* The same escapes without the quotes, nothing cut: for names in the machine's state lines. */
std::string escaped(const std::string &text);
std::string decimal(long long value);
std::string hex(unsigned long long value, int digits = 0);
std::string memoryFlags(ULONG flags);
/* How a tag's value is shown in a tag list. */
enum class Shown
{
    Number,
    Hex,
    Flags,
    Object,
    Boolean
};
struct TagName
{
    Tag tag;
    const char *name;
    Shown shown;
};
/* `AVT_Type, MEMF_SHARED, TAG_END`: the tags that `names` knows by name, the others in hex. */
std::string tagList(const struct TagItem *tags, const TagName *names = nullptr, size_t count = 0);

class Call
{
  public:
    Call(Entry entry, std::initializer_list<std::string> arguments);
    ~Call();
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    /* True when the description asks for this call to fail. */
    bool injected() const { return injected_; }
    /* The call as written, for the leak report. */
    const std::string &text() const { return text_; }

    template <typename T> T *returns(T *result)
    {
        finish(nameOf(result));
        return result;
    }
    template <typename T> T returns(T result, const std::string &shown)
    {
        finish(shown);
        return result;
    }
    LONG returns(LONG result)
    {
        finish(decimal(result));
        return result;
    }
    void returns() { finish(""); }

  private:
    void finish(const std::string &result);
    std::string text_;
    bool injected_ = false;
    bool finished_ = false;
};

} // namespace hosted

#endif
