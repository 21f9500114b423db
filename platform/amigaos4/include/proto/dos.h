/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: dos.library for a program: its main interface IDOS and its base DOSBase, both given by the
 * start-up. */
#ifndef PROTO_DOS_H
#define PROTO_DOS_H

#include <exec/types.h>
#include <interfaces/dos.h>

#ifndef __NOLIBBASE__
#ifndef __USE_BASETYPE__
extern struct Library *DOSBase;
#else
extern struct DosLibrary *DOSBase;
#endif
#endif
extern struct DOSIFace *IDOS;

#endif
