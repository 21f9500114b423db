/* SPDX-License-Identifier: MIT */
/* MorphOS: workbench.library's functions as a C program declares them; the program calls none of them,
 * and the machine serves none. */
#ifndef CLIB_WB_PROTOS_H
#define CLIB_WB_PROTOS_H

#include <exec/types.h>

#endif
