/* SPDX-License-Identifier: MIT */
/* MorphOS: how a call of intuition.library reaches the library: through its vectors with IntuitionBase,
 * which the program opens itself. */
#ifndef PPCINLINE_INTUITION_H
#define PPCINLINE_INTUITION_H

#include <exec/types.h>

struct IntuitionBase;
struct Screen;

struct Screen *LVO_LockPubScreen(struct IntuitionBase *base, CONST_STRPTR name);
void LVO_UnlockPubScreen(struct IntuitionBase *base, CONST_STRPTR name, struct Screen *screen);

inline struct Screen *LockPubScreen(CONST_STRPTR name)
{
    return LVO_LockPubScreen(IntuitionBase, name);
}
inline VOID UnlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    LVO_UnlockPubScreen(IntuitionBase, name, screen);
}

#endif
