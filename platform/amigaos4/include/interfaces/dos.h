/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: dos.library's main interface, as far as it is served here. */
#ifndef INTERFACES_DOS_H
#define INTERFACES_DOS_H

#include <exec/types.h>
#include <exec/interfaces.h>
#include <interfaces/linearvarargs.h>
#include <utility/tagitem.h>

struct RDArgs;

struct DOSIFace : Interface
{
    APTR AllocDosObject(ULONG type, const struct TagItem *tags);
    void FreeDosObject(ULONG type, APTR ptr);
    struct RDArgs *ReadArgs(CONST_STRPTR arg_template, LONG *array, struct RDArgs *args);
    void FreeArgs(struct RDArgs *args);
    STRPTR PathPart(CONST_STRPTR path);
    LONG IoErr();
    LONG VPrintf(CONST_STRPTR format, CONST_APTR argarray);
    template <typename... Args> LONG Printf(CONST_STRPTR format, Args... args)
    {
        linearvarargs::FormatStream<sizeof...(Args)> stream(args...);
        return PrintfStream(format, stream.bytes);
    }

    /* Printf's body, which takes its arguments the way VPrintf does. */
    LONG PrintfStream(CONST_STRPTR format, CONST_APTR argarray);
};

#endif
