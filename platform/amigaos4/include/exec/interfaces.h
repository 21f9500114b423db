/* SPDX-License-Identifier: MIT */
/* AmigaOS 4: the head every library interface starts with. An interface belongs to a library and has a
 * name ("main") and a version; each of its methods is called with the interface itself as its first,
 * hidden argument. */
#ifndef EXEC_INTERFACES_H
#define EXEC_INTERFACES_H

#include <exec/libraries.h>

/* Not packed: after its 14-byte node the head's fields keep their natural alignment, so the library
 * lies at 16 and the head is 60 bytes, after which an interface's method pointers follow. */
struct InterfaceData
{
    struct Node Link;
    struct Library *LibBase;
    ULONG RefCount;
    ULONG Version;
    ULONG Flags;
    ULONG CheckSum;
    ULONG PositiveSize;
    ULONG NegativeSize;
    APTR IExecPrivate;
    APTR EnvironmentVector;
    ULONG Reserved3;
    ULONG Reserved4;
};

struct Interface
{
    struct InterfaceData Data;
};

#endif
