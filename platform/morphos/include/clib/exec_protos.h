/* SPDX-License-Identifier: MIT */
/* MorphOS: exec.library's functions as a C program declares them. A program built on ixemul (the
 * compiler's default C library) may call them only when it says that it mixes the two, as the SDK asks. */
#ifndef CLIB_EXEC_PROTOS_H
#define CLIB_EXEC_PROTOS_H

#if defined(__ixemul__) && !defined(__IXEMUL_EXEC_MIXING_ALLOWED)
// clang-format off
#error "Mixing ixemul and native library calls is not supported. Native application should be built with -noixemul"
// clang-format on
#endif

#include <exec/types.h>

struct Library;
struct MsgPort;
struct IORequest;

#ifdef __cplusplus
extern "C"
{
#endif

#define MIVORA_LIBRARY_CALLS "../../../hosted/machine/calls/exec.def"
#include <clib/functions.h>

#ifdef __cplusplus
}
#endif

#endif
