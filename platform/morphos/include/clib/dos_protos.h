/* SPDX-License-Identifier: MIT */
/* MorphOS: dos.library's functions as a C program declares them; ixemul programs as for exec. Printf is a
 * function of the link library, which packs its arguments for VPrintf. */
#ifndef CLIB_DOS_PROTOS_H
#define CLIB_DOS_PROTOS_H

#if defined(__ixemul__) && !defined(__IXEMUL_EXEC_MIXING_ALLOWED)
// clang-format off
#error "Mixing ixemul and native library calls is not supported. Native application should be built with -noixemul"
// clang-format on
#endif

#include <exec/types.h>
#include <utility/tagitem.h>

struct RDArgs;

#ifdef __cplusplus
extern "C"
{
#endif

#define MIVORA_LIBRARY_CALLS "../../../hosted/machine/calls/dos.def"
#include <clib/functions.h>
    /* The link library's, which packs its arguments for VPrintf. */
    LONG Printf(CONST_STRPTR format, ...);

#ifdef __cplusplus
}
#endif

#endif
