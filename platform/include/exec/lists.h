/* SPDX-License-Identifier: MIT */
/* A list head: lh_Head and lh_Tail act as the first and the last node's neighbours, so an empty list's
 * lh_Head points at its own lh_Tail, and the node whose ln_Succ is none marks the end. */
#ifndef EXEC_LISTS_H
#define EXEC_LISTS_H

#include <exec/nodes.h>

#pragma pack(push, 2)

struct List
{
    struct Node *lh_Head;
    struct Node *lh_Tail;
    struct Node *lh_TailPred;
    UBYTE lh_Type;
    UBYTE l_pad;
};

struct MinList
{
    struct MinNode *mlh_Head;
    struct MinNode *mlh_Tail;
    struct MinNode *mlh_TailPred;
};

#pragma pack(pop)

#endif
