/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: workbench.library's main interface, as far as the machine serves it (its table of calls). */
#ifndef INTERFACES_WB_H
#define INTERFACES_WB_H

#include <exec/types.h>
#include <exec/interfaces.h>
#include <interfaces/linearvarargs.h>
#include <utility/tagitem.h>

struct Hook;

struct WorkbenchIFace : Interface
{
    /* The methods the machine serves. */
#define MIVORA_INTERFACE_CALLS "../../../hosted/machine/calls/workbench.def"
#include <interfaces/methods.h>

    /* The variadic forms, whose tags the caller leaves on its stack. */
    template <typename... Tags> BOOL WorkbenchControl(CONST_STRPTR name, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return WorkbenchControlA(name, list.items);
    }
    template <typename... Tags>
    BOOL ChangeWorkbenchSelection(CONST_STRPTR name, struct Hook *hook, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return ChangeWorkbenchSelectionA(name, hook, list.items);
    }
};

#endif
