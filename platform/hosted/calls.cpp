#include "calls.h"

#include "argument_parser.h"
#include "dos.h"
#include "exec.h"
#include "intuition.h"
#include "memory.h"

#include <dos/dos.h>

namespace hosted
{
namespace calls
{

namespace
{

std::string dosObjectType(ULONG type)
{
    return type == DOS_RDARGS ? "DOS_RDARGS" : decimal(type);
}

/* `ioreq#1{io_Command=11, io_Length=22, io_Data=mem#1}`: what DoIO is asked to do. */
std::string describeRequest(const struct IORequest *request)
{
    if (!request || !readable(request, sizeof(struct IOStdReq)))
        return nameOf(request);
    const auto *std = (const struct IOStdReq *)request;
    return nameOf(request) + "{io_Command=" + decimal(std->io_Command) +
           ", io_Length=" + decimal(std->io_Length) + ", io_Data=" + nameOf(std->io_Data) + "}";
}

} // namespace

struct Library *OpenLibrary(CONST_STRPTR name, ULONG version)
{
    Call call(Entry::OpenLibrary, {quoted(name), decimal(version)});
    return call.returns(openLibrary(name, version, call));
}

void CloseLibrary(struct Library *library)
{
    Call call(Entry::CloseLibrary, {nameOf(library)});
    closeLibrary(library);
}

LONG OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags)
{
    Call call(Entry::OpenDevice, {quoted(name), decimal(unit), nameOf(request), decimal(flags)});
    return call.returns(openDevice(name, unit, request, flags, call));
}

void CloseDevice(struct IORequest *request)
{
    Call call(Entry::CloseDevice, {nameOf(request)});
    closeDevice(request);
}

LONG DoIO(struct IORequest *request)
{
    Call call(Entry::DoIO, {describeRequest(request)});
    return call.returns(doIO(request, call));
}

APTR AllocDosObject(ULONG type, const struct TagItem *tags)
{
    Call call(Entry::AllocDosObject, {dosObjectType(type), tagList(tags)});
    return call.returns(allocDosObject(type, call));
}

void FreeDosObject(ULONG type, APTR object)
{
    Call call(Entry::FreeDosObject, {dosObjectType(type), nameOf(object)});
    freeDosObject(type, object);
}

/* A failed parse shows its IoErr, since the program does not ask for it. */
struct RDArgs *ReadArgs(CONST_STRPTR templ, LONG *array, struct RDArgs *rdargs)
{
    Call call(Entry::ReadArgs, {quoted(templ), array ? "array" : "NULL", nameOf(rdargs)});
    struct RDArgs *result = readArgs(templ, array, rdargs, call);
    return call.returns(result, result ? nameOf(result) : "NULL, IoErr " + decimal(ioErr()));
}

void FreeArgs(struct RDArgs *rdargs)
{
    Call call(Entry::FreeArgs, {nameOf(rdargs)});
    freeArgs(rdargs);
}

/* The position PathPart points at, as an offset into the path. */
STRPTR PathPart(CONST_STRPTR path)
{
    Call call(Entry::PathPart, {quoted(path)});
    STRPTR part = pathPart(path);
    return call.returns(part, part ? "+" + decimal(part - path) : "NULL");
}

LONG IoErr()
{
    Call call(Entry::IoErr, {});
    return call.returns(ioErr());
}

LONG VPrintf(CONST_STRPTR format, CONST_APTR arguments)
{
    Call call(Entry::VPrintf, {quoted(format), arguments ? "args" : "NULL"});
    return call.returns(vprintf(format, arguments, call));
}

struct Screen *LockPubScreen(CONST_STRPTR name)
{
    Call call(Entry::LockPubScreen, {quoted(name)});
    return call.returns(lockPubScreen(name, call));
}

void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    Call call(Entry::UnlockPubScreen, {quoted(name), nameOf(screen)});
    unlockPubScreen(name, screen);
}

} // namespace calls
} // namespace hosted
