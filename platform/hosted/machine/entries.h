/* SPDX-License-Identifier: MIT */
/* The platform calls that the hosted machine serves, by the names the platform gives them (the list is
 * entry_points.h). The trace takes its names from here, and `fail=NAME` its choices. */
#ifndef MIVORA_HOSTED_ENTRIES_H
#define MIVORA_HOSTED_ENTRIES_H

#include <string>

namespace hosted
{

enum class Entry
{
#define ENTRY(name, library, can_fail) name,
#include "entry_points.h"
#undef ENTRY
    Count
};

const char *entryName(Entry entry);
/* Whether the platform's call can fail, and so whether `fail=` may name it. */
bool entryCanFail(Entry entry);
bool entryByName(const std::string &name, Entry &entry);

} // namespace hosted

#endif
