/* SPDX-License-Identifier: MIT */
/* A program file of the tests' own, built by each platform's compiler as the tool is, for what the tool's
 * own file never makes the loaders do: every call of the build's table of calls at least once (each
 * interface slot and library vector the loader serves, Delay among them), a hook the machine calls
 * back, several atexit functions, and data reached through relocations of every low half (an address
 * whose low 16 bits are 0x8000 or more needs R_PPC_ADDR16_HA's carry). It prints what each call gave;
 * tests/executables/exercise.sh holds its console and trace to what they must be. */
#if defined(__MORPHOS__)
#define __IXEMUL_EXEC_MIXING_ALLOWED
#endif

#include <exec/types.h>
#include <devices/input.h>
#include <dos/dos.h>
#include <dos/rdargs.h>
#include <exec/io.h>
#include <exec/memory.h>
#include <intuition/screens.h>
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>
#if defined(__amigaos4__)
#include <exec/exectags.h>
#include <proto/wb.h>
#include <utility/hooks.h>
#include <workbench/workbench.h>
#endif
#include <stdio.h>
#include <stdlib.h>

/* What it prints, through dos.library's VPrintf (the C library's printf is not one of the calls the
 * programs make): `format` with up to two LONG arguments, as RawDoFmt takes them. */
static void say(const char *format, LONG a = 0, LONG b = 0)
{
    LONG arguments[2] = {a, b};
#if defined(__amigaos4__)
    IDOS->VPrintf(format, arguments);
#else
    VPrintf(format, arguments);
#endif
}

#if defined(__MORPHOS__)
struct IntuitionBase *IntuitionBase;
#endif

/* 64 KiB of words, each its own index: whatever address the loader places them at, half of the reads
 * below go through an address whose low half is 0x8000 or more. */
struct Words
{
    LONG word[16384];
    constexpr Words() : word()
    {
        for (int i = 0; i < 16384; ++i)
            word[i] = i;
    }
};
Words words;

/* The word at byte `offset`, each read through a relocation pair of its own (the compiler would reach
 * them all from one). */
template <int offset> static LONG wordAt()
{
    LONG value;
    asm volatile("lis %0, words+%1@ha\n\tlwz %0, words+%1@l(%0)" : "=b"(value) : "i"(offset));
    return value;
}

static void first(void)
{
    puts("atexit: first registered, last run");
}
static void second(void)
{
    puts("atexit: second");
}
static void third(void)
{
    puts("atexit: third registered, first run");
}

/* ATEXIT=N: functions registered until N are, three above among them; how many the C library took, and
 * how many of them ran. */
static LONG ran = 0;
static void counted(void)
{
    ++ran;
}
static LONG taken = 3;
static void tally(void)
{
    say("atexit: %ld taken, %ld ran before this\n", taken, ran);
}
static void registerUpTo(LONG wanted)
{
    bool room = wanted > taken && atexit(tally) == 0;
    taken += room;
    while (room && taken < wanted)
    {
        room = atexit(counted) == 0;
        taken += room;
    }
    say("atexit: %ld asked, %ld taken\n", wanted, taken);
}

/* PRINT=N: one VPrintf of N fields 9999 characters wide: output far larger than the program's memory,
 * made by one call. */
static void printWide(LONG count)
{
#if defined(__amigaos4__)
    char *format = (char *)IExec->AllocVecTags(7 * count + 1, TAG_END);
    LONG *arguments = (LONG *)IExec->AllocVecTags(4 * count, AVT_ClearWithValue, 0, TAG_END);
#else
    char *format = (char *)AllocMem(7 * count + 1, MEMF_ANY);
    LONG *arguments = (LONG *)AllocMem(4 * count, MEMF_CLEAR);
#endif
    if (!format || !arguments)
        return;
    for (LONG i = 0; i < count; ++i)
        for (int c = 0; c < 7; ++c)
            format[7 * i + c] = "%9999ld"[c];
    format[7 * count] = 0;
#if defined(__amigaos4__)
    const LONG written = IDOS->VPrintf(format, arguments);
    IExec->FreeVec(arguments);
    IExec->FreeVec(format);
#else
    const LONG written = VPrintf(format, arguments);
    FreeMem(arguments, 4 * count);
    FreeMem(format, 7 * count + 1);
#endif
    say("\nPRINT: %ld written\n", written);
}

/* HOLD=N: N blocks of one byte each, kept (the machine reports them as leaks). */
static void holdBlocks(LONG count)
{
    LONG held = 0;
#if defined(__amigaos4__)
    while (held < count && IExec->AllocVecTags(1, TAG_END))
        ++held;
#else
    while (held < count && AllocMem(1, MEMF_ANY))
        ++held;
#endif
    say("HOLD: %ld held\n", held);
}

#if defined(__amigaos4__)
/* The hook Workbench calls for each icon of the window: each answer is the icon's index, 0 unselects.
 * JUMP: its first call jumps out of it, back to the program's main, as a longjmp may (the compiler's own,
 * which needs no call of the C library's). */
static ULONG answers = 0;
static bool jumpOut = false;
static void *outOfHook[5];
static ULONG iconHook(struct Hook *, APTR, struct IconSelectMsg *message)
{
    say("hook: %s\n", (LONG)message->ism_Name);
    if (jumpOut)
        __builtin_longjmp(outOfHook, 1);
    return answers++ % 2 ? ISMACTION_Select : ISMACTION_Unselect;
}
#endif

int main(void)
{
    const LONG sum = wordAt<0x0000>() + wordAt<0x1000>() + wordAt<0x2000>() + wordAt<0x3000>() +
                     wordAt<0x4000>() + wordAt<0x5000>() + wordAt<0x6000>() + wordAt<0x7000>() +
                     wordAt<0x8000>() + wordAt<0x9000>() + wordAt<0xA000>() + wordAt<0xB000>() +
                     wordAt<0xC000>() + wordAt<0xD000>() + wordAt<0xE000>() + wordAt<0xF000>() +
                     wordAt<0xFFFC>();
    const LONG expected = 120 * 1024 + 16383; /* the indexes: 1024 * (0 + 1 + ... + 15), and the last */
    puts(sum == expected ? "words: read where they lie" : "words: read elsewhere");

    atexit(first);
    atexit(second);
    atexit(third);

#if defined(__amigaos4__)
    struct Library *library = IExec->OpenLibrary("intuition.library", 39);
    struct IntuitionIFace *intuition = (struct IntuitionIFace *)IExec->GetInterface(library, "main", 1, NULL);
    puts(library && intuition ? "intuition: opened" : "intuition: missing");
    struct MsgPort *port = (struct MsgPort *)IExec->AllocSysObjectTags(ASOT_PORT, TAG_END);
    struct IOStdReq *request = (struct IOStdReq *)IExec->AllocSysObjectTags(
        ASOT_IOREQUEST, ASOIOR_Size, sizeof(struct IOStdReq), ASOIOR_ReplyPort, port, TAG_END);
    say("OpenDevice: %ld\n", IExec->OpenDevice("input.device", 0, (struct IORequest *)request, 0));
    request->io_Command = 999;
    say("DoIO: %ld\n", IExec->DoIO((struct IORequest *)request));
    IExec->CloseDevice((struct IORequest *)request);
    APTR block = IExec->AllocVecTags(16, AVT_Type, MEMF_SHARED, TAG_END);
    IExec->FreeVec(block);
    /* The same calls through their tag-list forms, each a slot of its own. */
    struct TagItem noTags[] = {{TAG_END, 0}}, shared[] = {{AVT_Type, MEMF_SHARED}, {TAG_END, 0}};
    struct MsgPort *spare = (struct MsgPort *)IExec->AllocSysObject(ASOT_PORT, noTags);
    IExec->FreeSysObject(ASOT_PORT, spare);
    block = IExec->AllocVecTagList(16, shared);
    IExec->FreeVec(block);
    struct RDArgs *rdargs = (struct RDArgs *)IDOS->AllocDosObject(DOS_RDARGS, NULL);
    /* In the program's data, zero from the start: zeroing nine words on the stack takes memset, a call of the
     * C library's that the loader does not serve. */
    static LONG slots[9];
    struct RDArgs *parsed =
        IDOS->ReadArgs("X/N,SCRIBBLE/S,LOOP/S,WAIT/S,GLUE/S,ATEXIT/N,JUMP/S,PRINT/N,HOLD/N", slots, rdargs);
    if (parsed && slots[8])
        holdBlocks(*(LONG *)slots[8]);
    const bool jump = parsed && slots[6];
    if (parsed && slots[7])
        printWide(*(LONG *)slots[7]);
    say("ReadArgs: %s, X %ld\n", (LONG)(parsed ? "parsed" : "failed"), slots[0] ? *(LONG *)slots[0] : -1);
    /* LOOP: the program runs for ever without a call; WAIT: it waits for ever, a second at a time; GLUE:
     * it registers atexit functions for ever, calls of its C library that are none of the machine's. */
    for (volatile int forever = parsed && slots[2]; forever;)
    {
    }
    while (parsed && slots[3])
        IDOS->Delay(50);
    while (parsed && slots[4])
        atexit(first);
    if (parsed && slots[5])
        registerUpTo(*(LONG *)slots[5]);
    if (parsed)
        IDOS->FreeArgs(parsed);
    IDOS->FreeDosObject(DOS_RDARGS, rdargs);
    say("IoErr: %ld\n", IDOS->IoErr());
    static const char path[] = "Work:Docs/Letter";
    say("PathPart: +%ld\n", (LONG)(IDOS->PathPart(path) - path));
    IDOS->Printf("Printf: %s %ld\n", "text", 12345L);
    LONG arguments[1] = {678};
    IDOS->VPrintf("VPrintf: %ld\n", arguments);
    IDOS->Delay(50);
    struct Screen *screen = intuition->LockPubScreen(NULL);
    say("LockPubScreen: %ldx%ld\n", screen ? screen->Width : 0, screen ? screen->Height : 0);
    intuition->UnlockPubScreen(NULL, screen);
    say("DoubleClick: %ld %ld\n", (LONG)intuition->DoubleClick(3, 900000, 4, 400000),
        (LONG)intuition->DoubleClick(3, 900000, 4, 400001));
    struct Library *wbLibrary = IExec->OpenLibrary("workbench.library", 39);
    struct WorkbenchIFace *workbench =
        (struct WorkbenchIFace *)IExec->GetInterface(wbLibrary, "main", 1, NULL);
    struct List *selected = NULL;
    struct TagItem getList[] = {{WBCTRLA_GetSelectedIconList, (ULONG)&selected}, {TAG_END, 0}};
    if (workbench->WorkbenchControlA(NULL, getList) && selected)
    {
        for (struct Node *node = selected->lh_Head; node->ln_Succ; node = node->ln_Succ)
            say("selected: %s\n", (LONG)node->ln_Name);
        workbench->WorkbenchControl(NULL, WBCTRLA_FreeSelectedIconList, selected, TAG_END);
    }
    struct Hook hook = {};
    hook.h_Entry = (HOOKFUNC)(void (*)(void))iconHook;
    jumpOut = jump;
    if (jump && !__builtin_setjmp(outOfHook))
        workbench->ChangeWorkbenchSelection("Work:Docs", &hook, WBSELA_GetFullName, TRUE, TAG_END);
    if (jump)
        say("jumped out of the hook\n");
    jumpOut = false;
    workbench->ChangeWorkbenchSelection("Work:Docs", &hook, WBSELA_GetFullName, TRUE, TAG_END);
    struct TagItem fullName[] = {{WBSELA_GetFullName, TRUE}, {TAG_END, 0}};
    workbench->ChangeWorkbenchSelectionA(NULL, &hook, fullName);
    IExec->DropInterface((struct Interface *)workbench);
    IExec->CloseLibrary(wbLibrary);
    IExec->FreeSysObject(ASOT_IOREQUEST, request);
    IExec->FreeSysObject(ASOT_PORT, port);
    IExec->DropInterface((struct Interface *)intuition);
    IExec->CloseLibrary(library);
#else
    struct Library *library = OpenLibrary("intuition.library", 36);
    puts(library ? "intuition: opened" : "intuition: missing");
    struct MsgPort *port = CreateMsgPort();
    struct IOStdReq *request = (struct IOStdReq *)CreateIORequest(port, sizeof(struct IOStdReq));
    say("OpenDevice: %ld\n", OpenDevice("input.device", 0, (struct IORequest *)request, 0));
    request->io_Command = 999;
    say("DoIO: %ld\n", DoIO((struct IORequest *)request));
    CloseDevice((struct IORequest *)request);
    APTR block = AllocMem(16, MEMF_PUBLIC);
    FreeMem(block, 16);
    struct RDArgs *rdargs = (struct RDArgs *)AllocDosObject(DOS_RDARGS, NULL);
    LONG slots[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    struct RDArgs *parsed =
        ReadArgs("X/N,SCRIBBLE/S,LOOP/S,WAIT/S,GLUE/S,ATEXIT/N,PRINT/N,HOLD/N", slots, rdargs);
    if (parsed && slots[7])
        holdBlocks(*(LONG *)slots[7]);
    if (parsed && slots[6])
        printWide(*(LONG *)slots[6]);
    say("ReadArgs: %s, X %ld\n", (LONG)(parsed ? "parsed" : "failed"), slots[0] ? *(LONG *)slots[0] : -1);
    for (volatile int forever = parsed && slots[2]; forever;)
    {
    }
    while (parsed && slots[3])
        Delay(50);
    while (parsed && slots[4])
        atexit(first);
    if (parsed && slots[5])
        registerUpTo(*(LONG *)slots[5]);
    /* SCRIBBLE: the program writes the end of its EmulHandle, memory it was given, as a program may: the
     * machine must go on as before. */
    if (parsed && slots[1])
        asm volatile("li 9, 0x1234\n\tstw 9, 1020(2)" : : : "r9", "memory");
    if (parsed)
        FreeArgs(parsed);
    FreeDosObject(DOS_RDARGS, rdargs);
    say("IoErr: %ld\n", IoErr());
    static const char path[] = "Work:Docs/Letter";
    say("PathPart: +%ld\n", (LONG)(PathPart(path) - path));
    LONG arguments[1] = {678};
    VPrintf("VPrintf: %ld\n", arguments);
    Delay(50);
    IntuitionBase = (struct IntuitionBase *)library;
    struct Screen *screen = LockPubScreen(NULL);
    say("LockPubScreen: %ldx%ld\n", screen ? screen->Width : 0, screen ? screen->Height : 0);
    UnlockPubScreen(NULL, screen);
    say("DoubleClick: %ld %ld\n", (LONG)DoubleClick(3, 900000, 4, 400000),
        (LONG)DoubleClick(3, 900000, 4, 400001));
    DeleteIORequest(request);
    DeleteMsgPort(port);
    CloseLibrary(library);
#endif
    return 0;
}
