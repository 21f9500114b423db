/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: intuition.library's main interface, as far as it is served here. */
#ifndef INTERFACES_INTUITION_H
#define INTERFACES_INTUITION_H

#include <exec/types.h>
#include <exec/interfaces.h>

struct Screen;

struct IntuitionIFace : Interface
{
    struct Screen *LockPubScreen(CONST_STRPTR name);
    void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen);
};

#endif
