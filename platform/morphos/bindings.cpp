/* MorphOS library vectors over the hosted machine: each call is one trace line, one fault check, then
 * the machine's service. A call through a base that is not the open library it should be is reported. */
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>

#include "records.h"
#include "services.h"

#include <stdarg.h>
#include <stdio.h>

using hosted::Call;
using hosted::decimal;
using hosted::Entry;
using hosted::nameOf;
using hosted::quoted;
using hosted::tagList;

namespace
{

void checkBase(const void *base, hosted::LibraryIndex library, bool mustBeOpen, const char *call)
{
    if (!hosted::isLibrary((const struct Library *)base, library) ||
        (mustBeOpen && !hosted::held("library", base)))
        hosted::misuse(std::string(call) + " through " + nameOf(base) + ", which is not the open library");
}

void checkExec(struct ExecBase *base, const char *call)
{
    checkBase(base, hosted::ExecLibraryIndex, false, call);
}

void checkDos(struct DosLibrary *base, const char *call)
{
    checkBase(base, hosted::DosLibraryIndex, false, call);
}

} // namespace

struct Library *LVO_OpenLibrary(struct ExecBase *base, CONST_STRPTR name, ULONG version)
{
    Call call(Entry::OpenLibrary, {quoted(name), decimal(version)});
    checkExec(base, "OpenLibrary");
    return call.returns(hosted::openLibrary(name, version, call));
}

void LVO_CloseLibrary(struct ExecBase *base, struct Library *library)
{
    Call call(Entry::CloseLibrary, {nameOf(library)});
    checkExec(base, "CloseLibrary");
    hosted::closeLibrary(library);
}

struct MsgPort *LVO_CreateMsgPort(struct ExecBase *base)
{
    Call call(Entry::CreateMsgPort, {});
    checkExec(base, "CreateMsgPort");
    return call.returns(hosted::createMsgPort(call));
}

void LVO_DeleteMsgPort(struct ExecBase *base, struct MsgPort *port)
{
    Call call(Entry::DeleteMsgPort, {nameOf(port)});
    checkExec(base, "DeleteMsgPort");
    hosted::deleteMsgPort(port);
}

struct IORequest *LVO_CreateIORequest(struct ExecBase *base, struct MsgPort *port, ULONG size)
{
    Call call(Entry::CreateIORequest, {nameOf(port), decimal(size)});
    checkExec(base, "CreateIORequest");
    return call.returns(hosted::createIORequest(port, size, call));
}

void LVO_DeleteIORequest(struct ExecBase *base, struct IORequest *request)
{
    Call call(Entry::DeleteIORequest, {nameOf(request)});
    checkExec(base, "DeleteIORequest");
    hosted::deleteIORequest(request);
}

APTR LVO_AllocMem(struct ExecBase *base, ULONG size, ULONG attributes)
{
    Call call(Entry::AllocMem, {decimal(size), hosted::memoryFlags(attributes)});
    checkExec(base, "AllocMem");
    return call.returns(hosted::allocMem(size, attributes, call));
}

void LVO_FreeMem(struct ExecBase *base, APTR block, ULONG size)
{
    Call call(Entry::FreeMem, {nameOf(block), decimal(size)});
    checkExec(base, "FreeMem");
    hosted::freeMem(block, size);
}

BYTE LVO_OpenDevice(struct ExecBase *base, CONST_STRPTR name, ULONG unit, struct IORequest *request,
                    ULONG flags)
{
    Call call(Entry::OpenDevice, {quoted(name), decimal(unit), nameOf(request), decimal(flags)});
    checkExec(base, "OpenDevice");
    /* The platform hands the error back as a signed byte. */
    return (BYTE)call.returns((LONG)(BYTE)hosted::openDevice(name, unit, request, flags, call));
}

void LVO_CloseDevice(struct ExecBase *base, struct IORequest *request)
{
    Call call(Entry::CloseDevice, {nameOf(request)});
    checkExec(base, "CloseDevice");
    hosted::closeDevice(request);
}

BYTE LVO_DoIO(struct ExecBase *base, struct IORequest *request)
{
    Call call(Entry::DoIO, {hosted::describeRequest(request)});
    checkExec(base, "DoIO");
    return (BYTE)call.returns((LONG)(BYTE)hosted::doIO(request, call));
}

APTR LVO_AllocDosObject(struct DosLibrary *base, ULONG type, const struct TagItem *tags)
{
    Call call(Entry::AllocDosObject, {type == DOS_RDARGS ? "DOS_RDARGS" : decimal(type), tagList(tags)});
    checkDos(base, "AllocDosObject");
    return call.returns(hosted::allocDosObject(type, call));
}

void LVO_FreeDosObject(struct DosLibrary *base, ULONG type, APTR object)
{
    Call call(Entry::FreeDosObject, {type == DOS_RDARGS ? "DOS_RDARGS" : decimal(type), nameOf(object)});
    checkDos(base, "FreeDosObject");
    hosted::freeDosObject(type, object);
}

struct RDArgs *LVO_ReadArgs(struct DosLibrary *base, CONST_STRPTR templ, LONG *array, struct RDArgs *rdargs)
{
    Call call(Entry::ReadArgs, {quoted(templ), array ? "array" : "NULL", nameOf(rdargs)});
    checkDos(base, "ReadArgs");
    struct RDArgs *result = hosted::readArgs(templ, array, rdargs, call);
    return call.returns(result, result ? nameOf(result) : "NULL, IoErr " + decimal(hosted::ioErr()));
}

void LVO_FreeArgs(struct DosLibrary *base, struct RDArgs *rdargs)
{
    Call call(Entry::FreeArgs, {nameOf(rdargs)});
    checkDos(base, "FreeArgs");
    hosted::freeArgs(rdargs);
}

STRPTR LVO_PathPart(struct DosLibrary *base, CONST_STRPTR path)
{
    Call call(Entry::PathPart, {quoted(path)});
    checkDos(base, "PathPart");
    STRPTR part = hosted::pathPart(path);
    return call.returns(part, part ? "+" + decimal(part - path) : "NULL");
}

LONG LVO_IoErr(struct DosLibrary *base)
{
    Call call(Entry::IoErr, {});
    checkDos(base, "IoErr");
    return call.returns(hosted::ioErr());
}

LONG LVO_VPrintf(struct DosLibrary *base, CONST_STRPTR format, CONST_APTR arguments)
{
    Call call(Entry::VPrintf, {quoted(format), arguments ? "args" : "NULL"});
    checkDos(base, "VPrintf");
    return call.returns(hosted::vprintf(format, arguments, call));
}

struct Screen *LVO_LockPubScreen(struct IntuitionBase *base, CONST_STRPTR name)
{
    Call call(Entry::LockPubScreen, {quoted(name)});
    checkBase(base, hosted::IntuitionLibraryIndex, true, "LockPubScreen");
    return call.returns(hosted::lockPubScreen(name, call));
}

void LVO_UnlockPubScreen(struct IntuitionBase *base, CONST_STRPTR name, struct Screen *screen)
{
    Call call(Entry::UnlockPubScreen, {quoted(name), nameOf(screen)});
    checkBase(base, hosted::IntuitionLibraryIndex, true, "UnlockPubScreen");
    hosted::unlockPubScreen(name, screen);
}

/* As the program's <stdio.h> declares it. */
extern "C" int ixemul_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

extern "C" int ixemul_printf(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char small[256];
    va_list copy;
    va_copy(copy, arguments);
    const int length = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string text;
    if (length >= 0 && (size_t)length < sizeof small)
        text.assign(small, (size_t)length);
    else if (length >= 0)
    {
        text.resize((size_t)length + 1);
        vsnprintf(&text[0], text.size(), format, arguments);
        text.resize((size_t)length);
    }
    va_end(arguments);
    Call call(Entry::printf, {quoted(format)});
    return call.returns((LONG)hosted::clibWrite(text, call));
}
