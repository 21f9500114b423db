/* SPDX-License-Identifier: MIT */
#include "workbench.h"

#include "machine/service.h"

#include "dos.h"
#include "drawer_windows.h"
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

class Workbench : public Service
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
} workbench;

const RoomRegistration registration(Rank::Workbench, workbench);

/* The process's current directory, which an empty drawer name stands for. */
const char *const currentDirectory = "SYS:";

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

long findWindow(const char *drawer)
{
    return workbench.windowByDrawer.find(drawer, strlen(drawer));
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

const char *answerName(ULONG answer)
{
    switch (answer)
    {
    case ISMACTION_Unselect:
        return "unselect";
    case ISMACTION_Select:
        return "select";
    case ISMACTION_Ignore:
        return "leave";
    case ISMACTION_Stop:
        return "leave, stop";
    default:
        return "unknown, left as it is";
    }
}

} // namespace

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

/* ChangeWorkbenchSelection(drawer, hook, tags): calls the hook for each icon of that drawer's window (the
 * root window for none, the current directory for an empty name) and applies its answer: 0 unselect,
 * 1 select, 2 leave, 3 leave and stop. False, with IoErr, when the window is not open. */
BOOL changeWorkbenchSelection(CONST_STRPTR name, struct Hook *hook, const struct TagItem *tags, Call &call)
{
    if (call.injected())
    {
        setIoErr(ERROR_OBJECT_IN_USE);
        return FALSE;
    }
    if (!hook || !hook->h_Entry)
    {
        misuse("ChangeWorkbenchSelection: no hook to call");
        return FALSE;
    }
    long window = 0;
    if (name)
        window = findWindow(*name ? (const char *)name : currentDirectory);
    if (window < 0)
    {
        setIoErr(ERROR_OBJECT_NOT_FOUND);
        return FALSE;
    }
    bool fullPath = false;
    for (int i = 0; tags && i < 64 && tags[i].ti_Tag != TAG_END; ++i)
        if (tags[i].ti_Tag == WBSELA_GetFullName)
            fullPath = tags[i].ti_Data != 0;

    const bool traced = tracing();
    WORD slot = 0;
    const DrawerWindow &drawer = workbench.windows[(size_t)window];
    struct Window *drawerWindow = workbench.record((size_t)window), *rootWindow = workbench.record(0);
    /* Named when first handed out. */
    nameObject(rootWindow, "window");
    nameObject(drawerWindow, "window");
    for (uint32_t at = drawer.start; at < drawer.start + drawer.count; ++at)
    {
        Icon &icon = workbench.icons[workbench.byWindow[at]];
        /* In Workbench's memory, as the platform's own is: a hook that writes past it writes there, not
         * into the frames of the calls it is made within. */
        struct IconSelectMsg &message = *workbench.message();
        memset(&message, 0, sizeof message);
        message.ism_Length = sizeof message;
        message.ism_Drawer = (BPTR)window; /* a token for the drawer's lock; the root window has none */
        message.ism_Name = fullPath ? workbench.fullName(icon) : workbench.baseName(icon);
        message.ism_Type = icon.type;
        message.ism_Selected = icon.selected ? TRUE : FALSE;
        message.ism_Tags = (struct TagItem *)tags;
        message.ism_DrawerWindow = drawerWindow;
        message.ism_ParentWindow = rootWindow;
        message.ism_Left = (WORD)(16 + 80 * (slot % 8));
        message.ism_Top = (WORD)(16 + 64 * (slot / 8));
        message.ism_Width = 64;
        message.ism_Height = 48;
        ++slot;
        /* The entry is declared without parameters; the platform calls it as (hook, object, message). */
        const auto entry = (ULONG(*)(struct Hook *, APTR, APTR))(void (*)(void))hook->h_Entry;
        const ULONG answer = entry(hook, nullptr, &message);
        if (traced)
        {
            std::string &line = beginCallbackLine();
            line += "h_Entry(";
            line += nameOf(hook);
            line += ", NULL, ";
            appendQuoted(line, message.ism_Name);
            line += icon.selected ? " selected) -> " : " not selected) -> ";
            line += decimal(answer);
            line += " (";
            line += answerName(answer);
            line += ')';
            endCallbackLine();
        }
        if (answer == ISMACTION_Unselect)
            icon.selected = false;
        else if (answer == ISMACTION_Select)
            icon.selected = true;
        else if (answer == ISMACTION_Stop)
            break;
    }
    return TRUE;
}

std::string booleanShown(BOOL result)
{
    return result ? "TRUE" : "FALSE";
}

} // namespace hosted
