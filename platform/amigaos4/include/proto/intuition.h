/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: intuition.library for a program, which opens it and gets its main interface itself. The base
 * is a plain library unless __USE_BASETYPE__ asks for its own record type. */
#ifndef PROTO_INTUITION_H
#define PROTO_INTUITION_H

#include <exec/types.h>
#include <interfaces/intuition.h>

#ifndef __NOLIBBASE__
#ifndef __USE_BASETYPE__
extern struct Library *IntuitionBase;
#else
extern struct IntuitionBase *IntuitionBase;
#endif
#endif
extern struct IntuitionIFace *IIntuition;

#endif
