/* SPDX-License-Identifier: MIT */
#include "workbench.h"

#include "machine/service.h"

#include "dos.h"
#include "workbench_state.h"
#include "machine/ledger.h"
#include "machine/memory.h"
#include "machine/report.h"

#include <dos/dos.h>
#include <exec/lists.h>
#include <workbench/workbench.h>

#include <map>
#include <string.h>

namespace hosted
{

namespace
{

class Workbench : public Service, public WorkbenchState
{
  public:
    bool boot(Description &description, const Channels &, std::string &) override;
    /* The icons still selected. */
    void shutdown() override
    {
        for (size_t i = 0; i < icons.size(); ++i)
            if (icons[i].selected && tracing())
                traceState("selected " + escaped(path(i)));
        clear();
    }
    void clear()
    {
        std::vector<DrawerWindow>().swap(windows);
        std::vector<Icon>().swap(icons);
        std::vector<uint32_t>().swap(byWindow);
        windowByDrawer.clear();
        lists.clear();
        std::vector<uint32_t>().swap(firstIcon);
        names = nullptr;
        namesLength = 0;
        records = nullptr;
    }
} workbench;

const RoomRegistration registration(Rank::Workbench, workbench);

/* Where an icon's own name starts in its path: after the last '/' or ':', unless that ends it. */
size_t baseNameStart(const char *path, size_t length)
{
    for (size_t at = length; at-- > 0;)
        if (path[at] == '/' || path[at] == ':')
            return at + 1 == length ? 0 : at + 1;
    return 0;
}

char *copyString(const std::string &text)
{
    char *copy = (char *)allocateMemory(text.size() + 1, true);
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

/* How much of a path names its drawer: none for a volume or a bare name. */
size_t drawerLength(const char *path, size_t length)
{
    const size_t cut = (size_t)(pathPart(path) - path);
    return cut == length ? 0 : cut;
}

/* The list could not be made whole: nothing is handed out, the platform's way. */
BOOL outOfMemory(std::vector<void *> &blocks)
{
    for (void *block : blocks)
        releaseMemory(block);
    setIoErr(ERROR_NO_FREE_STORE);
    return FALSE;
}

} // namespace

WorkbenchState &workbenchState()
{
    return workbench;
}

long findWindow(const char *drawer)
{
    return workbench.windowByDrawer.find(drawer, strlen(drawer));
}

std::string drawerOf(const std::string &path)
{
    return path.substr(0, drawerLength(path.c_str(), path.size()));
}

/* A window's drawer name, for the table of windows by drawer: the drawer part of its first icon's path. */
const char *drawerNameOf(const void *, uint32_t window, size_t &length)
{
    const size_t icon = workbench.firstIcon[window];
    const char *path = workbench.names + workbench.icons[icon].fullName;
    length = drawerLength(path, workbench.pathLength(icon));
    return path;
}

/* A drawer window is open when it holds an icon. */
bool Workbench::boot(Description &description, const Channels &, std::string &)
{
    clear();
    noListAtAll = description.seams.noSelectedIconList;
    IconList &paths = description.icons;
    const size_t count = paths.size();
    /* The paths, first, into Workbench's block: the description's text goes as it is copied. */
    icons.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t length = paths.pathLength(i);
        icons.push_back({0, (uint32_t)namesLength,
                         (uint32_t)(namesLength + baseNameStart(paths.path(i), length)), WBPROJECT,
                         paths.selected(i)});
        namesLength += length + 1;
    }
    names = namesLength ? (char *)allocateMemory(namesLength, true) : nullptr;
    if (namesLength && !names)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        memcpy(names + icons[i].fullName, paths.path(i), paths.pathLength(i) + 1);
        paths.releaseBefore(i);
    }
    paths.releaseBefore(count);
    /* The windows: each icon's, and how many icons each holds. */
    windowByDrawer.use(drawerNameOf, nullptr);
    std::vector<uint32_t> held(1, 0);
    firstIcon.assign(1, 0);
    for (size_t i = 0; i < count; ++i)
    {
        const char *full = names + icons[i].fullName;
        const size_t length = pathLength(i), drawer = drawerLength(full, length);
        long window = drawer ? windowByDrawer.find(full, drawer) : 0;
        if (window < 0)
        {
            window = (long)held.size();
            held.push_back(0);
            firstIcon.push_back((uint32_t)i);
            windowByDrawer.add((uint32_t)window);
        }
        ++held[(size_t)window];
        icons[i].window = (uint32_t)window;
        icons[i].type = !drawer && full[length - 1] == ':' ? WBDISK : WBPROJECT;
    }
    static_assert(windowRecordSize % alignof(struct IconSelectMsg) == 0, "the message follows the records");
    records =
        (unsigned char *)allocateMemory(held.size() * windowRecordSize + sizeof(struct IconSelectMsg), true);
    if (!records)
        return false;
    /* Each window's icons, in description order, one after the other. */
    windows.resize(held.size());
    for (size_t window = 0, start = 0; window < held.size(); start += held[window], ++window)
        windows[window] = {(uint32_t)start, 0};
    byWindow.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        DrawerWindow &window = windows[icons[i].window];
        byWindow[window.start + window.count++] = (uint32_t)i;
    }
    return true;
}

std::vector<std::string> selectedIcons()
{
    std::vector<std::string> selected;
    for (size_t i = 0; i < workbench.icons.size(); ++i)
        if (workbench.icons[i].selected)
            selected.push_back(workbench.path(i));
    return selected;
}

/* WorkbenchControl(NULL, tags): WBCTRLA_GetSelectedIconList stores a List with one Node per selected
 * icon (ln_Name its full path name), Workbench's until WBCTRLA_FreeSelectedIconList hands it back. */
BOOL workbenchControl(CONST_STRPTR name, const struct TagItem *tags, Call &call)
{
    if (call.injected())
    {
        setIoErr(ERROR_NO_FREE_STORE);
        return FALSE;
    }
    if (name && findWindow(name) < 0)
    {
        setIoErr(ERROR_OBJECT_NOT_FOUND);
        return FALSE;
    }
    for (int i = 0; tags && i < 64 && tags[i].ti_Tag != TAG_END; ++i)
    {
        if (tags[i].ti_Tag == WBCTRLA_GetSelectedIconList)
        {
            auto **variable = (struct List **)(uintptr_t)tags[i].ti_Data;
            if (!variable)
                continue;
            if (workbench.noListAtAll)
            {
                *variable = nullptr;
                continue;
            }
            std::vector<void *> blocks;
            auto *list = (struct List *)allocateMemory(sizeof(struct List), true);
            if (!list)
                return outOfMemory(blocks);
            blocks.push_back(list);
            list->lh_Head = (struct Node *)&list->lh_Tail;
            list->lh_TailPred = (struct Node *)&list->lh_Head;
            for (size_t icon = 0; icon < workbench.icons.size(); ++icon)
            {
                if (!workbench.icons[icon].selected)
                    continue;
                auto *node = (struct Node *)allocateMemory(sizeof(struct Node), true);
                if (node)
                    blocks.push_back(node);
                char *name = node ? copyString(workbench.path(icon)) : nullptr;
                if (!name)
                    return outOfMemory(blocks);
                blocks.push_back(name);
                node->ln_Name = name;
                node->ln_Succ = (struct Node *)&list->lh_Tail;
                node->ln_Pred = list->lh_TailPred;
                list->lh_TailPred->ln_Succ = node;
                list->lh_TailPred = node;
            }
            freshName(list, "iconlist");
            workbench.lists[list] = blocks;
            hold("iconlist", list, call);
            *variable = list;
        }
        else if (tags[i].ti_Tag == WBCTRLA_FreeSelectedIconList)
        {
            auto *list = (struct List *)(uintptr_t)tags[i].ti_Data;
            auto found = workbench.lists.find(list);
            if (!list)
                continue;
            if (found == workbench.lists.end() || !release("iconlist", list))
            {
                misuse("WorkbenchControl: " + nameOf(list) + " is not a list that Workbench handed out");
                continue;
            }
            for (void *block : found->second)
                releaseMemory(block);
            workbench.lists.erase(found);
        }
        /* WBCTRLA_AllowLoneIcons and the tags the model does not know change nothing here. */
    }
    return TRUE;
}

std::string booleanShown(BOOL result)
{
    return result ? "TRUE" : "FALSE";
}

} // namespace hosted
