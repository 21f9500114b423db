/* SPDX-License-Identifier: MIT */
#include "entries.h"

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
