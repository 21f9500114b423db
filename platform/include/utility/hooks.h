/* SPDX-License-Identifier: MIT */
/* A hook: a callback the system calls through h_Entry with the hook, an object and a message. The entry
 * types take no declared parameters, so a three-parameter function is stored with a cast. */
#ifndef UTILITY_HOOKS_H
#define UTILITY_HOOKS_H

#include <exec/nodes.h>

typedef ULONG (*HOOKFUNC)(void);

#pragma pack(push, 2)

struct Hook
{
    struct MinNode h_MinNode;
    HOOKFUNC h_Entry;
    HOOKFUNC h_SubEntry;
    APTR h_Data;
};

#pragma pack(pop)

#endif
