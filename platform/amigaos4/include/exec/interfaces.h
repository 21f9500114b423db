/* AmigaOS 4: the head every library interface starts with. An interface belongs to a library and has a
 * name ("main") and a version; each of its methods is called with the interface itself as its first,
 * hidden argument. */
#ifndef EXEC_INTERFACES_H
#define EXEC_INTERFACES_H

#include <exec/libraries.h>

#pragma pack(push, 2)

struct InterfaceData
{
    struct Node Link;
    struct Library *LibBase;
    ULONG RefCount;
    ULONG Version;
    ULONG Flags;
};

struct Interface
{
    struct InterfaceData Data;
};

#pragma pack(pop)

#endif
