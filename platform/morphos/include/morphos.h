/* MorphOS as a program sees it: library calls made through the library bases (SysBase, DOSBase from
 * the start-up; IntuitionBase, WorkbenchBase from OpenLibrary), each call passing its base the way the
 * platform's inline stubs do, and the C library (ixemul) that owns the process entry and calls main. */
#ifndef MIVORA_MORPHOS_H
#define MIVORA_MORPHOS_H

#include <stdio.h>
#include <string.h>

#include "records.h"
#include "varargs.h"

struct ExecBase
{
    struct Library LibNode;
};

struct DosLibrary
{
    struct Library dl_lib;
};

struct IntuitionBase
{
    struct Library LibNode;
};

/* Given by the start-up. */
extern struct ExecBase *SysBase;
extern struct DosLibrary *DOSBase;
/* The program's own, set when it opens the libraries. */
extern struct IntuitionBase *IntuitionBase;
extern struct Library *WorkbenchBase;

/* The library vectors: every call names the base it goes through. */
struct Library *LVO_OpenLibrary(struct ExecBase *base, CONST_STRPTR name, ULONG version);
void LVO_CloseLibrary(struct ExecBase *base, struct Library *library);
struct MsgPort *LVO_CreateMsgPort(struct ExecBase *base);
void LVO_DeleteMsgPort(struct ExecBase *base, struct MsgPort *port);
struct IORequest *LVO_CreateIORequest(struct ExecBase *base, struct MsgPort *port, ULONG size);
void LVO_DeleteIORequest(struct ExecBase *base, struct IORequest *request);
APTR LVO_AllocMem(struct ExecBase *base, ULONG size, ULONG attributes);
void LVO_FreeMem(struct ExecBase *base, APTR block, ULONG size);
BYTE LVO_OpenDevice(struct ExecBase *base, CONST_STRPTR name, ULONG unit, struct IORequest *request,
                    ULONG flags);
void LVO_CloseDevice(struct ExecBase *base, struct IORequest *request);
BYTE LVO_DoIO(struct ExecBase *base, struct IORequest *request);
APTR LVO_AllocDosObject(struct DosLibrary *base, ULONG type, const struct TagItem *tags);
void LVO_FreeDosObject(struct DosLibrary *base, ULONG type, APTR object);
struct RDArgs *LVO_ReadArgs(struct DosLibrary *base, CONST_STRPTR templ, IPTR *array, struct RDArgs *rdargs);
void LVO_FreeArgs(struct DosLibrary *base, struct RDArgs *rdargs);
STRPTR LVO_PathPart(struct DosLibrary *base, CONST_STRPTR path);
LONG LVO_IoErr(struct DosLibrary *base);
LONG LVO_VPrintf(struct DosLibrary *base, CONST_STRPTR format, CONST_APTR arguments);
struct Screen *LVO_LockPubScreen(struct IntuitionBase *base, CONST_STRPTR name);
void LVO_UnlockPubScreen(struct IntuitionBase *base, CONST_STRPTR name, struct Screen *screen);

inline struct Library *OpenLibrary(CONST_STRPTR name, ULONG version)
{
    return LVO_OpenLibrary(SysBase, name, version);
}
inline void CloseLibrary(struct Library *library)
{
    LVO_CloseLibrary(SysBase, library);
}
inline struct MsgPort *CreateMsgPort(void)
{
    return LVO_CreateMsgPort(SysBase);
}
inline void DeleteMsgPort(struct MsgPort *port)
{
    LVO_DeleteMsgPort(SysBase, port);
}
inline struct IORequest *CreateIORequest(struct MsgPort *port, ULONG size)
{
    return LVO_CreateIORequest(SysBase, port, size);
}
inline void DeleteIORequest(struct IORequest *request)
{
    LVO_DeleteIORequest(SysBase, request);
}
inline APTR AllocMem(ULONG size, ULONG attributes)
{
    return LVO_AllocMem(SysBase, size, attributes);
}
inline void FreeMem(APTR block, ULONG size)
{
    LVO_FreeMem(SysBase, block, size);
}
inline BYTE OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags)
{
    return LVO_OpenDevice(SysBase, name, unit, request, flags);
}
inline void CloseDevice(struct IORequest *request)
{
    LVO_CloseDevice(SysBase, request);
}
inline BYTE DoIO(struct IORequest *request)
{
    return LVO_DoIO(SysBase, request);
}
inline APTR AllocDosObject(ULONG type, const struct TagItem *tags)
{
    return LVO_AllocDosObject(DOSBase, type, tags);
}
inline void FreeDosObject(ULONG type, APTR object)
{
    LVO_FreeDosObject(DOSBase, type, object);
}
inline struct RDArgs *ReadArgs(CONST_STRPTR templ, IPTR *array, struct RDArgs *rdargs)
{
    return LVO_ReadArgs(DOSBase, templ, array, rdargs);
}
inline void FreeArgs(struct RDArgs *rdargs)
{
    LVO_FreeArgs(DOSBase, rdargs);
}
inline STRPTR PathPart(CONST_STRPTR path)
{
    return LVO_PathPart(DOSBase, path);
}
inline LONG IoErr(void)
{
    return LVO_IoErr(DOSBase);
}
inline LONG VPrintf(CONST_STRPTR format, CONST_APTR arguments)
{
    return LVO_VPrintf(DOSBase, format, arguments);
}
inline struct Screen *LockPubScreen(CONST_STRPTR name)
{
    return LVO_LockPubScreen(IntuitionBase, name);
}
inline void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    LVO_UnlockPubScreen(IntuitionBase, name, screen);
}

/* This build's formatted print: dos.library has only VPrintf, so the arguments are packed into the
 * stream it takes (integers as LONG, addresses as addresses) and handed to it. */
template <typename... Args> inline LONG Printf(CONST_STRPTR format, Args... args)
{
    hosted::FormatArguments<sizeof...(Args)> stream(args...);
    return VPrintf(format, stream.bytes);
}

/* ixemul's formatted print, through the console like every other output of the process. */
extern "C" int ixemul_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#ifndef MIVORA_BINDINGS
#define printf ixemul_printf
/* ixemul's start-up owns the process entry and calls the program's main. */
#define main mivora_main
#endif
int mivora_main(int argc, char **argv);

#endif
