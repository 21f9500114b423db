/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: workbench.library's main interface, as far as it is served here. */
#ifndef INTERFACES_WB_H
#define INTERFACES_WB_H

#include <exec/types.h>
#include <exec/interfaces.h>
#include <interfaces/linearvarargs.h>
#include <utility/tagitem.h>

struct Hook;

struct WorkbenchIFace : Interface
{
    BOOL WorkbenchControlA(CONST_STRPTR name, const struct TagItem *tags);
    template <typename... Tags> BOOL WorkbenchControl(CONST_STRPTR name, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return WorkbenchControlA(name, list.items);
    }
    BOOL ChangeWorkbenchSelectionA(CONST_STRPTR name, struct Hook *hook, const struct TagItem *tags);
    template <typename... Tags>
    BOOL ChangeWorkbenchSelection(CONST_STRPTR name, struct Hook *hook, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return ChangeWorkbenchSelectionA(name, hook, list.items);
    }
};

#endif
