/* SPDX-License-Identifier: MIT */
/* MorphOS: exec.library for a program: SysBase, which the start-up gives. The functions are declared in
 * clib/, and reach the library through its vectors (ppcinline/). */
#ifndef PROTO_EXEC_H
#define PROTO_EXEC_H

#ifndef __NOLIBBASE__
extern struct ExecBase *SysBase;
#endif

#include <clib/exec_protos.h>
#include <ppcinline/exec.h>

#endif
