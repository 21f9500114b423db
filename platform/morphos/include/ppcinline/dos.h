/* SPDX-License-Identifier: MIT */
/* MorphOS: how a call of dos.library reaches the library: through its vectors with DOSBase. Printf is not
 * among them: it is the link library's (clib/dos_protos.h). */
#ifndef PPCINLINE_DOS_H
#define PPCINLINE_DOS_H

#include <exec/types.h>
#include <utility/tagitem.h>

struct DosLibrary;
struct RDArgs;

#define MIVORA_LIBRARY_CALLS "../../../hosted/machine/calls/dos.def"
#include <ppcinline/vectors.h>

#endif
