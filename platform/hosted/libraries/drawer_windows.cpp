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
        const uint32_t window = slots_[at];
        if (!window)
            return -1;
        size_t known;
        const char *drawer = nameOf_(context_, window, known);
        if (known == length && sameName(drawer, name, length))
            return window;
    }
}

void DrawerWindows::add(uint32_t window)
{
    if (2 * (used_ + 1) > slots_.size())
        grow();
    size_t length;
    const char *name = nameOf_(context_, window, length);
    const size_t mask = slots_.size() - 1;
    size_t at = hash(name, length) & mask;
    while (slots_[at])
        at = (at + 1) & mask;
    slots_[at] = window;
    ++used_;
}

void DrawerWindows::grow()
{
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), 0);
    const size_t mask = slots_.size() - 1;
    for (const uint32_t window : old)
    {
        if (!window)
            continue;
        size_t length;
        const char *name = nameOf_(context_, window, length);
        size_t at = hash(name, length) & mask;
        while (slots_[at])
            at = (at + 1) & mask;
        slots_[at] = window;
    }
}

void DrawerWindows::clear()
{
    std::vector<uint32_t>().swap(slots_);
    used_ = 0;
}

} // namespace hosted
