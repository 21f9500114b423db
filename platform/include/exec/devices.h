/* SPDX-License-Identifier: MIT */
/* A device is a library with units; an open request names both. */
#ifndef EXEC_DEVICES_H
#define EXEC_DEVICES_H

#include <exec/libraries.h>
#include <exec/ports.h>

#pragma pack(push, 2)

struct Device
{
    struct Library dd_Library;
};

struct Unit
{
    struct MsgPort unit_MsgPort;
    UBYTE unit_flags;
    UBYTE unit_pad;
    UWORD unit_OpenCnt;
};

#pragma pack(pop)

#endif
