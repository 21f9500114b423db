/* SPDX-License-Identifier: MIT */
/* The platform calls that the hosted machine serves, by the names the platform gives them (the list is
 * calls.def). The trace takes its names from here, and `fail=NAME` its choices. */
#ifndef MIVORA_HOSTED_ENTRIES_H
#define MIVORA_HOSTED_ENTRIES_H

#include <string>

namespace hosted
{

enum class Entry
{
#define CALL(library, name, ...) name,
#include "calls.def"
#undef CALL
    Count
};

const char *entryName(Entry entry);
/* Whether the platform's call can fail, and so whether `fail=` may name it. */
bool entryCanFail(Entry entry);
bool entryByName(const std::string &name, Entry &entry);

} // namespace hosted

#endif
