/* SPDX-License-Identifier: MIT */
/* The argument parser's object: where ReadArgs takes its input from (a caller's buffer, or else the
 * process's command line) and what it allocated for the parse. */
#ifndef DOS_RDARGS_H
#define DOS_RDARGS_H

#include <exec/types.h>

#pragma pack(push, 2)

struct CSource
{
    STRPTR CS_Buffer;
    LONG CS_Length;
    LONG CS_CurChr;
};

struct RDArgs
{
    struct CSource RDA_Source;
    LONG RDA_DAList;
    STRPTR RDA_Buffer;
    LONG RDA_BufSiz;
    STRPTR RDA_ExtHelp;
    LONG RDA_Flags;
};

#pragma pack(pop)

#define RDAB_STDIN 0
#define RDAF_STDIN (1 << 0)
#define RDAB_NOALLOC 1
#define RDAF_NOALLOC (1 << 1)
#define RDAB_NOPROMPT 2
#define RDAF_NOPROMPT (1 << 2)

#define MAX_TEMPLATE_ITEMS 100
#define MAX_MULTIARGS 128

#endif
