/* SPDX-License-Identifier: MIT */
/* input.device's own commands. IND_ADDEVENT, which updates the device's qualifier state as the events
 * are written, is AmigaOS 4's (V50); MorphOS does not have it. */
#ifndef DEVICES_INPUT_H
#define DEVICES_INPUT_H

#include <exec/io.h>

#define IND_ADDHANDLER (CMD_NONSTD + 0)
#define IND_REMHANDLER (CMD_NONSTD + 1)
#define IND_WRITEEVENT (CMD_NONSTD + 2)
#define IND_SETTHRESH (CMD_NONSTD + 3)
#define IND_SETPERIOD (CMD_NONSTD + 4)
#define IND_SETMPORT (CMD_NONSTD + 5)
#define IND_SETMTYPE (CMD_NONSTD + 6)
#define IND_SETMTRIG (CMD_NONSTD + 7)
/* AmigaOS 4's alone: the build's bindings set says whether its SDK has it. */
#if defined(MIVORA_MACHINE_HEADERS) && !defined(MIVORA_FEATURE_ADD_EVENT)
#define MIVORA_FEATURE_ADD_EVENT 1
#endif
#if !defined(MIVORA_FEATURE_ADD_EVENT)
#error "the build's features.cmake does not say FEATURE_ADD_EVENT (whether its SDK has IND_ADDEVENT)"
#elif MIVORA_FEATURE_ADD_EVENT
#define IND_ADDEVENT (CMD_NONSTD + 15)
#endif

#endif
