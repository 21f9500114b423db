/* SPDX-License-Identifier: MIT */
/* Workbench's selection changes: the walk over one window's icons, a hook called for each with its
 * message, and the answers applied. */
#include "workbench.h"

#include "dos.h"
#include "workbench_state.h"
#include "machine/format.h"
#include "machine/names.h"
#include "machine/report.h"
#include "machine/trace.h"

#include <dos/dos.h>
#include <string.h>

namespace hosted
{

namespace
{

/* The process's current directory, which an empty drawer name stands for. */
const char *const currentDirectory = "SYS:";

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

    WorkbenchState &wb = workbenchState();
    const bool traced = tracing();
    WORD slot = 0;
    const DrawerWindow &drawer = wb.windows[(size_t)window];
    struct Window *drawerWindow = wb.record((size_t)window), *rootWindow = wb.record(0);
    /* Named when first handed out. */
    nameObject(rootWindow, "window");
    nameObject(drawerWindow, "window");
    /* The program's code runs within this call from here to the loop's end: should it jump out of its
     * hook, the trace ends the call where it is found back. */
    enterCallback((uintptr_t)__builtin_frame_address(0), traced ? call.text() : std::string());
    for (uint32_t at = drawer.start; at < drawer.start + drawer.count; ++at)
    {
        Icon &icon = wb.icons[wb.byWindow[at]];
        /* In Workbench's memory, as the platform's own is: a hook that writes past it writes there, not
         * into the frames of the calls it is made within. */
        struct IconSelectMsg &message = *wb.message();
        memset(&message, 0, sizeof message);
        message.ism_Length = sizeof message;
        message.ism_Drawer = (BPTR)window; /* a token for the drawer's lock; the root window has none */
        message.ism_Name = fullPath ? wb.fullName(icon) : wb.baseName(icon);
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
    leaveCallback();
    return TRUE;
}

} // namespace hosted
