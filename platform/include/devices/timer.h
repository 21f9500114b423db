/* SPDX-License-Identifier: MIT */
/* A point in time, as seconds and microseconds. */
#ifndef DEVICES_TIMER_H
#define DEVICES_TIMER_H

#include <exec/types.h>

#pragma pack(push, 2)

struct TimeVal
{
    ULONG Seconds;
    ULONG Microseconds;
};

#pragma pack(pop)

#endif
