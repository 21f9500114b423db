/* SPDX-License-Identifier: MIT */
#include "workbench.h"

#include "machine/service.h"

#include "dos.h"
#include "machine/ledger.h"
#include "machine/memory.h"
#include "machine/report.h"

#include <dos/dos.h>
#include <exec/lists.h>
#include <workbench/workbench.h>

#include <map>
#include <string.h>
#include <unordered_map>

namespace hosted
{

namespace
{

struct Icon
{
    std::string path; /* the full path name */
    bool selected;
    size_t window; /* 0: the root window */
    /* Workbench's own copies of the names a hook is shown, in machine memory. */
    char *fullName;
    char *baseName;
    UWORD type;
};

struct DrawerWindow
{
    std::string drawer; /* empty for the root window */
    struct Window *record;
    std::vector<size_t> icons; /* in description order */
};

class Workbench : public Service
{
  public:
    bool boot(const Description &description, const Channels &, std::string &) override;
    /* The icons still selected. */
    void shutdown() override
    {
        for (const Icon &icon : icons)
            if (icon.selected && tracing())
                traceState("selected " + escaped(icon.path));
        clear();
    }
    void clear()
    {
        windows.clear();
        icons.clear();
        windowByDrawer.clear();
        lists.clear();
    }
    long addWindow(const std::string &drawer);

    std::vector<DrawerWindow> windows;
    std::vector<Icon> icons;                                  /* in description order */
    std::unordered_map<std::string, size_t> windowByDrawer;   /* drawer, in lower case */
    std::map<const struct List *, std::vector<void *>> lists; /* handed out, with their memory */
    bool noListAtAll = false; /* a test seam: no list handed out at all, instead of an empty one */
} workbench;

const RoomRegistration registration(Rank::Workbench, workbench);

/* The process's current directory, which an empty drawer name stands for. */
const char *const currentDirectory = "SYS:";

std::string baseName(const std::string &path)
{
    const size_t cut = path.find_last_of("/:");
    if (cut == std::string::npos || cut + 1 == path.size())
        return path;
    return path.substr(cut + 1);
}

char *copyString(const std::string &text)
{
    char *copy = (char *)allocateMemory(text.size() + 1, true);
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

/* Drawer names match without regard to case, as the platform's file names do. */
std::string drawerKey(const std::string &drawer)
{
    std::string key = drawer;
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return key;
}

long findWindow(const std::string &drawer)
{
    auto found = workbench.windowByDrawer.find(drawerKey(drawer));
    return found == workbench.windowByDrawer.end() ? -1 : (long)found->second;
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
    const char *start = path.c_str();
    const size_t cut = (size_t)(pathPart(start) - start);
    if (cut == 0 || cut == path.size())
        return "";
    return path.substr(0, cut);
}

long Workbench::addWindow(const std::string &drawer)
{
    auto *record = (struct Window *)allocateMemory(64, true);
    if (!record)
        return -1;
    nameObject(record, "window");
    windows.push_back({drawer, record, {}});
    if (!drawer.empty())
        windowByDrawer[drawerKey(drawer)] = windows.size() - 1;
    return (long)windows.size() - 1;
}

/* A drawer window is open when it holds an icon. */
bool Workbench::boot(const Description &description, const Channels &, std::string &)
{
    clear();
    noListAtAll = description.seams.noSelectedIconList;
    if (addWindow("") < 0)
        return false;
    icons.reserve(description.icons.size());
    for (const IconSpec &icon : description.icons)
    {
        const std::string drawer = drawerOf(icon.path);
        long window = drawer.empty() ? 0 : findWindow(drawer);
        if (window < 0)
            window = addWindow(drawer);
        char *fullName = copyString(icon.path), *shortName = copyString(baseName(icon.path));
        if (window < 0 || !fullName || !shortName)
            return false;
        const UWORD type = drawer.empty() && icon.path.back() == ':' ? WBDISK : WBPROJECT;
        windows[(size_t)window].icons.push_back(icons.size());
        icons.push_back({icon.path, icon.selected, (size_t)window, fullName, shortName, type});
    }
    return true;
}

std::vector<std::string> selectedIcons()
{
    std::vector<std::string> selected;
    for (const Icon &icon : workbench.icons)
        if (icon.selected)
            selected.push_back(icon.path);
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
            for (const Icon &icon : workbench.icons)
            {
                if (!icon.selected)
                    continue;
                auto *node = (struct Node *)allocateMemory(sizeof(struct Node), true);
                if (node)
                    blocks.push_back(node);
                char *name = node ? copyString(icon.path) : nullptr;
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
        window = findWindow(*name ? name : currentDirectory);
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
    for (size_t index : workbench.windows[(size_t)window].icons)
    {
        Icon &icon = workbench.icons[index];
        struct IconSelectMsg message;
        memset(&message, 0, sizeof message);
        message.ism_Length = sizeof message;
        message.ism_Drawer = (BPTR)window; /* a token for the drawer's lock; the root window has none */
        message.ism_Name = fullPath ? icon.fullName : icon.baseName;
        message.ism_Type = icon.type;
        message.ism_Selected = icon.selected ? TRUE : FALSE;
        message.ism_Tags = (struct TagItem *)tags;
        message.ism_DrawerWindow = workbench.windows[(size_t)window].record;
        message.ism_ParentWindow = workbench.windows[0].record;
        message.ism_Left = (WORD)(16 + 80 * (slot % 8));
        message.ism_Top = (WORD)(16 + 64 * (slot / 8));
        message.ism_Width = 64;
        message.ism_Height = 48;
        ++slot;
        /* The entry is declared without parameters; the platform calls it as (hook, object, message). */
        const auto entry = (ULONG(*)(struct Hook *, APTR, APTR))(void (*)(void))hook->h_Entry;
        const ULONG answer = entry(hook, nullptr, &message);
        if (traced)
            traceCallback("h_Entry(" + nameOf(hook) + ", NULL, " + quoted(message.ism_Name) +
                          (icon.selected ? " selected" : " not selected") + ") -> " + decimal(answer) + " (" +
                          answerName(answer) + ")");
        if (answer == ISMACTION_Unselect)
            icon.selected = false;
        else if (answer == ISMACTION_Select)
            icon.selected = true;
        else if (answer == ISMACTION_Stop)
            break;
    }
    return TRUE;
}

} // namespace hosted
