/* SPDX-License-Identifier: MIT */
/* MorphOS: how a call of dos.library reaches the library: through its vectors with DOSBase. Printf is not
 * among them: it is the link library's (clib/dos_protos.h). */
#ifndef PPCINLINE_DOS_H
#define PPCINLINE_DOS_H

#include <exec/types.h>
#include <utility/tagitem.h>

struct DosLibrary;
struct RDArgs;

APTR LVO_AllocDosObject(struct DosLibrary *base, ULONG type, CONST struct TagItem *tags);
void LVO_FreeDosObject(struct DosLibrary *base, ULONG type, APTR ptr);
struct RDArgs *LVO_ReadArgs(struct DosLibrary *base, CONST_STRPTR arg_template, LONG *array,
                            struct RDArgs *args);
void LVO_FreeArgs(struct DosLibrary *base, struct RDArgs *args);
STRPTR LVO_PathPart(struct DosLibrary *base, CONST_STRPTR path);
LONG LVO_IoErr(struct DosLibrary *base);
LONG LVO_VPrintf(struct DosLibrary *base, CONST_STRPTR format, CONST APTR argarray);

inline APTR AllocDosObject(ULONG type, CONST struct TagItem *tags)
{
    return LVO_AllocDosObject(DOSBase, type, tags);
}
inline VOID FreeDosObject(ULONG type, APTR ptr)
{
    LVO_FreeDosObject(DOSBase, type, ptr);
}
inline struct RDArgs *ReadArgs(CONST_STRPTR arg_template, LONG *array, struct RDArgs *args)
{
    return LVO_ReadArgs(DOSBase, arg_template, array, args);
}
inline VOID FreeArgs(struct RDArgs *args)
{
    LVO_FreeArgs(DOSBase, args);
}
inline STRPTR PathPart(CONST_STRPTR path)
{
    return LVO_PathPart(DOSBase, path);
}
inline LONG IoErr(VOID)
{
    return LVO_IoErr(DOSBase);
}
inline LONG VPrintf(CONST_STRPTR format, CONST APTR argarray)
{
    return LVO_VPrintf(DOSBase, format, argarray);
}

#endif
