/* SPDX-License-Identifier: MIT */
/* MorphOS: how a call of exec.library reaches the library: through its vectors, with the base it names,
 * SysBase. Each vector takes the base it is called through. */
#ifndef PPCINLINE_EXEC_H
#define PPCINLINE_EXEC_H

#include <exec/types.h>

struct ExecBase;
struct Library;
struct MsgPort;
struct IORequest;

#define MIVORA_LIBRARY_CALLS "../../../hosted/machine/calls/exec.def"
#include <ppcinline/vectors.h>

#endif
