/* SPDX-License-Identifier: MIT */
#include "entries.h"

#include <stddef.h>

namespace hosted
{

namespace
{

struct EntryInfo
{
    const char *name;
    bool canFail;
};

const EntryInfo entries[] = {
#define CALL(library, name, can_fail, ...) {#name, can_fail},
#include "calls.def"
#undef CALL
};

/* The enumeration's names, which the configuration writes out of the table, are the table's, in its
 * order: a row the configuration did not read stops the compile here. */
constexpr Entry tableOrder[] = {
#define CALL(library, name, ...) Entry::name,
#include "calls.def"
#undef CALL
};
constexpr bool enumerationFollowsTheTable()
{
    for (size_t i = 0; i < sizeof tableOrder / sizeof *tableOrder; ++i)
        if ((size_t)tableOrder[i] != i)
            return false;
    return sizeof tableOrder / sizeof *tableOrder == (size_t)Entry::Count;
}
static_assert(enumerationFollowsTheTable(), "mivora_entry_names.h holds the table's names, in its order");

} // namespace

const char *entryName(Entry entry)
{
    return entries[(int)entry].name;
}

bool entryCanFail(Entry entry)
{
    return entries[(int)entry].canFail;
}

bool entryByName(const std::string &name, Entry &entry)
{
    for (int i = 0; i < (int)Entry::Count; ++i)
        if (name == entries[i].name)
        {
            entry = (Entry)i;
            return true;
        }
    return false;
}

} // namespace hosted
