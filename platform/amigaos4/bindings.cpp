/* AmigaOS 4 interfaces over the hosted machine: each call is one trace line, one fault check, then the
 * machine's service. A call through an interface that is not held (dropped, or never got) is reported. */
#include <exec/exectags.h>
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>
#include <proto/wb.h>

#include "records.h"
#include "services.h"

using hosted::Call;
using hosted::decimal;
using hosted::Entry;
using hosted::nameOf;
using hosted::quoted;

namespace
{

std::string sysObjectType(ULONG type)
{
    return type == ASOT_PORT ? "ASOT_PORT" : type == ASOT_IOREQUEST ? "ASOT_IOREQUEST" : decimal(type);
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

std::string tagList(const struct TagItem *tags)
{
    return hosted::tagList(tags, knownTags, sizeof knownTags / sizeof knownTags[0]);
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

struct Library *ExecIFace::OpenLibrary(CONST_STRPTR name, ULONG version)
{
    Call call(Entry::OpenLibrary, {quoted(name), decimal(version)});
    return call.returns(hosted::openLibrary(name, version, call));
}

void ExecIFace::CloseLibrary(struct Library *library)
{
    Call call(Entry::CloseLibrary, {nameOf(library)});
    hosted::closeLibrary(library);
}

IntuitionIFace amigaos4IntuitionInterface;
WorkbenchIFace amigaos4WorkbenchInterface;
extern ExecIFace amigaos4ExecInterface;
extern DOSIFace amigaos4DosInterface;

struct Interface *ExecIFace::GetInterface(struct Library *library, CONST_STRPTR name, ULONG version,
                                          const struct TagItem *tags)
{
    Call call(Entry::GetInterface, {nameOf(library), quoted(name), decimal(version), tagList(tags)});
    Interface *interface = nullptr;
    if (hosted::isLibrary(library, hosted::IntuitionLibraryIndex))
        interface = &amigaos4IntuitionInterface;
    else if (hosted::isLibrary(library, hosted::WorkbenchLibraryIndex))
        interface = &amigaos4WorkbenchInterface;
    else if (hosted::isLibrary(library, hosted::ExecLibraryIndex))
        interface = &amigaos4ExecInterface;
    else if (hosted::isLibrary(library, hosted::DosLibraryIndex))
        interface = &amigaos4DosInterface;
    if (!interface || !hosted::getInterface(library, name, version, interface, call))
        return call.returns((struct Interface *)nullptr);
    interface->Data.LibBase = library;
    interface->Data.Version = 1;
    interface->Data.Link.ln_Name = (char *)"main";
    return call.returns(interface);
}

void ExecIFace::DropInterface(struct Interface *interface)
{
    Call call(Entry::DropInterface, {nameOf(interface)});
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
    Call call(Entry::FreeSysObject, {sysObjectType(type), nameOf(object)});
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
    Call call(Entry::AllocVecTags, {decimal(size), tagList(tags)});
    const struct TagItem *type = findTag(tags, AVT_Type), *fill = findTag(tags, AVT_ClearWithValue);
    return call.returns(hosted::allocVec(size, type ? type->ti_Data : MEMF_ANY,
                                         fill ? (int)(fill->ti_Data & 0xFF) : -1, call));
}

void ExecIFace::FreeVec(APTR block)
{
    Call call(Entry::FreeVec, {nameOf(block)});
    hosted::freeVec(block);
}

LONG ExecIFace::OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags)
{
    Call call(Entry::OpenDevice, {quoted(name), decimal(unit), nameOf(request), decimal(flags)});
    return call.returns(hosted::openDevice(name, unit, request, flags, call));
}

void ExecIFace::CloseDevice(struct IORequest *request)
{
    Call call(Entry::CloseDevice, {nameOf(request)});
    hosted::closeDevice(request);
}

LONG ExecIFace::DoIO(struct IORequest *request)
{
    Call call(Entry::DoIO, {hosted::describeRequest(request)});
    return call.returns(hosted::doIO(request, call));
}

APTR DOSIFace::AllocDosObject(ULONG type, const struct TagItem *tags)
{
    Call call(Entry::AllocDosObject, {type == DOS_RDARGS ? "DOS_RDARGS" : decimal(type), tagList(tags)});
    return call.returns(hosted::allocDosObject(type, call));
}

void DOSIFace::FreeDosObject(ULONG type, APTR object)
{
    Call call(Entry::FreeDosObject, {type == DOS_RDARGS ? "DOS_RDARGS" : decimal(type), nameOf(object)});
    hosted::freeDosObject(type, object);
}

struct RDArgs *DOSIFace::ReadArgs(CONST_STRPTR templ, LONG *array, struct RDArgs *rdargs)
{
    Call call(Entry::ReadArgs, {quoted(templ), array ? "array" : "NULL", nameOf(rdargs)});
    struct RDArgs *result = hosted::readArgs(templ, array, rdargs, call);
    return call.returns(result, result ? nameOf(result) : "NULL, IoErr " + decimal(hosted::ioErr()));
}

void DOSIFace::FreeArgs(struct RDArgs *rdargs)
{
    Call call(Entry::FreeArgs, {nameOf(rdargs)});
    hosted::freeArgs(rdargs);
}

STRPTR DOSIFace::PathPart(CONST_STRPTR path)
{
    Call call(Entry::PathPart, {quoted(path)});
    STRPTR part = hosted::pathPart(path);
    return call.returns(part, part ? "+" + decimal(part - path) : "NULL");
}

LONG DOSIFace::IoErr()
{
    Call call(Entry::IoErr, {});
    return call.returns(hosted::ioErr());
}

LONG DOSIFace::VPrintf(CONST_STRPTR format, CONST_APTR arguments)
{
    Call call(Entry::VPrintf, {quoted(format), arguments ? "args" : "NULL"});
    return call.returns(hosted::vprintf(format, arguments, call));
}

LONG DOSIFace::PrintfStream(CONST_STRPTR format, CONST_APTR arguments)
{
    Call call(Entry::Printf, {quoted(format)});
    return call.returns(hosted::vprintf(format, arguments, call));
}

struct Screen *IntuitionIFace::LockPubScreen(CONST_STRPTR name)
{
    Call call(Entry::LockPubScreen, {quoted(name)});
    checkHeld(this, "LockPubScreen");
    return call.returns(hosted::lockPubScreen(name, call));
}

void IntuitionIFace::UnlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    Call call(Entry::UnlockPubScreen, {quoted(name), nameOf(screen)});
    checkHeld(this, "UnlockPubScreen");
    hosted::unlockPubScreen(name, screen);
}

BOOL WorkbenchIFace::WorkbenchControlA(CONST_STRPTR name, const struct TagItem *tags)
{
    Call call(Entry::WorkbenchControl, {quoted(name), tagList(tags)});
    checkHeld(this, "WorkbenchControl");
    const BOOL result = hosted::workbenchControl(name, tags, call);
    return call.returns(result, boolean(result));
}

BOOL WorkbenchIFace::ChangeWorkbenchSelectionA(CONST_STRPTR name, struct Hook *hook,
                                               const struct TagItem *tags)
{
    Call call(Entry::ChangeWorkbenchSelection, {quoted(name), nameOf(hook), tagList(tags)});
    checkHeld(this, "ChangeWorkbenchSelection");
    const BOOL result = hosted::changeWorkbenchSelection(name, hook, tags, call);
    return call.returns(result, boolean(result));
}

extern "C" void mivora_address_too_wide(const void *address)
{
    hosted::misuse("an address above the platform's 32 bits was passed in a tag list or argument stream");
    (void)address;
}

extern "C" int newlib_puts(const char *text)
{
    Call call(Entry::puts, {quoted(text)});
    return call.returns((LONG)hosted::clibPuts(text, call));
}
