/* SPDX-License-Identifier: MIT */
/* exec.library's base. */
#ifndef EXEC_EXECBASE_H
#define EXEC_EXECBASE_H

#include <exec/libraries.h>

#pragma pack(push, 2)

/* Leads with the common header, letting code read ExecBase as a Library. */
struct ExecBase
{
    struct Library LibNode;
};

#pragma pack(pop)

#endif
