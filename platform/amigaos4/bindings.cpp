/* SPDX-License-Identifier: MIT */
/* AmigaOS 4 interfaces over the hosted machine: each method is one trace line, one fault check, then the
 * machine's service. What both builds call alike goes through hosted::calls; what is AmigaOS 4's own (the
 * interfaces, system objects, AllocVecTags, Printf, Workbench's calls, newlib's puts) is here. A call
 * through an interface that is not held (dropped, or never got) is reported. */
#include <exec/exectags.h>
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>
#include <proto/wb.h>

#include "libraries/calls.h"
#include "libraries/console.h"
#include "libraries/dos.h"
#include "libraries/exec.h"
#include "machine/ledger.h"
#include "machine/records.h"
#include "libraries/workbench.h"
#include "machine/report.h"

using hosted::Call;
using hosted::decimal;
using hosted::Entry;
using hosted::nameOf;
using hosted::number;
using hosted::object;
using hosted::quoted;
using hosted::text;

namespace calls = hosted::calls;

namespace
{

hosted::Argument sysObjectType(ULONG type)
{
    return type == ASOT_PORT        ? hosted::word("ASOT_PORT")
           : type == ASOT_IOREQUEST ? hosted::word("ASOT_IOREQUEST")
                                    : hosted::number(type);
}

std::string boolean(BOOL value)
{
    return value ? "TRUE" : "FALSE";
}

/* The tags this build's calls take, as the trace names them. */
const hosted::TagName knownTags[] = {
    {AVT_Type, "AVT_Type", hosted::Shown::Flags},
    {AVT_ClearWithValue, "AVT_ClearWithValue", hosted::Shown::Hex},
    {ASOIOR_Size, "ASOIOR_Size", hosted::Shown::Number},
    {ASOIOR_ReplyPort, "ASOIOR_ReplyPort", hosted::Shown::Object},
    {WBCTRLA_GetSelectedIconList, "WBCTRLA_GetSelectedIconList", hosted::Shown::Object},
    {WBCTRLA_FreeSelectedIconList, "WBCTRLA_FreeSelectedIconList", hosted::Shown::Object},
    {WBCTRLA_AllowLoneIcons, "WBCTRLA_AllowLoneIcons", hosted::Shown::Boolean},
    {WBSELA_GetFullName, "WBSELA_GetFullName", hosted::Shown::Boolean},
};

hosted::Argument tagList(const struct TagItem *tags)
{
    return hosted::tags(tags, knownTags, sizeof knownTags / sizeof knownTags[0]);
}

const struct TagItem *findTag(const struct TagItem *tags, Tag tag)
{
    for (int i = 0; tags && i < 64 && tags[i].ti_Tag != TAG_END; ++i)
        if (tags[i].ti_Tag == tag)
            return &tags[i];
    return nullptr;
}

/* IExec and IDOS live as long as the process; the other interfaces only while someone holds them. */
void checkHeld(const Interface *interface, const char *call)
{
    if (!hosted::held("interface", interface))
        hosted::misuse(std::string(call) + " through " + nameOf(interface) +
                       ", an interface that is not held");
}

} // namespace

IntuitionIFace amigaos4IntuitionInterface;
WorkbenchIFace amigaos4WorkbenchInterface;
/* The main interfaces of utility.library and newlib.library, which only a program file's own start-up
 * asks for (the loader serves their methods). */
Interface amigaos4UtilityInterface, amigaos4NewlibInterface;
extern ExecIFace amigaos4ExecInterface;
extern DOSIFace amigaos4DosInterface;

struct Library *ExecIFace::OpenLibrary(CONST_STRPTR name, ULONG version)
{
    return calls::OpenLibrary(name, version);
}

void ExecIFace::CloseLibrary(struct Library *library)
{
    calls::CloseLibrary(library);
}

/* GetInterface(library, "main", 1, NULL): each library's main interface is one record, handed out to
 * whoever asks while the library is open. */
struct Interface *ExecIFace::GetInterface(struct Library *library, CONST_STRPTR name, ULONG version,
                                          const struct TagItem *tags)
{
    Call call(Entry::GetInterface, {object(library), text(name), number(version), tagList(tags)});
    Interface *interface = nullptr;
    if (hosted::isLibrary(library, hosted::IntuitionLibraryIndex))
        interface = &amigaos4IntuitionInterface;
    else if (hosted::isLibrary(library, hosted::WorkbenchLibraryIndex))
        interface = &amigaos4WorkbenchInterface;
    else if (hosted::isLibrary(library, hosted::ExecLibraryIndex))
        interface = &amigaos4ExecInterface;
    else if (hosted::isLibrary(library, hosted::DosLibraryIndex))
        interface = &amigaos4DosInterface;
    else if (hosted::isLibrary(library, hosted::UtilityLibraryIndex))
        interface = &amigaos4UtilityInterface;
    else if (hosted::isLibrary(library, hosted::NewlibLibraryIndex))
        interface = &amigaos4NewlibInterface;
    if (!interface || !hosted::getInterface(library, name, version, interface, call))
        return call.returns((struct Interface *)nullptr);
    interface->Data.LibBase = library;
    interface->Data.Version = 1;
    interface->Data.Link.ln_Name = (char *)"main";
    return call.returns(interface);
}

void ExecIFace::DropInterface(struct Interface *interface)
{
    Call call(Entry::DropInterface, {object(interface)});
    hosted::dropInterface(interface);
}

/* AllocSysObjectTags(ASOT_PORT, TAG_END), and (ASOT_IOREQUEST, ASOIOR_Size, n, ASOIOR_ReplyPort, port,
 * TAG_END): exec's message ports and I/O requests, made the way CreateMsgPort and CreateIORequest make
 * them. The other object types are not served (none). */
APTR ExecIFace::AllocSysObject(ULONG type, const struct TagItem *tags)
{
    Call call(Entry::AllocSysObjectTags, {sysObjectType(type), tagList(tags)});
    if (type == ASOT_PORT)
        return call.returns((APTR)hosted::createMsgPort(call));
    if (type == ASOT_IOREQUEST)
    {
        const struct TagItem *size = findTag(tags, ASOIOR_Size), *reply = findTag(tags, ASOIOR_ReplyPort);
        return call.returns(
            (APTR)hosted::createIORequest(reply ? (struct MsgPort *)(uintptr_t)reply->ti_Data : nullptr,
                                          size ? size->ti_Data : (ULONG)sizeof(struct IORequest), call));
    }
    return call.returns((APTR) nullptr);
}

void ExecIFace::FreeSysObject(ULONG type, APTR object)
{
    Call call(Entry::FreeSysObject, {sysObjectType(type), hosted::object(object)});
    if (type == ASOT_PORT)
        hosted::deleteMsgPort((struct MsgPort *)object);
    else if (type == ASOT_IOREQUEST)
        hosted::deleteIORequest((struct IORequest *)object);
    else if (object)
        hosted::misuse("FreeSysObject(" + decimal(type) + ", " + nameOf(object) +
                       "): not a type that was allocated");
}

/* AllocVecTags(size, AVT_Type, MEMF_SHARED, TAG_END): a block of the given memory type, filled with the
 * AVT_ClearWithValue byte when one is given. */
APTR ExecIFace::AllocVecTagList(ULONG size, const struct TagItem *tags)
{
    Call call(Entry::AllocVecTags, {number(size), tagList(tags)});
    const struct TagItem *type = findTag(tags, AVT_Type), *fill = findTag(tags, AVT_ClearWithValue);
    return call.returns(hosted::allocVec(size, type ? type->ti_Data : MEMF_ANY,
                                         fill ? (int)(fill->ti_Data & 0xFF) : -1, call));
}

void ExecIFace::FreeVec(APTR block)
{
    Call call(Entry::FreeVec, {object(block)});
    hosted::freeVec(block);
}

LONG ExecIFace::OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags)
{
    return calls::OpenDevice(name, unit, request, flags);
}

void ExecIFace::CloseDevice(struct IORequest *request)
{
    calls::CloseDevice(request);
}

LONG ExecIFace::DoIO(struct IORequest *request)
{
    return calls::DoIO(request);
}

APTR DOSIFace::AllocDosObject(ULONG type, const struct TagItem *tags)
{
    return calls::AllocDosObject(type, tags);
}

void DOSIFace::FreeDosObject(ULONG type, APTR object)
{
    calls::FreeDosObject(type, object);
}

struct RDArgs *DOSIFace::ReadArgs(CONST_STRPTR templ, LONG *array, struct RDArgs *rdargs)
{
    return calls::ReadArgs(templ, array, rdargs);
}

void DOSIFace::FreeArgs(struct RDArgs *rdargs)
{
    calls::FreeArgs(rdargs);
}

STRPTR DOSIFace::PathPart(CONST_STRPTR path)
{
    return calls::PathPart(path);
}

LONG DOSIFace::IoErr()
{
    return calls::IoErr();
}

LONG DOSIFace::VPrintf(CONST_STRPTR format, CONST_APTR arguments)
{
    return calls::VPrintf(format, arguments);
}

/* Printf(format, ...): the arguments packed as VPrintf takes them (a program file's are on its stack). */
LONG DOSIFace::PrintfStream(CONST_STRPTR format, CONST_APTR arguments)
{
    Call call(Entry::Printf, {text(format)});
    return call.returns(hosted::vprintf(format, arguments, call));
}

struct Screen *IntuitionIFace::LockPubScreen(CONST_STRPTR name)
{
    checkHeld(this, "LockPubScreen");
    return calls::LockPubScreen(name);
}

void IntuitionIFace::UnlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    checkHeld(this, "UnlockPubScreen");
    calls::UnlockPubScreen(name, screen);
}

BOOL WorkbenchIFace::WorkbenchControlA(CONST_STRPTR name, const struct TagItem *tags)
{
    Call call(Entry::WorkbenchControl, {text(name), tagList(tags)});
    checkHeld(this, "WorkbenchControl");
    const BOOL result = hosted::workbenchControl(name, tags, call);
    return call.returns(result, [result] { return boolean(result); });
}

BOOL WorkbenchIFace::ChangeWorkbenchSelectionA(CONST_STRPTR name, struct Hook *hook,
                                               const struct TagItem *tags)
{
    Call call(Entry::ChangeWorkbenchSelection, {text(name), object(hook), tagList(tags)});
    checkHeld(this, "ChangeWorkbenchSelection");
    const BOOL result = hosted::changeWorkbenchSelection(name, hook, tags, call);
    return call.returns(result, [result] { return boolean(result); });
}

extern "C" void mivora_address_too_wide(const void *address)
{
    hosted::misuse("an address above the platform's 32 bits was passed in a tag list or argument stream");
    (void)address;
}

extern "C" int newlib_puts(const char *text)
{
    return calls::cPuts(text);
}

extern "C" int newlib_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

extern "C" int newlib_printf(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = calls::cVPrintf(format, arguments);
    va_end(arguments);
    return written;
}
