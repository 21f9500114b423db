/* SPDX-License-Identifier: MIT */
#include "drawer_windows.h"

namespace hosted
{

namespace
{

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool sameName(const char *a, const char *b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

size_t DrawerWindows::hash(const char *name, size_t length)
{
    /* FNV-1a over the name in lower case. */
    uint64_t value = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
        value = (value ^ (unsigned char)lower(name[i])) * 1099511628211ull;
    return (size_t)value;
}

long DrawerWindows::find(const char *name, size_t length) const
{
    if (slots_.empty())
        return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash(name, length) & mask;; at = (at + 1) & mask)
    {
        const Entry &entry = slots_[at];
        if (!entry.name)
            return -1;
        if (entry.length == length && sameName(entry.name, name, length))
            return entry.window;
    }
}

void DrawerWindows::add(long window, const char *name, size_t length)
{
    /* At most half full, so that a search ends soon. */
    if (2 * (used_ + 1) > slots_.size())
        grow();
    const size_t mask = slots_.size() - 1;
    size_t at = hash(name, length) & mask;
    while (slots_[at].name)
        at = (at + 1) & mask;
    slots_[at] = {name, (uint32_t)length, (uint32_t)window};
    ++used_;
}

void DrawerWindows::grow()
{
    std::vector<Entry> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), Entry{nullptr, 0, 0});
    const size_t mask = slots_.size() - 1;
    for (const Entry &entry : old)
    {
        if (!entry.name)
            continue;
        size_t at = hash(entry.name, entry.length) & mask;
        while (slots_[at].name)
            at = (at + 1) & mask;
        slots_[at] = entry;
    }
}

void DrawerWindows::clear()
{
    std::vector<Entry>().swap(slots_);
    used_ = 0;
}

} // namespace hosted
