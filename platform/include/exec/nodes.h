/* SPDX-License-Identifier: MIT */
/* A node of a doubly linked list, and the kinds of node the system keeps. */
#ifndef EXEC_NODES_H
#define EXEC_NODES_H

#include <exec/types.h>

#pragma pack(push, 2)

struct Node
{
    struct Node *ln_Succ;
    struct Node *ln_Pred;
    UBYTE ln_Type;
    BYTE ln_Pri;
    char *ln_Name;
};

struct MinNode
{
    struct MinNode *mln_Succ;
    struct MinNode *mln_Pred;
};

#pragma pack(pop)

#define NT_UNKNOWN 0
#define NT_TASK 1
#define NT_INTERRUPT 2
#define NT_DEVICE 3
#define NT_MSGPORT 4
#define NT_MESSAGE 5
#define NT_FREEMSG 6
#define NT_REPLYMSG 7
#define NT_RESOURCE 8
#define NT_LIBRARY 9
#define NT_MEMORY 10

#endif
