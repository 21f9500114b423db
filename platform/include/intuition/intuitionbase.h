/* SPDX-License-Identifier: MIT */
/* intuition.library's base. */
#ifndef INTUITION_INTUITIONBASE_H
#define INTUITION_INTUITIONBASE_H

#include <exec/libraries.h>

#pragma pack(push, 2)

/* Holds the library header at offset zero, so a cast to Library works. */
struct IntuitionBase
{
    struct Library LibNode;
};

#pragma pack(pop)

#endif
