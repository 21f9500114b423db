/* SPDX-License-Identifier: MIT */
/* exec: the libraries and their main interfaces, memory, message ports, I/O requests, and the devices
 * of the machine's device list, opened by name and run on them. Each call takes the traced call, to fail the
 * platform's way when the description injects a fault and to name the call that acquired what it hands out.
 */
#ifndef MIVORA_HOSTED_EXEC_H
#define MIVORA_HOSTED_EXEC_H

#include "machine/call.h"

#include <exec/io.h>
#include <exec/libraries.h>
#include <exec/ports.h>

namespace hosted
{

enum LibraryIndex
{
    ExecLibraryIndex,
    DosLibraryIndex,
    IntuitionLibraryIndex,
    WorkbenchLibraryIndex,
    /* Only for a program file, whose own start-up opens them (the loader provides them). */
    UtilityLibraryIndex,
    NewlibLibraryIndex,
    IxemulLibraryIndex,
    LibraryCount
};

struct Library *library(LibraryIndex index);
/* Makes a library the machine does not boot with openable by its name, until the shutdown: the record
 * (its name and version filled in) stays the caller's. */
void provideLibrary(LibraryIndex index, struct Library *library);
bool isLibrary(const struct Library *library, LibraryIndex index);

struct Library *openLibrary(CONST_STRPTR name, ULONG version, Call &call);
void closeLibrary(struct Library *library);
/* Whether the open library has the interface asked for; the binding owns the interface record. */
bool getInterface(struct Library *library, CONST_STRPTR name, ULONG version, const void *interface,
                  Call &call);
void dropInterface(const void *interface);

/* `fill`: the byte to fill the block with, or -1 for none asked. */
APTR allocVec(ULONG size, ULONG attributes, int fill, Call &call);
void freeVec(APTR block);
APTR allocMem(ULONG size, ULONG attributes, Call &call);
void freeMem(APTR block, ULONG size);

struct MsgPort *createMsgPort(Call &call);
void deleteMsgPort(struct MsgPort *port);
struct IORequest *createIORequest(struct MsgPort *port, ULONG size, Call &call);
void deleteIORequest(struct IORequest *request);

LONG openDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags, Call &call);
void closeDevice(struct IORequest *request);
LONG doIO(struct IORequest *request, Call &call);
/* What DoIO is asked to do with the request, as the trace shows it: as its device (the one it is, or
 * was last, open on) describes its requests; a request on no device by its name. */
std::string describeRequest(const struct IORequest *request);
/* DoIO's argument in the trace: what it asks for, as it stands when the call is made. */
inline Argument requestShown(const struct IORequest *request)
{
    return tracing() ? Argument(describeRequest(request)) : object(request);
}

} // namespace hosted

#endif
