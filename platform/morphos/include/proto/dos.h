/* SPDX-License-Identifier: MIT */
/* MorphOS: dos.library for a program: DOSBase, which the start-up gives. The functions are declared in
 * clib/, and reach the library through its vectors (ppcinline/). */
#ifndef PROTO_DOS_H
#define PROTO_DOS_H

#ifndef __NOLIBBASE__
extern struct DosLibrary *DOSBase;
#endif

#include <clib/dos_protos.h>
#include <ppcinline/dos.h>

#endif
