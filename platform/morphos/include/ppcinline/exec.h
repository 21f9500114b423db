/* SPDX-License-Identifier: MIT */
/* MorphOS: how a call of exec.library reaches the library: through its vectors, with the base it names,
 * SysBase. Each vector takes the base it is called through. */
#ifndef PPCINLINE_EXEC_H
#define PPCINLINE_EXEC_H

#include <exec/types.h>

struct ExecBase;
struct Library;
struct MsgPort;
struct IORequest;

struct Library *LVO_OpenLibrary(struct ExecBase *base, CONST_STRPTR libName, ULONG version);
void LVO_CloseLibrary(struct ExecBase *base, struct Library *library);
struct MsgPort *LVO_CreateMsgPort(struct ExecBase *base);
void LVO_DeleteMsgPort(struct ExecBase *base, struct MsgPort *port);
APTR LVO_CreateIORequest(struct ExecBase *base, CONST struct MsgPort *port, ULONG size);
void LVO_DeleteIORequest(struct ExecBase *base, APTR iorequest);
APTR LVO_AllocMem(struct ExecBase *base, ULONG byteSize, ULONG requirements);
void LVO_FreeMem(struct ExecBase *base, APTR memoryBlock, ULONG byteSize);
BYTE LVO_OpenDevice(struct ExecBase *base, CONST_STRPTR devName, ULONG unit, struct IORequest *ioRequest,
                    ULONG flags);
void LVO_CloseDevice(struct ExecBase *base, struct IORequest *ioRequest);
BYTE LVO_DoIO(struct ExecBase *base, struct IORequest *ioRequest);

inline struct Library *OpenLibrary(CONST_STRPTR libName, ULONG version)
{
    return LVO_OpenLibrary(SysBase, libName, version);
}
inline VOID CloseLibrary(struct Library *library)
{
    LVO_CloseLibrary(SysBase, library);
}
inline struct MsgPort *CreateMsgPort(VOID)
{
    return LVO_CreateMsgPort(SysBase);
}
inline VOID DeleteMsgPort(struct MsgPort *port)
{
    LVO_DeleteMsgPort(SysBase, port);
}
inline APTR CreateIORequest(CONST struct MsgPort *port, ULONG size)
{
    return LVO_CreateIORequest(SysBase, port, size);
}
inline VOID DeleteIORequest(APTR iorequest)
{
    LVO_DeleteIORequest(SysBase, iorequest);
}
inline APTR AllocMem(ULONG byteSize, ULONG requirements)
{
    return LVO_AllocMem(SysBase, byteSize, requirements);
}
inline VOID FreeMem(APTR memoryBlock, ULONG byteSize)
{
    LVO_FreeMem(SysBase, memoryBlock, byteSize);
}
inline BYTE OpenDevice(CONST_STRPTR devName, ULONG unit, struct IORequest *ioRequest, ULONG flags)
{
    return LVO_OpenDevice(SysBase, devName, unit, ioRequest, flags);
}
inline VOID CloseDevice(struct IORequest *ioRequest)
{
    LVO_CloseDevice(SysBase, ioRequest);
}
inline BYTE DoIO(struct IORequest *ioRequest)
{
    return LVO_DoIO(SysBase, ioRequest);
}

#endif
