/* The services of the hosted machine, as the two bindings call them. Each takes the traced call, so
 * that it can fail the platform's way when the description injects a fault, and name the call that
 * acquired what it hands out. The bindings differ only in how a program reaches these. */
#ifndef MIVORA_HOSTED_SERVICES_H
#define MIVORA_HOSTED_SERVICES_H

#include "trace.h"

namespace hosted
{

/* exec */
struct Library *openLibrary(CONST_STRPTR name, ULONG version, Call &call);
void closeLibrary(struct Library *library);
bool isLibrary(const struct Library *library, LibraryIndex index);
/* The main interface of an open library: whether it has one; the binding owns the interface record. */
bool getInterface(struct Library *library, CONST_STRPTR name, ULONG version, const void *interface,
                  Call &call);
void dropInterface(const void *interface);
/* `fill`: the byte to fill the block with, or -1 for none asked. */
APTR allocVec(ULONG size, ULONG attributes, int fill, Call &call);
void freeVec(APTR block);
APTR allocMem(ULONG size, ULONG attributes, Call &call);
void freeMem(APTR block, ULONG size);
struct MsgPort *createMsgPort(Call &call);
void deleteMsgPort(struct MsgPort *port);
struct IORequest *createIORequest(struct MsgPort *port, ULONG size, Call &call);
void deleteIORequest(struct IORequest *request);
LONG openDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags, Call &call);
void closeDevice(struct IORequest *request);
LONG doIO(struct IORequest *request, Call &call);
std::string describeRequest(const struct IORequest *request);

/* dos */
APTR allocDosObject(ULONG type, Call &call);
void freeDosObject(ULONG type, APTR object);
struct RDArgs *readArgs(CONST_STRPTR templ, LONG *slots, struct RDArgs *rdargs, Call &call);
void freeArgs(struct RDArgs *rdargs);
enum class TemplateItemKind
{
    Number,
    Switch,
    Text
};
bool templateItemKinds(CONST_STRPTR templ, std::vector<TemplateItemKind> &kinds);
STRPTR pathPart(CONST_STRPTR path);
LONG strToLong(CONST_STRPTR text, LONG *value);
/* Formats as RawDoFmt does: arguments packed in a stream (WORD without `l`, LONG with it, addresses). */
std::string rawDoFmt(CONST_STRPTR format, const void *arguments);
LONG vprintf(CONST_STRPTR format, const void *arguments, Call &call);
LONG ioErr();
void setIoErr(LONG error);

/* intuition */
struct Screen *lockPubScreen(CONST_STRPTR name, Call &call);
void unlockPubScreen(CONST_STRPTR name, struct Screen *screen);

/* workbench */
BOOL workbenchControl(CONST_STRPTR name, const struct TagItem *tags, Call &call);
BOOL changeWorkbenchSelection(CONST_STRPTR name, struct Hook *hook, const struct TagItem *tags, Call &call);

/* the C library's console output */
int clibPuts(const char *text, Call &call);
int clibWrite(const std::string &text, Call &call);

/* the console */
/* The platform's line buffer: a command line, or a line typed after `?`, holds at most this many
 * characters before its line feed. */
constexpr size_t maxLineLength = 4095;
/* Writes to the console; false when the output failed (a full disk, a reader gone). */
bool consoleWrite(const char *data, size_t length);
enum class LineRead
{
    Line,   /* a whole line, ended by a line feed or by the end of the input */
    End,    /* nothing left to read */
    TooLong /* more than `limit` characters before a line feed; the rest is left unread */
};
LineRead consoleReadLine(std::string &line, size_t limit);

} // namespace hosted

#endif
