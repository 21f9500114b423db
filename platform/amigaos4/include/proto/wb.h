/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: workbench.library for a program, which opens it and gets its main interface itself. */
#ifndef PROTO_WB_H
#define PROTO_WB_H

#include <exec/types.h>
#include <interfaces/wb.h>

#ifndef __NOLIBBASE__
extern struct Library *WorkbenchBase;
#endif
extern struct WorkbenchIFace *IWorkbench;

#endif
