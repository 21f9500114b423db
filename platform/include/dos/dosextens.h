/* SPDX-License-Identifier: MIT */
/* dos.library's base. */
#ifndef DOS_DOSEXTENS_H
#define DOS_DOSEXTENS_H

#include <exec/libraries.h>

#pragma pack(push, 2)

/* Begins with the library header, so its address also serves as a Library's. */
struct DosLibrary
{
    struct Library dl_lib;
};

#pragma pack(pop)

#endif
