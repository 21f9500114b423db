/* SPDX-License-Identifier: MIT */
/* MorphOS: intuition.library's functions as a C program declares them; ixemul programs as for exec. */
#ifndef CLIB_INTUITION_PROTOS_H
#define CLIB_INTUITION_PROTOS_H

#if defined(__ixemul__) && !defined(__IXEMUL_EXEC_MIXING_ALLOWED)
// clang-format off
#error "Mixing ixemul and native library calls is not supported. Native application should be built with -noixemul"
// clang-format on
#endif

#include <exec/types.h>

struct Screen;

#ifdef __cplusplus
extern "C"
{
#endif

    struct Screen *LockPubScreen(CONST_STRPTR name);
    VOID UnlockPubScreen(CONST_STRPTR name, struct Screen *screen);

#ifdef __cplusplus
}
#endif

#endif
