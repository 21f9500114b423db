/* SPDX-License-Identifier: MIT */
/* AmigaOS 4 interfaces over the hosted machine: each method is one trace line, one fault check, then the
 * machine's service, made from its entry in the table of calls (machine/calls.def). What is AmigaOS 4's
 * own to serve (which interface a library hands out, system objects, AllocVecTags' tags) is here. A call
 * through an interface that is not held (dropped, or never got) is reported. */
#include <exec/exectags.h>
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>
#include <proto/wb.h>

#include "libraries/argument_parser.h"
#include "libraries/console.h"
#include "libraries/dos.h"
#include "libraries/exec.h"
#include "libraries/intuition.h"
#include "libraries/workbench.h"
#include "machine/call_table.h"
#include "machine/ledger.h"
#include "machine/records.h"
#include "machine/report.h"

/* The table's entries name the machine's services and formats as its rooms do. */
using namespace hosted;

IntuitionIFace amigaos4IntuitionInterface;
WorkbenchIFace amigaos4WorkbenchInterface;
/* The main interfaces of utility.library and newlib.library, which only a program file's own start-up
 * asks for (the loader serves their methods). */
Interface amigaos4UtilityInterface, amigaos4NewlibInterface;
extern ExecIFace amigaos4ExecInterface;
extern DOSIFace amigaos4DosInterface;

namespace
{

Argument sysObjectType(ULONG type)
{
    return type == ASOT_PORT        ? word("ASOT_PORT")
           : type == ASOT_IOREQUEST ? word("ASOT_IOREQUEST")
                                    : number(type);
}

/* The tags this build's calls take, as the trace names them. */
const TagName knownTags[] = {
    {AVT_Type, "AVT_Type", Shown::Flags},
    {AVT_ClearWithValue, "AVT_ClearWithValue", Shown::Hex},
    {ASOIOR_Size, "ASOIOR_Size", Shown::Number},
    {ASOIOR_ReplyPort, "ASOIOR_ReplyPort", Shown::Object},
    {WBCTRLA_GetSelectedIconList, "WBCTRLA_GetSelectedIconList", Shown::Object},
    {WBCTRLA_FreeSelectedIconList, "WBCTRLA_FreeSelectedIconList", Shown::Object},
    {WBCTRLA_AllowLoneIcons, "WBCTRLA_AllowLoneIcons", Shown::Boolean},
    {WBSELA_GetFullName, "WBSELA_GetFullName", Shown::Boolean},
};

Argument namedTags(const struct TagItem *tags)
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
void checkHeld(const Interface *interface, Entry entry)
{
    if (!held("interface", interface))
        misuse(std::string(entryName(entry)) + " through " + nameOf(interface) +
               ", an interface that is not held");
}

void checkThrough(const ExecIFace *, Entry) {}
void checkThrough(const DOSIFace *, Entry) {}
void checkThrough(const IntuitionIFace *interface, Entry entry)
{
    checkHeld(interface, entry);
}
void checkThrough(const WorkbenchIFace *interface, Entry entry)
{
    checkHeld(interface, entry);
}

/* GetInterface(library, "main", 1, NULL): each library's main interface is one record, handed out to
 * whoever asks while the library is open. */
struct Interface *mainInterface(struct Library *library, CONST_STRPTR name, ULONG version, Call &call)
{
    Interface *interface = nullptr;
    if (isLibrary(library, IntuitionLibraryIndex))
        interface = &amigaos4IntuitionInterface;
    else if (isLibrary(library, WorkbenchLibraryIndex))
        interface = &amigaos4WorkbenchInterface;
    else if (isLibrary(library, ExecLibraryIndex))
        interface = &amigaos4ExecInterface;
    else if (isLibrary(library, DosLibraryIndex))
        interface = &amigaos4DosInterface;
    else if (isLibrary(library, UtilityLibraryIndex))
        interface = &amigaos4UtilityInterface;
    else if (isLibrary(library, NewlibLibraryIndex))
        interface = &amigaos4NewlibInterface;
    if (!interface || !getInterface(library, name, version, interface, call))
        return nullptr;
    interface->Data.LibBase = library;
    interface->Data.Version = 1;
    interface->Data.Link.ln_Name = (char *)"main";
    return interface;
}

/* AllocSysObjectTags(ASOT_PORT, TAG_END), and (ASOT_IOREQUEST, ASOIOR_Size, n, ASOIOR_ReplyPort, port,
 * TAG_END): exec's message ports and I/O requests, made the way CreateMsgPort and CreateIORequest make
 * them. The other object types are not served (none). */
APTR allocSysObject(ULONG type, const struct TagItem *tags, Call &call)
{
    if (type == ASOT_PORT)
        return createMsgPort(call);
    if (type != ASOT_IOREQUEST)
        return nullptr;
    const struct TagItem *size = findTag(tags, ASOIOR_Size), *reply = findTag(tags, ASOIOR_ReplyPort);
    return createIORequest(reply ? (struct MsgPort *)(uintptr_t)reply->ti_Data : nullptr,
                           size ? size->ti_Data : (ULONG)sizeof(struct IORequest), call);
}

void freeSysObject(ULONG type, APTR object)
{
    if (type == ASOT_PORT)
        deleteMsgPort((struct MsgPort *)object);
    else if (type == ASOT_IOREQUEST)
        deleteIORequest((struct IORequest *)object);
    else if (object)
        misuse("FreeSysObject(" + decimal(type) + ", " + nameOf(object) + "): not a type that was allocated");
}

/* AllocVecTags(size, AVT_Type, MEMF_SHARED, TAG_END): a block of the given memory type, filled with the
 * AVT_ClearWithValue byte when one is given. */
APTR allocVecTagList(ULONG size, const struct TagItem *tags, Call &call)
{
    const struct TagItem *type = findTag(tags, AVT_Type), *fill = findTag(tags, AVT_ClearWithValue);
    return allocVec(size, type ? type->ti_Data : MEMF_ANY, fill ? (int)(fill->ti_Data & 0xFF) : -1, call);
}

} // namespace

/* The methods, from the table of calls; a program file's own (the loader's) are not among them. */
#define AMIGAOS4_METHOD(library, name, can_fail, returns, parameters, arguments, shown, service, result,     \
                        interface, method, ...)                                                              \
    returns interface##IFace::method parameters {                                                            \
        checkThrough(this, Entry::name);                                                                     \
        MIVORA_SERVE(name, shown, service, result)                                                           \
    }
#define AMIGAOS4_LINEAR AMIGAOS4_METHOD
#define AMIGAOS4_VARIADIC AMIGAOS4_METHOD
#define AMIGAOS4_C MIVORA_C_FUNCTION
#define AMIGAOS4_C_PRINTF MIVORA_C_PRINTF
#define AMIGAOS4_LOADER(...)
#define AMIGAOS4_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, service, result, amigaos4,      \
             morphos)                                                                                        \
    MIVORA_BIND(AMIGAOS4_, amigaos4, library, name, can_fail, returns, parameters, arguments, shown,         \
                service, result)
#include "machine/calls.def"
#undef CALL

extern "C" void mivora_address_too_wide(const void *address)
{
    misuse("an address above the platform's 32 bits was passed in a tag list or argument stream");
    (void)address;
}
