/* SPDX-License-Identifier: MIT */
/* Workbench's drawer windows, found by the drawer's name without regard to case, as the platform's file
 * names match: a table of window numbers, each window's name read from the path of its first icon, so
 * that a description with a drawer for every icon costs a few words a drawer. */
#ifndef MIVORA_HOSTED_DRAWER_WINDOWS_H
#define MIVORA_HOSTED_DRAWER_WINDOWS_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace hosted
{

class DrawerWindows
{
  public:
    /* The window `name` (its first `length` characters) names, or -1. */
    long find(const char *name, size_t length) const;
    /* A window for a drawer named by `name`, which must stay where it is while the table is used. */
    void add(long window, const char *name, size_t length);
    void clear();

  private:
    struct Entry
    {
        const char *name;
        uint32_t length;
        uint32_t window;
    };
    static size_t hash(const char *name, size_t length);
    void grow();
    std::vector<Entry> slots_; /* open addressing; a free slot has no name */
    size_t used_ = 0;
};

} // namespace hosted

#endif
