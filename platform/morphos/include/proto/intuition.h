/* SPDX-License-Identifier: MIT */
/* MorphOS: intuition.library for a program, which opens it itself into IntuitionBase. The functions are
 * declared in clib/, and reach the library through its vectors (ppcinline/). */
#ifndef PROTO_INTUITION_H
#define PROTO_INTUITION_H

#ifndef __NOLIBBASE__
extern struct IntuitionBase *IntuitionBase;
#endif

#include <clib/intuition_protos.h>
#include <ppcinline/intuition.h>

#endif
