/* SPDX-License-Identifier: MIT */
/* Tag lists: pairs of a tag and its value, 32 bits each, closed by TAG_DONE. Tags of TAG_USER and above
 * belong to the library that defines them. */
#ifndef UTILITY_TAGITEM_H
#define UTILITY_TAGITEM_H

#include <exec/types.h>

typedef ULONG Tag;

#pragma pack(push, 2)

struct TagItem
{
    Tag ti_Tag;
    ULONG ti_Data;
};

#pragma pack(pop)

#define TAG_DONE (0L)
#define TAG_END (0L)
#define TAG_IGNORE (1L)
#define TAG_MORE (2L)
#define TAG_SKIP (3L)
#define TAG_USER ((ULONG)(1UL << 31))

#endif
