/* SPDX-License-Identifier: MIT */
#include "exec.h"

#include "machine/service.h"

#include "machine/device_list.h"
#include "machine/ledger.h"
#include "machine/memory.h"
#include "machine/node_pool.h"
#include "machine/report.h"

#include <exec/memory.h>
#include <exec/nodes.h>

#include <map>
#include <string.h>

namespace hosted
{

namespace
{

class Exec : public Service
{
  public:
    /* exec.library and dos.library always; intuition.library and workbench.library as described. */
    bool boot(Description &d, const Channels &, std::string &) override
    {
        for (struct Library *&library : libraries)
            library = nullptr;
        allocatedByVec.clear();
        deviceOf.clear();
        lastDeviceOf.clear();
        signalsUsed = 0;
        intuitionInterface = d.intuition.mainInterface;
        workbenchInterface = d.workbench.mainInterface;
        libraries[ExecLibraryIndex] = makeLibrary("exec.library", 53);
        libraries[DosLibraryIndex] = makeLibrary("dos.library", 53);
        bool fits = libraries[ExecLibraryIndex] && libraries[DosLibraryIndex];
        if (d.intuition.present)
            fits = fits &&
                   (libraries[IntuitionLibraryIndex] = makeLibrary("intuition.library", d.intuition.version));
        if (d.workbench.present)
            fits = fits &&
                   (libraries[WorkbenchLibraryIndex] = makeLibrary("workbench.library", d.workbench.version));
        return fits;
    }
    void shutdown() override
    {
        for (struct Library *&library : libraries)
            library = nullptr;
        allocatedByVec.clear();
        deviceOf.clear();
        lastDeviceOf.clear();
    }

    static struct Library *makeLibrary(const char *name, UWORD version)
    {
        auto *library = (struct Library *)allocateMemory(sizeof(struct Library), true);
        char *copy = (char *)allocateMemory(strlen(name) + 1, true);
        if (!library || !copy)
            return nullptr;
        strcpy(copy, name);
        library->lib_Node.ln_Name = copy;
        library->lib_Node.ln_Type = NT_LIBRARY;
        library->lib_Version = version;
        nameObject(library, "lib");
        return library;
    }

    struct Library *libraries[LibraryCount] = {};
    bool intuitionInterface = true, workbenchInterface = true;
    PooledMap<const void *, bool> allocatedByVec; /* memory blocks: AllocVec (true) or AllocMem */
    /* The device each open request is open on, and the one each request was last opened on. */
    PooledMap<const struct IORequest *, const DeviceCalls *> deviceOf, lastDeviceOf;
    UWORD signalsUsed = 0; /* the task's 16 signals for ports */
} exec;

const RoomRegistration registration(Rank::Exec, exec);

APTR allocateTracked(ULONG size, bool clear, int fill, bool byVec, Call &call)
{
    if (call.injected())
        return nullptr;
    unsigned char *block = (unsigned char *)allocateMemory(size, clear || fill >= 0);
    if (!block)
        return nullptr;
    if (fill > 0)
        memset(block, fill, size);
    freshName(block, "mem");
    exec.allocatedByVec[block] = byVec;
    hold("memory", block, call);
    return block;
}

void freeTracked(APTR block, bool byVec, long size)
{
    if (!block)
        return;
    const std::string what = std::string(byVec ? "FreeVec(" : "FreeMem(") + nameOf(block) + ")";
    auto found = exec.allocatedByVec.find(block);
    if (found == exec.allocatedByVec.end() || !held("memory", block))
    {
        misuse(what + ": not a block that is allocated");
        return;
    }
    if (found->second != byVec)
    {
        misuse(what + ": the block came from " + (found->second ? "AllocVec" : "AllocMem"));
        return;
    }
    if (size >= 0 && (size_t)size != blockSize(block))
    {
        misuse(what + ": freed with size " + decimal(size) + ", allocated with " +
               decimal((long long)blockSize(block)));
        return;
    }
    release("memory", block);
    releaseMemory(block);
    exec.allocatedByVec.erase(found);
}

void newList(struct List *list)
{
    list->lh_Head = (struct Node *)&list->lh_Tail;
    list->lh_Tail = nullptr;
    list->lh_TailPred = (struct Node *)&list->lh_Head;
}

} // namespace

bool isLibrary(const struct Library *library, LibraryIndex index)
{
    return library && exec.libraries[index] == library;
}

struct Library *library(LibraryIndex index)
{
    return exec.libraries[index];
}

void provideLibrary(LibraryIndex index, struct Library *library)
{
    library->lib_Node.ln_Type = NT_LIBRARY;
    nameObject(library, "lib");
    exec.libraries[index] = library;
}

/* OpenLibrary("intuition.library", 39): the library when it is present at that version or later, else none.
 */
struct Library *openLibrary(CONST_STRPTR name, ULONG version, Call &call)
{
    if (call.injected() || !name)
        return nullptr;
    for (struct Library *library : exec.libraries)
        if (library && strcmp(library->lib_Node.ln_Name, name) == 0)
        {
            if (library->lib_Version < version)
                return nullptr;
            ++library->lib_OpenCnt;
            hold("library", library, call);
            return library;
        }
    return nullptr;
}

void closeLibrary(struct Library *library)
{
    if (!library)
        return;
    if (!release("library", library))
    {
        misuse("CloseLibrary(" + nameOf(library) + "): the library is not open");
        return;
    }
    --library->lib_OpenCnt;
}

/* GetInterface(library, "main", 1, NULL): the library's main interface, when it has one of that version. */
bool getInterface(struct Library *library, CONST_STRPTR name, ULONG version, const void *interface,
                  Call &call)
{
    if (call.injected() || !library)
        return false;
    if (!held("library", library))
    {
        misuse("GetInterface(" + nameOf(library) + "): the library is not open");
        return false;
    }
    if (!name || strcmp(name, "main") != 0 || version > 1)
        return false;
    if ((isLibrary(library, IntuitionLibraryIndex) && !exec.intuitionInterface) ||
        (isLibrary(library, WorkbenchLibraryIndex) && !exec.workbenchInterface))
        return false;
    nameObject(interface, "iface");
    hold("interface", interface, call);
    return true;
}

void dropInterface(const void *interface)
{
    if (interface && !release("interface", interface))
        misuse("DropInterface(" + nameOf(interface) + "): the interface is not held");
}

/* AllocVec(size, MEMF_SHARED): a block, filled with 0xA5 unless clearing (MEMF_CLEAR, or a fill byte
 * from 0 to 255) is asked for; freed by its address alone. */
APTR allocVec(ULONG size, ULONG attributes, int fill, Call &call)
{
    const bool clearFlag = (attributes & MEMF_CLEAR) != 0;
    return allocateTracked(size, clearFlag, fill >= 0 ? fill : (clearFlag ? 0 : -1), true, call);
}

void freeVec(APTR block)
{
    freeTracked(block, true, -1);
}

/* AllocMem(size, MEMF_PUBLIC): a block of exactly that size, to be freed with the same size. */
APTR allocMem(ULONG size, ULONG attributes, Call &call)
{
    return allocateTracked(size, (attributes & MEMF_CLEAR) != 0, (attributes & MEMF_CLEAR) ? 0 : -1, false,
                           call);
}

void freeMem(APTR block, ULONG size)
{
    freeTracked(block, false, (long)size);
}

/* CreateMsgPort(): a port with one of the task's 16 signals, or none when no signal is free. */
struct MsgPort *createMsgPort(Call &call)
{
    int signal = -1;
    for (int bit = 16; bit < 32 && signal < 0; ++bit)
        if (!(exec.signalsUsed & (1u << (bit - 16))))
            signal = bit;
    if (call.injected() || signal < 0)
        return nullptr;
    auto *port = (struct MsgPort *)allocateMemory(sizeof(struct MsgPort), true);
    if (!port)
        return nullptr;
    exec.signalsUsed |= (UWORD)(1u << (signal - 16));
    port->mp_Node.ln_Type = NT_MSGPORT;
    port->mp_SigBit = (UBYTE)signal;
    port->mp_SigTask = processRecord(); /* the task that made the port */
    newList(&port->mp_MsgList);
    freshName(port, "port");
    hold("port", port, call);
    return port;
}

void deleteMsgPort(struct MsgPort *port)
{
    if (!port)
        return;
    if (!release("port", port))
    {
        misuse("DeleteMsgPort(" + nameOf(port) + "): not a port that exists");
        return;
    }
    for (const void *request : heldOf("ioreq"))
        if (((const struct IORequest *)request)->io_Message.mn_ReplyPort == port)
            misuse("DeleteMsgPort(" + nameOf(port) + "): " + nameOf(request) + " still replies to it");
    exec.signalsUsed &= (UWORD) ~(1u << (port->mp_SigBit - 16));
    releaseMemory(port);
}

/* CreateIORequest(port, size): none when the port is none; else a cleared request replying to it. */
struct IORequest *createIORequest(struct MsgPort *port, ULONG size, Call &call)
{
    if (call.injected() || !port || size < sizeof(struct IORequest) || size > 0xFFFF)
        return nullptr;
    if (!held("port", port))
    {
        misuse("CreateIORequest(" + nameOf(port) + "): not a port that exists");
        return nullptr;
    }
    auto *request = (struct IORequest *)allocateMemory(size, true);
    if (!request)
        return nullptr;
    request->io_Message.mn_Node.ln_Type = NT_REPLYMSG;
    request->io_Message.mn_ReplyPort = port;
    request->io_Message.mn_Length = (UWORD)size;
    freshName(request, "ioreq");
    hold("ioreq", request, call);
    return request;
}

void deleteIORequest(struct IORequest *request)
{
    if (!request)
        return;
    if (held("device", request))
    {
        /* The request goes, and the device's hold on it with it: nothing may reach it through the
         * device afterwards. */
        misuse("DeleteIORequest(" + nameOf(request) + "): the device is still open on it");
        release("device", request);
        exec.deviceOf[request]->close(request);
        exec.deviceOf.erase(request);
    }
    if (!release("ioreq", request))
    {
        misuse("DeleteIORequest(" + nameOf(request) + "): not a request that exists");
        return;
    }
    exec.lastDeviceOf.erase(request);
    releaseMemory(request);
}

/* OpenDevice("input.device", 0, request, 0): 0, the request bound to the device of that name; or
 * IOERR_OPENFAIL, also in io_Error, with io_Device none. */
LONG openDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags, Call &call)
{
    if (!request || !held("ioreq", request))
    {
        misuse("OpenDevice(" + nameOf(request) + "): not a request that exists");
        return IOERR_OPENFAIL;
    }
    if (held("device", request))
    {
        misuse("OpenDevice(" + nameOf(request) + "): the request is already open");
        return IOERR_OPENFAIL;
    }
    const DeviceCalls *device = findDevice(name);
    const LONG error = call.injected() || !device ? IOERR_OPENFAIL : device->open(unit, request, flags);
    if (error)
    {
        request->io_Device = nullptr;
        request->io_Unit = nullptr;
        request->io_Error = (BYTE)error;
        return error;
    }
    exec.deviceOf[request] = device;
    exec.lastDeviceOf[request] = device;
    hold("device", request, call);
    return 0;
}

void closeDevice(struct IORequest *request)
{
    if (!request || !release("device", request))
    {
        misuse("CloseDevice(" + nameOf(request) + "): the device is not open on it");
        return;
    }
    exec.deviceOf[request]->close(request);
    exec.deviceOf.erase(request);
    /* As on the platform, a closed request points nowhere, so that using it again shows. */
    request->io_Device = (struct Device *)(uintptr_t)-1;
    request->io_Unit = (struct Unit *)(uintptr_t)-1;
}

/* DoIO(request): hands the request to its device, waits for it, and returns io_Error. */
LONG doIO(struct IORequest *request, Call &call)
{
    if (!request || !held("device", request))
    {
        misuse("DoIO(" + nameOf(request) + "): the device is not open on it");
        return IOERR_NOCMD;
    }
    if (call.injected())
    {
        request->io_Error = IOERR_ABORTED;
        return IOERR_ABORTED;
    }
    exec.deviceOf[request]->beginIO(request);
    return request->io_Error;
}

std::string describeRequest(const struct IORequest *request)
{
    if (!request || !held("ioreq", request))
        return nameOf(request);
    const auto last = exec.lastDeviceOf.find(request);
    return last == exec.lastDeviceOf.end() ? nameOf(request) : last->second->describe(request);
}

} // namespace hosted
