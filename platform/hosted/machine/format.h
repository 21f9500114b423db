/* SPDX-License-Identifier: MIT */
/* How the machine's lines show values (quoted and escaped text, numbers, memory flags and tag lists),
 * and how a description's numbers are read. Included by whoever prints or reads them. */
#ifndef MIVORA_HOSTED_FORMAT_H
#define MIVORA_HOSTED_FORMAT_H

#include <exec/types.h>
#include <utility/tagitem.h>

#include <stddef.h>
#include <string>

namespace hosted
{

/* "text" with what is not printable escaped (\n, \xNN, \", \\), cut at `limit` characters with "...". */
std::string quoted(const char *text, size_t limit = 200);
/* The same, appended to `out`. */
void appendQuoted(std::string &out, const char *text, size_t limit = 200);
/* The same escapes without the quotes, nothing cut: for names in the machine's state lines. */
std::string escaped(const std::string &text);
std::string decimal(long long value);
std::string hex(unsigned long long value, int digits = 0);
std::string memoryFlags(ULONG flags);
/* A decimal number as every number of a description is read: one optional sign, decimal digits and
 * nothing else, from `minimum` to `maximum` however many digits it has (never wrapped). */
bool parseNumber(const std::string &text, long minimum, long maximum, long &value);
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
/* `AVT_Type, MEMF_SHARED, TAG_END`: the tags that `names` knows by name, the others in hex; at most 64
 * tags are shown. `objectNames`, when given, holds for each tag the name its object value is shown by
 * (taken when the list was kept), in place of the object's name now. */
constexpr size_t shownTags = 64;
std::string tagList(const struct TagItem *tags, const TagName *names = nullptr, size_t count = 0,
                    const std::string *objectNames = nullptr);
/* How a tag of `names` shows its value. */
Shown shownAs(Tag tag, const TagName *names, size_t count);

} // namespace hosted

#endif
