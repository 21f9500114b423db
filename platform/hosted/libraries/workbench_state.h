/* SPDX-License-Identifier: MIT */
/* Workbench's own state, which its two parts share: the icons and windows a description lays out, held
 * in Workbench's blocks of machine memory with the windows' records and a hook's message
 * (workbench.cpp), and the walk over a window's icons that calls a selection hook (workbench_selection.cpp).
 */
#ifndef MIVORA_HOSTED_WORKBENCH_STATE_H
#define MIVORA_HOSTED_WORKBENCH_STATE_H

#include "drawer_windows.h"

#include <exec/lists.h>
#include <workbench/workbench.h>

#include <map>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace hosted
{

/* An icon, small, as there may be a hundred thousand. Its path is held once, in Workbench's own block of
 * machine memory, where a hook is shown it: its full name, whose end is its own name; the description's
 * text of it is let go as it is copied. */
struct Icon
{
    uint32_t window;   /* 0: the root window */
    uint32_t fullName; /* offsets into the block of names */
    uint32_t baseName; /* within the full name */
    UWORD type;
    bool selected;
};

/* A window's icons: `count` of them from `start` in the order of icons by window. */
struct DrawerWindow
{
    uint32_t start;
    uint32_t count;
};

/* The platform's window records are larger; what a hook is given is the address of one. */
constexpr size_t windowRecordSize = 64;

struct WorkbenchState
{
    struct Window *record(size_t window) const
    {
        return (struct Window *)(records + window * windowRecordSize);
    }
    /* The message a selection hook is handed, after the windows' records in the same block. */
    struct IconSelectMsg *message() const
    {
        return (struct IconSelectMsg *)(records + windows.size() * windowRecordSize);
    }
    /* An icon's path, as Workbench holds it: up to the next icon's, less the ending zero. */
    size_t pathLength(size_t icon) const
    {
        return (icon + 1 < icons.size() ? icons[icon + 1].fullName : namesLength) - icons[icon].fullName - 1;
    }
    std::string path(size_t icon) const
    {
        return std::string(names + icons[icon].fullName, pathLength(icon));
    }
    char *fullName(const Icon &icon) const { return names + icon.fullName; }
    char *baseName(const Icon &icon) const { return names + icon.baseName; }

    char *names = nullptr; /* every icon's path, one after another: machine memory, released
                              with the rest at shutdown */
    size_t namesLength = 0;
    std::vector<uint32_t> firstIcon; /* each window's first icon, whose path names its drawer */
    /* The windows' records and the hooks' message, one block of machine memory. */
    unsigned char *records = nullptr;
    std::vector<DrawerWindow> windows; /* 0: the root window */
    std::vector<Icon> icons;           /* in description order */
    std::vector<uint32_t> byWindow;    /* the icons by window, each window's in description order */
    DrawerWindows windowByDrawer;
    std::map<const struct List *, std::vector<void *>> lists; /* handed out, with their memory */
    bool noListAtAll = false; /* a test seam: no list handed out at all, instead of an empty one */
};

/* The one Workbench of the machine. */
WorkbenchState &workbenchState();
/* The window of the drawer of that name (any case), or -1. */
long findWindow(const char *drawer);

} // namespace hosted

#endif
