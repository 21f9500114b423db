/* SPDX-License-Identifier: MIT */
/* MorphOS: how a call of intuition.library reaches the library: through its vectors with IntuitionBase,
 * which the program opens itself. */
#ifndef PPCINLINE_INTUITION_H
#define PPCINLINE_INTUITION_H

#include <exec/types.h>

struct IntuitionBase;
struct Screen;

#define MIVORA_LIBRARY_CALLS "../../../hosted/machine/calls/intuition.def"
#include <ppcinline/vectors.h>

#endif
