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
#if !defined(__MORPHOS__)
#define IND_ADDEVENT (CMD_NONSTD + 15)
#endif

#endif
