/* SPDX-License-Identifier: MIT */
/* MorphOS: workbench.library for a program, which opens it itself into WorkbenchBase. */
#ifndef PROTO_WB_H
#define PROTO_WB_H

#ifndef __NOLIBBASE__
extern struct Library *WorkbenchBase;
#endif

#include <clib/wb_protos.h>

#endif
