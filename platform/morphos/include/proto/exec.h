/* MorphOS: exec.library for a program. Every call goes through the library's vectors with the base it
 * names, SysBase, which the start-up gives. */
#ifndef PROTO_EXEC_H
#define PROTO_EXEC_H

#include <exec/types.h>

struct ExecBase;
struct Library;
struct MsgPort;
struct IORequest;

extern struct ExecBase *SysBase;

/* The vectors: each takes the base it is called through. */
struct Library *LVO_OpenLibrary(struct ExecBase *base, CONST_STRPTR libName, ULONG version);
void LVO_CloseLibrary(struct ExecBase *base, struct Library *library);
struct MsgPort *LVO_CreateMsgPort(struct ExecBase *base);
void LVO_DeleteMsgPort(struct ExecBase *base, struct MsgPort *port);
struct IORequest *LVO_CreateIORequest(struct ExecBase *base, struct MsgPort *port, ULONG size);
void LVO_DeleteIORequest(struct ExecBase *base, struct IORequest *ioReq);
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
inline void DeleteIORequest(struct IORequest *ioReq)
{
    LVO_DeleteIORequest(SysBase, ioReq);
}
inline APTR AllocMem(ULONG byteSize, ULONG requirements)
{
    return LVO_AllocMem(SysBase, byteSize, requirements);
}
inline void FreeMem(APTR memoryBlock, ULONG byteSize)
{
    LVO_FreeMem(SysBase, memoryBlock, byteSize);
}
inline BYTE OpenDevice(CONST_STRPTR devName, ULONG unit, struct IORequest *ioRequest, ULONG flags)
{
    return LVO_OpenDevice(SysBase, devName, unit, ioRequest, flags);
}
inline void CloseDevice(struct IORequest *ioRequest)
{
    LVO_CloseDevice(SysBase, ioRequest);
}
inline BYTE DoIO(struct IORequest *ioRequest)
{
    return LVO_DoIO(SysBase, ioRequest);
}

#endif
