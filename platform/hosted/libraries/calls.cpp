/* SPDX-License-Identifier: MIT */
#include "calls.h"

#include "argument_parser.h"
#include "console.h"
#include "dos.h"
#include "exec.h"
#include "intuition.h"

#include <dos/dos.h>

namespace hosted
{
namespace calls
{

namespace
{

Argument dosObjectType(ULONG type)
{
    return type == DOS_RDARGS ? word("DOS_RDARGS") : number(type);
}

} // namespace

struct Library *OpenLibrary(CONST_STRPTR name, ULONG version)
{
    Call call(Entry::OpenLibrary, {text(name), number(version)});
    return call.returns(openLibrary(name, version, call));
}

void CloseLibrary(struct Library *library)
{
    Call call(Entry::CloseLibrary, {object(library)});
    closeLibrary(library);
}

LONG OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags)
{
    Call call(Entry::OpenDevice, {text(name), number(unit), object(request), number(flags)});
    return call.returns(openDevice(name, unit, request, flags, call));
}

void CloseDevice(struct IORequest *request)
{
    Call call(Entry::CloseDevice, {object(request)});
    closeDevice(request);
}

LONG DoIO(struct IORequest *request)
{
    /* What the request asks for is shown as it stands when the call is made. */
    Call call(Entry::DoIO, {tracing() ? Argument(describeRequest(request)) : object(request)});
    return call.returns(doIO(request, call));
}

APTR AllocDosObject(ULONG type, const struct TagItem *tags)
{
    Call call(Entry::AllocDosObject, {dosObjectType(type), hosted::tags(tags)});
    return call.returns(allocDosObject(type, call));
}

void FreeDosObject(ULONG type, APTR freed)
{
    Call call(Entry::FreeDosObject, {dosObjectType(type), object(freed)});
    freeDosObject(type, freed);
}

/* A failed parse shows its IoErr, since the program does not ask for it. */
struct RDArgs *ReadArgs(CONST_STRPTR templ, LONG *array, struct RDArgs *rdargs)
{
    Call call(Entry::ReadArgs, {text(templ), array ? "array" : "NULL", object(rdargs)});
    struct RDArgs *result = readArgs(templ, array, rdargs, call);
    return call.returns(result,
                        [result] { return result ? nameOf(result) : "NULL, IoErr " + decimal(ioErr()); });
}

void FreeArgs(struct RDArgs *rdargs)
{
    Call call(Entry::FreeArgs, {object(rdargs)});
    freeArgs(rdargs);
}

/* The position PathPart points at, as an offset into the path. */
STRPTR PathPart(CONST_STRPTR path)
{
    Call call(Entry::PathPart, {text(path)});
    STRPTR part = pathPart(path);
    return call.returns(part,
                        [part, path] { return part ? "+" + decimal(part - path) : std::string("NULL"); });
}

LONG IoErr()
{
    Call call(Entry::IoErr, {});
    return call.returns(ioErr());
}

LONG VPrintf(CONST_STRPTR format, CONST_APTR arguments)
{
    Call call(Entry::VPrintf, {text(format), arguments ? "args" : "NULL"});
    return call.returns(vprintf(format, arguments, call));
}

struct Screen *LockPubScreen(CONST_STRPTR name)
{
    Call call(Entry::LockPubScreen, {text(name)});
    return call.returns(lockPubScreen(name, call));
}

void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    Call call(Entry::UnlockPubScreen, {text(name), object(screen)});
    unlockPubScreen(name, screen);
}

int cPuts(const char *line)
{
    Call call(Entry::puts, {text(line)});
    return call.returns((LONG)clibPuts(line, call));
}

int cVPrintf(const char *format, va_list arguments)
{
    Call call(Entry::printf, {text(format)});
    return call.returns((LONG)clibPrintf(format, arguments, call));
}

} // namespace calls
} // namespace hosted
