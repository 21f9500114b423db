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

#define MIVORA_LIBRARY_CALLS "../../../hosted/machine/calls/intuition.def"
#include <clib/functions.h>

#ifdef __cplusplus
}
#endif

#endif
