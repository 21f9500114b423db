/* AmigaOS 4 as a program sees it: libraries reached through their interfaces (IExec, IDOS from the
 * start-up; IIntuition, IWorkbench from GetInterface), and the C library (newlib) that owns the
 * process entry and calls main. */
#ifndef MIVORA_AMIGAOS4_H
#define MIVORA_AMIGAOS4_H

#include <stdio.h>
#include <string.h>

#include "records.h"
#include "varargs.h"

/* exec */
#define ASOT_IOREQUEST 0
#define ASOT_PORT 6
#define ASOIOR_Size 0x8000000Au
#define ASOIOR_ReplyPort 0x8000000Bu
#define AVT_Type 0x80000001u
#define AVT_ClearWithValue 0x80000006u

struct ExecBase
{
    struct Library LibNode;
};

struct IntuitionBase
{
    struct Library LibNode;
};

struct DosLibrary
{
    struct Library dl_lib;
};

/* The common head of every interface: the library it belongs to and its version. */
struct Interface
{
    struct
    {
        struct Library *LibBase;
        ULONG Version;
        CONST_STRPTR IFaceName;
    } Data;
};

struct ExecIFace : Interface
{
    struct Library *OpenLibrary(CONST_STRPTR name, ULONG version);
    void CloseLibrary(struct Library *library);
    struct Interface *GetInterface(struct Library *library, CONST_STRPTR name, ULONG version,
                                   const struct TagItem *tags);
    void DropInterface(struct Interface *interface);

    APTR AllocSysObject(ULONG type, const struct TagItem *tags);
    template <typename... Tags> APTR AllocSysObjectTags(ULONG type, Tags... tags)
    {
        hosted::TagListBuilder<sizeof...(Tags)> list(tags...);
        return AllocSysObject(type, list.items);
    }
    void FreeSysObject(ULONG type, APTR object);

    APTR AllocVecTagList(ULONG size, const struct TagItem *tags);
    template <typename... Tags> APTR AllocVecTags(ULONG size, Tags... tags)
    {
        hosted::TagListBuilder<sizeof...(Tags)> list(tags...);
        return AllocVecTagList(size, list.items);
    }
    void FreeVec(APTR block);

    LONG OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags);
    void CloseDevice(struct IORequest *request);
    LONG DoIO(struct IORequest *request);
};

struct DOSIFace : Interface
{
    APTR AllocDosObject(ULONG type, const struct TagItem *tags);
    void FreeDosObject(ULONG type, APTR object);
    struct RDArgs *ReadArgs(CONST_STRPTR templ, IPTR *array, struct RDArgs *rdargs);
    void FreeArgs(struct RDArgs *rdargs);
    STRPTR PathPart(CONST_STRPTR path);
    LONG IoErr();
    LONG VPrintf(CONST_STRPTR format, CONST_APTR arguments);
    template <typename... Args> LONG Printf(CONST_STRPTR format, Args... args)
    {
        hosted::FormatArguments<sizeof...(Args)> stream(args...);
        return PrintfStream(format, stream.bytes);
    }
    LONG PrintfStream(CONST_STRPTR format, CONST_APTR arguments);
};

struct IntuitionIFace : Interface
{
    struct Screen *LockPubScreen(CONST_STRPTR name);
    void UnlockPubScreen(CONST_STRPTR name, struct Screen *screen);
};

struct WorkbenchIFace : Interface
{
    BOOL WorkbenchControlA(CONST_STRPTR name, const struct TagItem *tags);
    template <typename... Tags> BOOL WorkbenchControl(CONST_STRPTR name, Tags... tags)
    {
        hosted::TagListBuilder<sizeof...(Tags)> list(tags...);
        return WorkbenchControlA(name, list.items);
    }
    BOOL ChangeWorkbenchSelectionA(CONST_STRPTR name, struct Hook *hook, const struct TagItem *tags);
    template <typename... Tags>
    BOOL ChangeWorkbenchSelection(CONST_STRPTR name, struct Hook *hook, Tags... tags)
    {
        hosted::TagListBuilder<sizeof...(Tags)> list(tags...);
        return ChangeWorkbenchSelectionA(name, hook, list.items);
    }
};

/* Given by the start-up. */
extern struct ExecIFace *IExec;
extern struct DOSIFace *IDOS;

/* newlib's line output, through the console like every other output of the process. */
extern "C" int newlib_puts(const char *text);

#ifndef MIVORA_BINDINGS
#define puts newlib_puts
/* newlib's start-up owns the process entry and calls the program's main. */
#define main mivora_main
#endif
int mivora_main(int argc, char **argv);

#endif
