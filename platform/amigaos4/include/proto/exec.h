/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: exec.library for a program: its main interface IExec and its base SysBase, both given by the
 * start-up. */
#ifndef PROTO_EXEC_H
#define PROTO_EXEC_H

#include <exec/types.h>
#include <interfaces/exec.h>

#ifndef __NOLIBBASE__
#ifndef __USE_BASETYPE__
extern struct Library *SysBase;
#else
extern struct ExecBase *SysBase;
#endif
#endif
extern struct ExecIFace *IExec;

#endif
