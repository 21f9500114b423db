/* SPDX-License-Identifier: MIT */
/* The platform calls that both builds make alike, as a binding makes them: each writes its trace line
 * (its arguments and result shown the same way in both builds), lets the description fail it, and hands
 * it to its service. A binding checks what only it can (the base or interface it was called through)
 * and then calls one of these; the calls only one build has stay in its binding. */
#ifndef MIVORA_HOSTED_CALLS_H
#define MIVORA_HOSTED_CALLS_H

#include <exec/types.h>

#include <stdarg.h>

struct Library;
struct IORequest;
struct RDArgs;
struct Screen;
struct TagItem;

namespace hosted
{
namespace calls
{

struct Library *OpenLibrary(CONST_STRPTR name, ULONG version);
void CloseLibrary(struct Library *library);
LONG OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags);
void CloseDevice(struct IORequest *request);
LONG DoIO(struct IORequest *request);

APTR AllocDosObject(ULONG type, const struct TagItem *tags);
void FreeDosObject(ULONG type, APTR object);
struct RDArgs *ReadArgs(CONST_STRPTR templ, LONG *array, struct RDArgs *rdargs);
void FreeArgs(struct RDArgs *rdargs);
STRPTR PathPart(CONST_STRPTR path);
LONG IoErr();
LONG VPrintf(CONST_STRPTR format, CONST_APTR arguments);

struct Screen *LockPubScreen(CONST_STRPTR name);
void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen);

/* The C library's (newlib's, ixemul's): their output goes to the process's console. */
int cPuts(const char *text);
int cVPrintf(const char *format, va_list arguments) __attribute__((format(printf, 1, 0)));

} // namespace calls
} // namespace hosted

#endif
