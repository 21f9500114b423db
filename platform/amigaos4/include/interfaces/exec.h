/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: exec.library's main interface, as far as the machine serves it (its table of calls). */
#ifndef INTERFACES_EXEC_H
#define INTERFACES_EXEC_H

#include <exec/types.h>
#include <exec/interfaces.h>
#include <interfaces/linearvarargs.h>
#include <utility/tagitem.h>

struct IORequest;

struct ExecIFace : Interface
{
    /* The methods the machine serves. */
#define MIVORA_INTERFACE_CALLS "../../../hosted/machine/calls/exec.def"
#include <interfaces/methods.h>

    /* The variadic forms, whose tags the caller leaves on its stack. */
    template <typename... Tags> APTR AllocSysObjectTags(ULONG type, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return AllocSysObject(type, list.items);
    }
    template <typename... Tags> APTR AllocVecTags(ULONG size, Tags... tags)
    {
        linearvarargs::TagList<sizeof...(Tags)> list(tags...);
        return AllocVecTagList(size, list.items);
    }
};

#endif
