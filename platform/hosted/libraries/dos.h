/* SPDX-License-Identifier: MIT */
/* dos: the parser object and what each parse allocated, the process's command line, PathPart, StrToLong,
 * formatted output to the console, and IoErr. The argument parser itself is argument_parser.h. */
#ifndef MIVORA_HOSTED_DOS_H
#define MIVORA_HOSTED_DOS_H

#include "machine/call.h"

#include <dos/rdargs.h>

#include <string>
#include <vector>

namespace hosted
{

/* AllocDosObject's and FreeDosObject's type, as the trace shows it. */
Argument dosObjectType(ULONG type);
/* ReadArgs' result in the trace: a failed parse shows its IoErr, since the program does not ask for it. */
std::string readArgsShown(const struct RDArgs *result);
/* PathPart's result in the trace: the position it points at, as an offset into the path. */
struct PathPartShown
{
    CONST_STRPTR path;
    std::string operator()(STRPTR part) const;
};
inline PathPartShown pathPartShown(CONST_STRPTR path)
{
    return {path};
}
APTR allocDosObject(ULONG type, Call &call);
void freeDosObject(ULONG type, APTR object);
void freeArgs(struct RDArgs *rdargs);
STRPTR pathPart(CONST_STRPTR path);
LONG strToLong(CONST_STRPTR text, LONG *value);
/* VPrintf(format, arguments): RawDoFmt's text on the console; its length, or -1 when the output failed. */
LONG vprintf(CONST_STRPTR format, const void *arguments, Call &call);
LONG ioErr();
/* Delay(ticks): the process waits that many fiftieths of a second, which the machine's time passes at
 * once (the host is not kept waiting). MorphOS's Delay takes a LONG: a wait below zero passes no time
 * here. */
void delay(ULONG ticks);
void delay(LONG ticks);
/* What ReadArgs stores in the slot of a switch that is given: the platform's DOSTRUE (a test seam may
 * choose another). */
LONG givenSwitchValue();
void setIoErr(LONG error);

/* The process's command line, as its start-up gives it (ending in a line feed). */
const std::string &commandLine();
void setCommandLine(const std::string &line);

/* The parses dos keeps for FreeArgs. */
bool isParserObject(const struct RDArgs *rdargs);
bool holdsParse(const struct RDArgs *rdargs);
/* `storage`: the blocks the parse allocated; `ownRecord`: the parse made its own parser object. */
void keepParse(struct RDArgs *rdargs, const std::vector<void *> &storage, bool ownRecord, const Call &call);

} // namespace hosted

#endif
