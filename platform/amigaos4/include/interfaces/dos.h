/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: dos.library's main interface, as far as the machine serves it (its table of calls). */
#ifndef INTERFACES_DOS_H
#define INTERFACES_DOS_H

#include <exec/types.h>
#include <exec/interfaces.h>
#include <interfaces/linearvarargs.h>
#include <utility/tagitem.h>

struct RDArgs;

struct DOSIFace : Interface
{
    /* The methods the machine serves. */
#define MIVORA_INTERFACE_CALLS "../../../hosted/machine/calls/dos.def"
#include <interfaces/methods.h>

    /* Printf, whose body (PrintfStream) takes its arguments the way VPrintf does. */
    template <typename... Args> LONG Printf(CONST_STRPTR format, Args... args)
    {
        linearvarargs::FormatStream<sizeof...(Args)> stream(args...);
        return PrintfStream(format, stream.bytes);
    }
};

#endif
