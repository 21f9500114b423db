/* MorphOS: intuition.library for a program, which opens it itself, through its vectors with IntuitionBase. */
#ifndef PROTO_INTUITION_H
#define PROTO_INTUITION_H

#include <exec/types.h>

struct IntuitionBase;
struct Screen;

extern struct IntuitionBase *IntuitionBase;

struct Screen *LVO_LockPubScreen(struct IntuitionBase *base, CONST_STRPTR name);
void LVO_UnlockPubScreen(struct IntuitionBase *base, CONST_STRPTR name, struct Screen *screen);

inline struct Screen *LockPubScreen(CONST_STRPTR name)
{
    return LVO_LockPubScreen(IntuitionBase, name);
}
inline void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    LVO_UnlockPubScreen(IntuitionBase, name, screen);
}

#endif
