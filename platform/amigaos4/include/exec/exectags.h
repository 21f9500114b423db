/* SPDX-License-Identifier: MIT */
/* AmigaOS 4 exec: the system object types of AllocSysObject and the tags of AllocSysObject and
 * AllocVecTagList. */
#ifndef EXEC_EXECTAGS_H
#define EXEC_EXECTAGS_H

#include <utility/tagitem.h>

#define ASOT_IOREQUEST 0
#define ASOT_HOOK 1
#define ASOT_INTERRUPT 2
#define ASOT_LIST 3
#define ASOT_DMAENTRY 4
#define ASOT_NODE 5
#define ASOT_PORT 6
#define ASOT_MESSAGE 7
#define ASOT_SEMAPHORE 8
#define ASOT_TAGLIST 9
#define ASOT_MEMPOOL 10
#define ASOT_ITEMPOOL 11
#define ASOT_RMAP 12

/* AllocSysObject(ASOT_IOREQUEST): the request's size and its reply port. */
#define ASOIOR_Size (TAG_USER + 10)
#define ASOIOR_ReplyPort (TAG_USER + 11)
#define ASOIOR_Duplicate (TAG_USER + 12)

/* AllocVecTagList: the memory type (MEMF_ flags), and a byte to fill the block with. */
#define AVT_Type (TAG_USER + 1)
#define AVT_Contiguous (TAG_USER + 2)
#define AVT_Lock (TAG_USER + 3)
#define AVT_Alignment (TAG_USER + 4)
#define AVT_PhysicalAlignment (TAG_USER + 5)
#define AVT_ClearWithValue (TAG_USER + 6)

#endif
