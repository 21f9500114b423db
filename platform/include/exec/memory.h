/* SPDX-License-Identifier: MIT */
/* Memory attributes. MEMF_PRIVATE and MEMF_SHARED are AmigaOS 4's; the classic ones (and MorphOS's) are
 * MEMF_ANY, MEMF_PUBLIC and MEMF_CLEAR. */
#ifndef EXEC_MEMORY_H
#define EXEC_MEMORY_H

#include <exec/types.h>

#define MEMF_ANY 0L
#define MEMF_PUBLIC (1L << 0)
#define MEMF_CHIP (1L << 1)
#define MEMF_FAST (1L << 2)
#define MEMF_PRIVATE (1L << 11)
#define MEMF_SHARED (1L << 12)
#define MEMF_CLEAR (1L << 16)

#endif
