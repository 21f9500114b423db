/* MorphOS: dos.library for a program, through its vectors with DOSBase, which the start-up gives. */
#ifndef PROTO_DOS_H
#define PROTO_DOS_H

#include <exec/types.h>
#include <utility/tagitem.h>

struct DosLibrary;
struct RDArgs;

extern struct DosLibrary *DOSBase;

APTR LVO_AllocDosObject(struct DosLibrary *base, ULONG type, const struct TagItem *tags);
void LVO_FreeDosObject(struct DosLibrary *base, ULONG type, APTR ptr);
struct RDArgs *LVO_ReadArgs(struct DosLibrary *base, CONST_STRPTR arg_template, LONG *array,
                            struct RDArgs *args);
void LVO_FreeArgs(struct DosLibrary *base, struct RDArgs *args);
STRPTR LVO_PathPart(struct DosLibrary *base, CONST_STRPTR path);
LONG LVO_IoErr(struct DosLibrary *base);
LONG LVO_VPrintf(struct DosLibrary *base, CONST_STRPTR format, CONST_APTR argarray);

inline APTR AllocDosObject(ULONG type, const struct TagItem *tags)
{
    return LVO_AllocDosObject(DOSBase, type, tags);
}
inline void FreeDosObject(ULONG type, APTR ptr)
{
    LVO_FreeDosObject(DOSBase, type, ptr);
}
inline struct RDArgs *ReadArgs(CONST_STRPTR arg_template, LONG *array, struct RDArgs *args)
{
    return LVO_ReadArgs(DOSBase, arg_template, array, args);
}
inline void FreeArgs(struct RDArgs *args)
{
    LVO_FreeArgs(DOSBase, args);
}
inline STRPTR PathPart(CONST_STRPTR path)
{
    return LVO_PathPart(DOSBase, path);
}
inline LONG IoErr(void)
{
    return LVO_IoErr(DOSBase);
}
inline LONG VPrintf(CONST_STRPTR format, CONST_APTR argarray)
{
    return LVO_VPrintf(DOSBase, format, argarray);
}

/* dos.library has only VPrintf; Printf packs its arguments into an array of 32-bit values for it, the
 * way the platform's inline header does (so an address cannot be passed, and a call with no arguments
 * packs an empty array). */
#define Printf(format, ...)                                                                                  \
    ({                                                                                                       \
        ULONG printfArguments_[] = {__VA_ARGS__};                                                            \
        VPrintf((format), printfArguments_);                                                                 \
    })

#endif
