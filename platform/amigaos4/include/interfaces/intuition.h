/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: intuition.library's main interface, as far as the machine serves it (its table of calls). */
#ifndef INTERFACES_INTUITION_H
#define INTERFACES_INTUITION_H

#include <exec/types.h>
#include <exec/interfaces.h>

struct Screen;

struct IntuitionIFace : Interface
{
    /* The methods the machine serves. */
#define MIVORA_INTERFACE_CALLS "../../../hosted/machine/calls/intuition.def"
#include <interfaces/methods.h>
};

#endif
