/* SPDX-License-Identifier: MIT */
/* The platform calls that the hosted machine serves, by the names the platform gives them (the list is
 * calls.def). The trace takes its names from here, and `fail=NAME` its choices. */
#ifndef MIVORA_HOSTED_ENTRIES_H
#define MIVORA_HOSTED_ENTRIES_H

#include <string>

namespace hosted
{

/* The entries' names come from the table alone (the configuration writes them out, in its order), so
 * that this header changes only when a name does. */
enum class Entry
{
#define MIVORA_ENTRY(name) name,
#include <mivora_entry_names.h>
#undef MIVORA_ENTRY
    Count
};

const char *entryName(Entry entry);
/* Whether the platform's call can fail, and so whether `fail=` may name it. */
bool entryCanFail(Entry entry);
bool entryByName(const std::string &name, Entry &entry);

} // namespace hosted

#endif
