/* SPDX-License-Identifier: MIT */
/* Workbench's drawer windows, found by the drawer's name without regard to case, as the platform's file
 * names match: a table of window numbers, each window's name read where its owner keeps it (Workbench:
 * the path of its first icon), so that a description with a drawer for every icon costs a few bytes a
 * drawer. */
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
    /* Where a window's drawer name is read: `length` characters at the address returned. */
    typedef const char *(*NameOf)(const void *context, uint32_t window, size_t &length);
    void use(NameOf nameOf, const void *context)
    {
        nameOf_ = nameOf;
        context_ = context;
    }
    /* The window `name` (its first `length` characters) names, or -1. */
    long find(const char *name, size_t length) const;
    /* A window (never 0, the root's, which has no drawer), found from now on by its name. */
    void add(uint32_t window);
    void clear();

  private:
    static size_t hash(const char *name, size_t length);
    void grow();
    /* Open addressing, at most half full; a slot holds its window's number, 0 when free: four bytes a
     * slot, so that a description with a drawer for every icon costs little more than its windows. */
    std::vector<uint32_t> slots_;
    size_t used_ = 0;
    NameOf nameOf_ = nullptr;
    const void *context_ = nullptr;
};

} // namespace hosted

#endif
