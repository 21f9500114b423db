/* SPDX-License-Identifier: MIT */
/* Message ports and messages. A port signals the task that owns it when a message arrives. */
#ifndef EXEC_PORTS_H
#define EXEC_PORTS_H

#include <exec/lists.h>

#pragma pack(push, 2)

struct MsgPort
{
    struct Node mp_Node;
    UBYTE mp_Flags;
    UBYTE mp_SigBit;
    APTR mp_SigTask;
    struct List mp_MsgList;
};

struct Message
{
    struct Node mn_Node;
    struct MsgPort *mn_ReplyPort;
    UWORD mn_Length;
};

#pragma pack(pop)

#define PA_SIGNAL 0
#define PA_SOFTINT 1
#define PA_IGNORE 2

#endif
