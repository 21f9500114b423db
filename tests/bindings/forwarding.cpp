/* SPDX-License-Identifier: MIT */
/* A program of its own, built as the tool is (the build's platform headers alone), that makes each call
 * the bindings forward once, with values a binding could lose: a failure code, a count, an address into
 * its argument. The test compares what each call gave here with what the machine's trace says it
 * returned, and the arguments there with these. */
#include "forwarded.h"

#if defined(__amigaos4__)
#define __USE_BASETYPE__
#endif
#if defined(__MORPHOS__)
/* An ixemul program that calls the system's libraries says so, as the tool does. */
#define __IXEMUL_EXEC_MIXING_ALLOWED
#endif

#include <exec/types.h>
#include <dos/dos.h>
#include <intuition/screens.h>
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>
#if defined(__amigaos4__)
#include <exec/exectags.h>
#include <proto/wb.h>
#include <utility/hooks.h>
#include <workbench/workbench.h>
#endif
#include <devices/input.h>
#include <dos/rdargs.h>
#include <exec/io.h>
#include <exec/memory.h>
#include <stdio.h>

namespace
{

Forwarded forwarded[64];
size_t made = 0;
const char path[] = "Work:Docs/Letter";

void gaveAddress(const char *call, const void *address)
{
    forwarded[made++] = {call, true, address, 0};
}

void gaveNumber(const char *call, long value)
{
    forwarded[made++] = {call, false, nullptr, value};
}

} // namespace

extern "C" const Forwarded *mivora_forwarded(size_t *count)
{
    *count = made;
    return forwarded;
}

extern "C" const char *mivora_forwarded_path(void)
{
    return path;
}

#if defined(__amigaos4__)

extern "C" int mivora_forwarding_program(int, char **)
{
    made = 0;
    struct Library *library = IExec->OpenLibrary("intuition.library", 39);
    gaveAddress("OpenLibrary", library);
    struct Interface *interface = IExec->GetInterface(library, "main", 1, NULL);
    gaveAddress("GetInterface", interface);
    struct MsgPort *port = (struct MsgPort *)IExec->AllocSysObjectTags(ASOT_PORT, TAG_END);
    gaveAddress("AllocSysObjectTags", port);
    struct IOStdReq *request = (struct IOStdReq *)IExec->AllocSysObjectTags(
        ASOT_IOREQUEST, ASOIOR_Size, sizeof(struct IOStdReq), ASOIOR_ReplyPort, port, TAG_END);
    gaveAddress("AllocSysObjectTags", request);
    gaveNumber("OpenDevice", IExec->OpenDevice("nosuch.device", 0, (struct IORequest *)request, 0));
    gaveNumber("OpenDevice", IExec->OpenDevice("input.device", 0, (struct IORequest *)request, 0));
    request->io_Command = 999;
    gaveNumber("DoIO", IExec->DoIO((struct IORequest *)request));
    IExec->CloseDevice((struct IORequest *)request);
    APTR block = IExec->AllocVecTags(16, AVT_Type, MEMF_SHARED, TAG_END);
    gaveAddress("AllocVecTags", block);
    IExec->FreeVec(block);
    struct RDArgs *rdargs = (struct RDArgs *)IDOS->AllocDosObject(DOS_RDARGS, NULL);
    gaveAddress("AllocDosObject", rdargs);
    LONG slots[1] = {0};
    gaveAddress("ReadArgs", IDOS->ReadArgs("X/N/A", slots, rdargs));
    gaveNumber("IoErr", IDOS->IoErr());
    struct RDArgs *parsed = IDOS->ReadArgs("X/N", slots, rdargs);
    gaveAddress("ReadArgs", parsed);
    if (parsed)
        IDOS->FreeArgs(parsed);
    IDOS->FreeDosObject(DOS_RDARGS, rdargs);
    gaveAddress("PathPart", IDOS->PathPart(path));
    gaveNumber("Printf", IDOS->Printf("%s\n", "abc"));
    LONG arguments[1] = {12345};
    gaveNumber("VPrintf", IDOS->VPrintf("%ld\n", arguments));
    IDOS->Delay(50);
    struct IntuitionIFace *intuition = (struct IntuitionIFace *)interface;
    struct Screen *screen = intuition->LockPubScreen(NULL);
    gaveAddress("LockPubScreen", screen);
    intuition->UnlockPubScreen(NULL, screen);
    gaveNumber("DoubleClick", intuition->DoubleClick(7, 900000, 8, 300000));
    struct Library *wbLibrary = IExec->OpenLibrary("workbench.library", 39);
    struct WorkbenchIFace *workbench =
        (struct WorkbenchIFace *)IExec->GetInterface(wbLibrary, "main", 1, NULL);
    struct List *selected = NULL;
    gaveNumber("WorkbenchControl",
               workbench->WorkbenchControl(NULL, WBCTRLA_GetSelectedIconList, &selected, TAG_END));
    gaveNumber("WorkbenchControl",
               workbench->WorkbenchControl(NULL, WBCTRLA_FreeSelectedIconList, selected, TAG_END));
    struct Hook hook = {};
    gaveNumber("ChangeWorkbenchSelection", workbench->ChangeWorkbenchSelection("NoSuch:", &hook, TAG_END));
    gaveNumber("puts", puts("line"));
    gaveNumber("printf", printf("%d\n", 42));
    IExec->FreeSysObject(ASOT_IOREQUEST, request);
    IExec->FreeSysObject(ASOT_PORT, port);
    IExec->DropInterface((struct Interface *)workbench);
    IExec->CloseLibrary(wbLibrary);
    IExec->DropInterface(interface);
    IExec->CloseLibrary(library);
    return 0;
}

#else

extern "C" int mivora_forwarding_program(int, char **)
{
    made = 0;
    struct Library *library = OpenLibrary("intuition.library", 36);
    gaveAddress("OpenLibrary", library);
    struct MsgPort *port = CreateMsgPort();
    gaveAddress("CreateMsgPort", port);
    struct IOStdReq *request = (struct IOStdReq *)CreateIORequest(port, sizeof(struct IOStdReq));
    gaveAddress("CreateIORequest", request);
    gaveNumber("OpenDevice", OpenDevice("nosuch.device", 0, (struct IORequest *)request, 0));
    gaveNumber("OpenDevice", OpenDevice("input.device", 0, (struct IORequest *)request, 0));
    request->io_Command = 999;
    gaveNumber("DoIO", DoIO((struct IORequest *)request));
    CloseDevice((struct IORequest *)request);
    APTR block = AllocMem(16, MEMF_PUBLIC);
    gaveAddress("AllocMem", block);
    FreeMem(block, 16);
    struct RDArgs *rdargs = (struct RDArgs *)AllocDosObject(DOS_RDARGS, NULL);
    gaveAddress("AllocDosObject", rdargs);
    LONG slots[1] = {0};
    gaveAddress("ReadArgs", ReadArgs("X/N/A", slots, rdargs));
    gaveNumber("IoErr", IoErr());
    struct RDArgs *parsed = ReadArgs("X/N", slots, rdargs);
    gaveAddress("ReadArgs", parsed);
    if (parsed)
        FreeArgs(parsed);
    FreeDosObject(DOS_RDARGS, rdargs);
    gaveAddress("PathPart", PathPart(path));
    gaveNumber("VPrintf", Printf("%s\n", "abc"));
    LONG arguments[1] = {12345};
    gaveNumber("VPrintf", VPrintf("%ld\n", arguments));
    Delay(50);
    struct IntuitionBase *savedBase = IntuitionBase;
    IntuitionBase = (struct IntuitionBase *)library;
    struct Screen *screen = LockPubScreen(NULL);
    gaveAddress("LockPubScreen", screen);
    UnlockPubScreen(NULL, screen);
    gaveNumber("DoubleClick", DoubleClick(7, 900000, 8, 300000));
    IntuitionBase = savedBase;
    gaveNumber("puts", puts("line"));
    gaveNumber("printf", printf("%d\n", 42));
    DeleteIORequest(request);
    DeleteMsgPort(port);
    CloseLibrary(library);
    return 0;
}

#endif
