/* SPDX-License-Identifier: MIT */
/* MorphOS library vectors over the hosted machine: each call is one trace line, one fault check, then
 * the machine's service. What both builds call alike goes through hosted::calls; what is MorphOS's own
 * (CreateMsgPort, CreateIORequest, AllocMem and their releases, ixemul's printf) is here. A call through a
 * base that is not the open library it should be is reported. */
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>

#include "libraries/calls.h"
#include "libraries/console.h"
#include "libraries/exec.h"
#include "machine/ledger.h"
#include "machine/records.h"
#include "machine/report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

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
    checkExec(base, "OpenLibrary");
    return calls::OpenLibrary(name, version);
}

void LVO_CloseLibrary(struct ExecBase *base, struct Library *library)
{
    checkExec(base, "CloseLibrary");
    calls::CloseLibrary(library);
}

struct MsgPort *LVO_CreateMsgPort(struct ExecBase *base)
{
    Call call(Entry::CreateMsgPort, {});
    checkExec(base, "CreateMsgPort");
    return call.returns(hosted::createMsgPort(call));
}

void LVO_DeleteMsgPort(struct ExecBase *base, struct MsgPort *port)
{
    Call call(Entry::DeleteMsgPort, {object(port)});
    checkExec(base, "DeleteMsgPort");
    hosted::deleteMsgPort(port);
}

APTR LVO_CreateIORequest(struct ExecBase *base, CONST struct MsgPort *port, ULONG size)
{
    Call call(Entry::CreateIORequest, {object(port), number(size)});
    checkExec(base, "CreateIORequest");
    return call.returns(hosted::createIORequest((struct MsgPort *)port, size, call));
}

void LVO_DeleteIORequest(struct ExecBase *base, APTR request)
{
    Call call(Entry::DeleteIORequest, {object(request)});
    checkExec(base, "DeleteIORequest");
    hosted::deleteIORequest((struct IORequest *)request);
}

APTR LVO_AllocMem(struct ExecBase *base, ULONG size, ULONG attributes)
{
    Call call(Entry::AllocMem, {number(size), hosted::flags(attributes)});
    checkExec(base, "AllocMem");
    return call.returns(hosted::allocMem(size, attributes, call));
}

void LVO_FreeMem(struct ExecBase *base, APTR block, ULONG size)
{
    Call call(Entry::FreeMem, {object(block), number(size)});
    checkExec(base, "FreeMem");
    hosted::freeMem(block, size);
}

/* The platform hands OpenDevice's and DoIO's errors back as signed bytes. */
BYTE LVO_OpenDevice(struct ExecBase *base, CONST_STRPTR name, ULONG unit, struct IORequest *request,
                    ULONG flags)
{
    checkExec(base, "OpenDevice");
    return (BYTE)calls::OpenDevice(name, unit, request, flags);
}

void LVO_CloseDevice(struct ExecBase *base, struct IORequest *request)
{
    checkExec(base, "CloseDevice");
    calls::CloseDevice(request);
}

BYTE LVO_DoIO(struct ExecBase *base, struct IORequest *request)
{
    checkExec(base, "DoIO");
    return (BYTE)calls::DoIO(request);
}

APTR LVO_AllocDosObject(struct DosLibrary *base, ULONG type, const struct TagItem *tags)
{
    checkDos(base, "AllocDosObject");
    return calls::AllocDosObject(type, tags);
}

void LVO_FreeDosObject(struct DosLibrary *base, ULONG type, APTR object)
{
    checkDos(base, "FreeDosObject");
    calls::FreeDosObject(type, object);
}

struct RDArgs *LVO_ReadArgs(struct DosLibrary *base, CONST_STRPTR templ, LONG *array, struct RDArgs *rdargs)
{
    checkDos(base, "ReadArgs");
    return calls::ReadArgs(templ, array, rdargs);
}

void LVO_FreeArgs(struct DosLibrary *base, struct RDArgs *rdargs)
{
    checkDos(base, "FreeArgs");
    calls::FreeArgs(rdargs);
}

STRPTR LVO_PathPart(struct DosLibrary *base, CONST_STRPTR path)
{
    checkDos(base, "PathPart");
    return calls::PathPart(path);
}

LONG LVO_IoErr(struct DosLibrary *base)
{
    checkDos(base, "IoErr");
    return calls::IoErr();
}

LONG LVO_VPrintf(struct DosLibrary *base, CONST_STRPTR format, CONST APTR arguments)
{
    checkDos(base, "VPrintf");
    return calls::VPrintf(format, arguments);
}

/* The link library's Printf(format, ...): the arguments that the format asks for, packed as a RawDoFmt
 * stream (integers as LONG, addresses as the host has them), for VPrintf through DOSBase. */
LONG Printf(CONST_STRPTR format, ...)
{
    std::vector<unsigned char> stream(1);
    va_list arguments;
    va_start(arguments, format);
    for (const char *c = format; c && *c; ++c)
    {
        if (*c != '%' || *++c == '%')
            continue;
        while (*c && strchr("-0123456789.l", *c))
            ++c;
        if (!*c)
            break;
        if (*c == 's' || *c == 'b')
        {
            const void *address = va_arg(arguments, const void *);
            stream.insert(stream.end() - 1, (const unsigned char *)&address,
                          (const unsigned char *)&address + sizeof address);
        }
        else if (strchr("duxc", *c))
        {
            const LONG number = va_arg(arguments, LONG);
            stream.insert(stream.end() - 1, (const unsigned char *)&number,
                          (const unsigned char *)&number + sizeof number);
        }
    }
    va_end(arguments);
    return LVO_VPrintf(DOSBase, format, stream.data());
}

struct Screen *LVO_LockPubScreen(struct IntuitionBase *base, CONST_STRPTR name)
{
    checkBase(base, hosted::IntuitionLibraryIndex, true, "LockPubScreen");
    return calls::LockPubScreen(name);
}

void LVO_UnlockPubScreen(struct IntuitionBase *base, CONST_STRPTR name, struct Screen *screen)
{
    checkBase(base, hosted::IntuitionLibraryIndex, true, "UnlockPubScreen");
    calls::UnlockPubScreen(name, screen);
}

/* As the program's <stdio.h> declares it. */
/* ixemul's puts, which a program built by the platform's compiler calls for a printf of a plain line. */
extern "C" int ixemul_puts(const char *text)
{
    return calls::cPuts(text);
}

extern "C" int ixemul_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

extern "C" int ixemul_printf(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = calls::cVPrintf(format, arguments);
    va_end(arguments);
    return written;
}
