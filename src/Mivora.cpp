/* SPDX-License-Identifier: MIT */
/*
 * Mivora: drive the mouse pointer from a shell or a script.
 *
 *   Mivora X=100 Y=50 CLICK
 *
 * Places the pointer of the default public screen at X, Y (a coordinate left out, or negative, keeps
 * the pointer where it is on that axis), clears the Workbench icon selection (UNSELECT, AmigaOS 4),
 * and clicks (CLICK) or double-clicks (DOUBLECLICK) the left button, in that order, by writing
 * synthetic events through input.device. The return code is always 0.
 */

#if defined(__amigaos4__)
/* IntuitionBase is intuition.library's own record type here, as on MorphOS, not a plain Library. */
#define __USE_BASETYPE__
#endif
#if defined(__MORPHOS__)
/* ixemul stays the C library (its start-up calls main, its printf is used) beside the native calls. */
#define __IXEMUL_EXEC_MIXING_ALLOWED
#endif

#include <exec/types.h>
#include <exec/memory.h>
#include <exec/io.h>
#include <devices/input.h>
#include <devices/inputevent.h>
#include <dos/dos.h>
#include <dos/rdargs.h>
#include <intuition/screens.h>
#if defined(__amigaos4__)
#include <exec/exectags.h>
#include <utility/hooks.h>
#include <workbench/workbench.h>
#endif

#include <proto/exec.h>
#include <proto/dos.h>
#include <proto/intuition.h>
#include <proto/wb.h>

#include <stdio.h>
#include <string.h>

#if defined(__amigaos4__)
/* Read by the version query, never by the program: a NUL, the tag, a NUL. */
static const char verstag[] = "\0$VER: Mivora 1.1 (24.10.2014)";
const char *ver __attribute__((used)) = verstag;
#elif defined(__AROS__)
/* For AROS's Version command, which finds the tag in the program file; read by nothing else. */
static const char verstag[] __attribute__((used)) = "\0$VER: Mivora 1.1 (24.10.2014)";
#endif

#define TEMPLATE "X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S"

enum
{
    ARG_X,
    ARG_Y,
    ARG_CLICK,
    ARG_DOUBLECLICK,
    ARG_UNSELECT,
    ARG_COUNT
};

struct IntuitionBase *IntuitionBase = NULL;
struct Library *WorkbenchBase = NULL;
#if defined(__amigaos4__)
struct IntuitionIFace *IIntuition = NULL;
struct WorkbenchIFace *IWorkbench = NULL;

struct Hook hookunSelectWorkbench;
#endif

int Initialize(void);
void DeInitialize(void);
void Mivora(LONG X, LONG Y);
void actionClick(void);
#if defined(__amigaos4__)
void actionUnSelect(void);
#endif

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
#if defined(__AROS__)
    /* AROS's ReadArgs takes slots as wide as an address (SIPTR, 64 bits on x86-64). */
    SIPTR rargs[ARG_COUNT] = {0, 0, 0, 0, 0};
#else
    LONG rargs[ARG_COUNT] = {0, 0, 0, 0, 0};
#endif
    LONG posX = -1, posY = -1;
    LONG SwitchCLICK = 0, SwitchDOUBLECLICK = 0, SwitchUNSELECT = 0;
    struct RDArgs *readargs;

#if defined(__amigaos4__)
    readargs = (struct RDArgs *)IDOS->AllocDosObject(DOS_RDARGS, NULL);
#else
    readargs = (struct RDArgs *)AllocDosObject(DOS_RDARGS, NULL);
#endif
    if (readargs)
    {
#if defined(__amigaos4__)
        if (IDOS->ReadArgs(TEMPLATE, rargs, readargs))
#else
        if (ReadArgs(TEMPLATE, rargs, readargs))
#endif
        {
            /* A number's slot holds its address; the number lives in the parser's storage, so it is copied
             * out before FreeArgs. */
            if (rargs[ARG_X])
                posX = *(LONG *)rargs[ARG_X];
            if (rargs[ARG_Y])
                posY = *(LONG *)rargs[ARG_Y];
            SwitchCLICK = (UWORD)rargs[ARG_CLICK];
            SwitchDOUBLECLICK = (UWORD)rargs[ARG_DOUBLECLICK];
            SwitchUNSELECT = (UWORD)rargs[ARG_UNSELECT];
#if defined(__amigaos4__)
            IDOS->FreeArgs(readargs);
#else
            FreeArgs(readargs);
#endif
        }
#if defined(__amigaos4__)
        IDOS->FreeDosObject(DOS_RDARGS, readargs);
#else
        FreeDosObject(DOS_RDARGS, readargs);
#endif
    }

    if (!Initialize())
    {
        /* Release what did open, so that no library stays open after a partial setup. */
        DeInitialize();
        return 0;
    }

    if (posX > -1 || posY > -1)
        Mivora(posX, posY);
#if defined(__amigaos4__)
    if (SwitchUNSELECT)
        actionUnSelect();
#else
    (void)SwitchUNSELECT;
#endif
    if (SwitchCLICK)
        actionClick();
    if (SwitchDOUBLECLICK)
    {
        actionClick();
        actionClick();
    }

    DeInitialize();
    return 0;
}

/* Opens intuition.library and workbench.library (and on AmigaOS 4 their main interfaces); every
 * request is made, one line printed for each that fails. */
int Initialize(void)
{
    int res = 1;

#if defined(__amigaos4__)
    IntuitionBase = (struct IntuitionBase *)IExec->OpenLibrary("intuition.library", 39);
    WorkbenchBase = IExec->OpenLibrary("workbench.library", 39);
    if (!WorkbenchBase)
    {
        puts("Unable to open 'workbench.library' ");
        res = 0;
    }
    if (!IntuitionBase)
    {
        puts("Unable to open 'intuition.library' V39");
        res = 0;
    }
    IWorkbench = (struct WorkbenchIFace *)IExec->GetInterface(WorkbenchBase, "main", 1, NULL);
    if (!IWorkbench)
    {
        puts("Unable to acquire IWorkbench Interface");
        res = 0;
    }
    IIntuition =
        (struct IntuitionIFace *)IExec->GetInterface((struct Library *)IntuitionBase, "main", 1, NULL);
    if (!IIntuition)
    {
        puts("Unable to acquire IIntuition Interface");
        res = 0;
    }
#else
    IntuitionBase = (struct IntuitionBase *)OpenLibrary("intuition.library", 36);
    WorkbenchBase = OpenLibrary("workbench.library", 36);
    if (!WorkbenchBase)
    {
        printf("Unable to open 'workbench.library' \n");
        res = 0;
    }
    if (!IntuitionBase)
    {
        printf("Unable to open 'intuition.library' V39\n");
        res = 0;
    }
#endif

    return res;
}

void DeInitialize(void)
{
#if defined(__amigaos4__)
    if (IIntuition)
        IExec->DropInterface((struct Interface *)IIntuition);
    if (IWorkbench)
        IExec->DropInterface((struct Interface *)IWorkbench);
    if (WorkbenchBase)
        IExec->CloseLibrary(WorkbenchBase);
    if (IntuitionBase)
        IExec->CloseLibrary((struct Library *)IntuitionBase);
#else
    if (WorkbenchBase)
        CloseLibrary(WorkbenchBase);
    if (IntuitionBase)
        CloseLibrary((struct Library *)IntuitionBase);
#endif
}

/* Places the pointer at X, Y on the default public screen; a negative value keeps the current position
 * on that axis. The screen stays locked only around the one write. */
void Mivora(LONG X, LONG Y)
{
    struct MsgPort *InputMP;
    struct InputEvent *FakeEvent;
    struct IEPointerPixel *NeoPix;
    struct IOStdReq *InputIO;
    struct Screen *PubScreen;

#if defined(__amigaos4__)
    if ((InputMP = (struct MsgPort *)IExec->AllocSysObjectTags(ASOT_PORT, TAG_END)))
    {
        if ((FakeEvent = (struct InputEvent *)IExec->AllocVecTags(sizeof(struct InputEvent), AVT_Type,
                                                                  MEMF_SHARED, TAG_END)))
        {
            /* The allocation is not cleared: no field the device receives may hold stale memory. */
            memset(FakeEvent, 0, sizeof(struct InputEvent));
            if ((NeoPix = (struct IEPointerPixel *)IExec->AllocVecTags(sizeof(struct IEPointerPixel),
                                                                       AVT_Type, MEMF_SHARED, TAG_END)))
            {
                if ((InputIO = (struct IOStdReq *)IExec->AllocSysObjectTags(
                         ASOT_IOREQUEST, ASOIOR_Size, sizeof(struct IOStdReq), ASOIOR_ReplyPort, InputMP,
                         TAG_END)))
                {
                    if (!IExec->OpenDevice("input.device", 0, (struct IORequest *)InputIO, 0))
                    {
                        if ((PubScreen = IIntuition->LockPubScreen(NULL)))
                        {
                            if (X < 0)
                                X = PubScreen->MouseX;
                            if (Y < 0)
                                Y = PubScreen->MouseY;

                            /* The record holds WORDs: a larger position is the largest one, not a
                             * wrapped one. */
                            NeoPix->iepp_Screen = PubScreen;
                            NeoPix->iepp_Position.X = (WORD)(X > 32767 ? 32767 : X);
                            NeoPix->iepp_Position.Y = (WORD)(Y > 32767 ? 32767 : Y);

                            FakeEvent->ie_position.ie_addr = (APTR)NeoPix;
                            FakeEvent->ie_NextEvent = NULL;
                            FakeEvent->ie_Class = IECLASS_NEWPOINTERPOS;
                            FakeEvent->ie_SubClass = IESUBCLASS_PIXEL;
                            FakeEvent->ie_Code = IECODE_NOBUTTON;
                            FakeEvent->ie_Qualifier = 0;

                            InputIO->io_Data = (APTR)FakeEvent;
                            InputIO->io_Length = sizeof(struct InputEvent);
                            InputIO->io_Command = IND_WRITEEVENT;
                            IExec->DoIO((struct IORequest *)InputIO);

                            IIntuition->UnlockPubScreen(NULL, PubScreen);
                        }
                        else
                            IDOS->Printf("Could not get pointer to screen\n");
                        IExec->CloseDevice((struct IORequest *)InputIO);
                    }
                    else
                        IDOS->Printf("Error: Could not open input.device\n");
                    IExec->FreeSysObject(ASOT_IOREQUEST, InputIO);
                }
                else
                    IDOS->Printf("Error: Could not create IORequest\n");
                IExec->FreeVec(NeoPix);
            }
            else
                IDOS->Printf("Error: Could not allocate memory for NeoPix\n");
            IExec->FreeVec(FakeEvent);
        }
        else
            IDOS->Printf("Error: Could not allocate memory for FakeEvent\n");
        IExec->FreeSysObject(ASOT_PORT, InputMP);
    }
    else
        IDOS->Printf("Error: Could not create message port\n");
#else
    if ((InputMP = CreateMsgPort()))
    {
        if ((FakeEvent = (struct InputEvent *)AllocMem(sizeof(struct InputEvent), MEMF_PUBLIC)))
        {
            /* The allocation is not cleared: no field the device receives may hold stale memory. */
            memset(FakeEvent, 0, sizeof(struct InputEvent));
            if ((NeoPix = (struct IEPointerPixel *)AllocMem(sizeof(struct IEPointerPixel), MEMF_PUBLIC)))
            {
                if ((InputIO = (struct IOStdReq *)CreateIORequest(InputMP, sizeof(struct IOStdReq))))
                {
                    if (!OpenDevice("input.device", 0, (struct IORequest *)InputIO, 0))
                    {
                        if ((PubScreen = LockPubScreen(NULL)))
                        {
                            if (X < 0)
                                X = PubScreen->MouseX;
                            if (Y < 0)
                                Y = PubScreen->MouseY;

                            /* The record holds WORDs: a larger position is the largest one, not a
                             * wrapped one. */
                            NeoPix->iepp_Screen = PubScreen;
                            NeoPix->iepp_Position.X = (WORD)(X > 32767 ? 32767 : X);
                            NeoPix->iepp_Position.Y = (WORD)(Y > 32767 ? 32767 : Y);

                            FakeEvent->ie_position.ie_addr = (APTR)NeoPix;
                            FakeEvent->ie_NextEvent = NULL;
                            FakeEvent->ie_Class = IECLASS_NEWPOINTERPOS;
                            FakeEvent->ie_SubClass = IESUBCLASS_PIXEL;
                            FakeEvent->ie_Code = IECODE_NOBUTTON;
                            FakeEvent->ie_Qualifier = 0;

                            InputIO->io_Data = (APTR)FakeEvent;
                            InputIO->io_Length = sizeof(struct InputEvent);
                            InputIO->io_Command = IND_WRITEEVENT;
                            DoIO((struct IORequest *)InputIO);

                            UnlockPubScreen(NULL, PubScreen);
                        }
                        else
                            Printf("Could not get pointer to screen\n");
                        CloseDevice((struct IORequest *)InputIO);
                    }
                    else
                        Printf("Error: Could not open input.device\n");
                    DeleteIORequest((struct IORequest *)InputIO);
                }
                else
                    Printf("Error: Could not create IORequest\n");
                FreeMem(NeoPix, sizeof(struct IEPointerPixel));
            }
            else
                Printf("Error: Could not allocate memory for NeoPix\n");
            FreeMem(FakeEvent, sizeof(struct InputEvent));
        }
        else
            Printf("Error: Could not allocate memory for FakeEvent\n");
        DeleteMsgPort(InputMP);
    }
    else
        Printf("Error: Could not create message port\n");
#endif
}

/* One click of the left button: a press, then a release, through the same record and request. Each event
 * starts from a cleared record: the allocation is not cleared, and the device does not leave the record
 * as it was after the press. Both are raw mouse events: a relative movement (of 0, 0), with the left
 * button held. */
void actionClick(void)
{
    struct MsgPort *InputMP;
    struct InputEvent *FakeEvent;
    struct IOStdReq *InputIO;

#if defined(__amigaos4__)
    if ((InputMP = (struct MsgPort *)IExec->AllocSysObjectTags(ASOT_PORT, TAG_END)))
    {
        if ((FakeEvent = (struct InputEvent *)IExec->AllocVecTags(sizeof(struct InputEvent), AVT_Type,
                                                                  MEMF_SHARED, TAG_END)))
        {
            if ((InputIO = (struct IOStdReq *)IExec->AllocSysObjectTags(ASOT_IOREQUEST, ASOIOR_Size,
                                                                        sizeof(struct IOStdReq),
                                                                        ASOIOR_ReplyPort, InputMP, TAG_END)))
            {
                if (!IExec->OpenDevice("input.device", 0, (struct IORequest *)InputIO, 0))
                {
                    memset(FakeEvent, 0, sizeof(struct InputEvent));
                    FakeEvent->ie_position.ie_addr = NULL;
                    FakeEvent->ie_NextEvent = NULL;
                    FakeEvent->ie_Class = IECLASS_RAWMOUSE;
                    FakeEvent->ie_Code = IECODE_LBUTTON;
                    FakeEvent->ie_Qualifier = IEQUALIFIER_RELATIVEMOUSE | IEQUALIFIER_LEFTBUTTON;
                    InputIO->io_Data = (APTR)FakeEvent;
                    InputIO->io_Length = sizeof(struct InputEvent);
                    InputIO->io_Command = IND_ADDEVENT;
                    IExec->DoIO((struct IORequest *)InputIO);

                    memset(FakeEvent, 0, sizeof(struct InputEvent));
                    FakeEvent->ie_position.ie_addr = NULL;
                    FakeEvent->ie_NextEvent = NULL;
                    FakeEvent->ie_Class = IECLASS_RAWMOUSE;
                    FakeEvent->ie_Code = IECODE_LBUTTON | IECODE_UP_PREFIX;
                    FakeEvent->ie_Qualifier = IEQUALIFIER_RELATIVEMOUSE | IEQUALIFIER_LEFTBUTTON;
                    InputIO->io_Data = (APTR)FakeEvent;
                    InputIO->io_Length = sizeof(struct InputEvent);
                    InputIO->io_Command = IND_ADDEVENT;
                    IExec->DoIO((struct IORequest *)InputIO);

                    IExec->CloseDevice((struct IORequest *)InputIO);
                }
                else
                    IDOS->Printf("Error: Could not open input.device\n");
                IExec->FreeSysObject(ASOT_IOREQUEST, InputIO);
            }
            else
                IDOS->Printf("Error: Could not create IORequest\n");
            IExec->FreeVec(FakeEvent);
        }
        else
            IDOS->Printf("Error: Could not allocate memory for FakeEvent\n");
        IExec->FreeSysObject(ASOT_PORT, InputMP);
    }
    else
        IDOS->Printf("Error: Could not create message port\n");
#else
    if ((InputMP = CreateMsgPort()))
    {
        if ((FakeEvent = (struct InputEvent *)AllocMem(sizeof(struct InputEvent), MEMF_PUBLIC)))
        {
            if ((InputIO = (struct IOStdReq *)CreateIORequest(InputMP, sizeof(struct IOStdReq))))
            {
                if (OpenDevice("input.device", 0, (struct IORequest *)InputIO, 0) == 0)
                {
                    memset(FakeEvent, 0, sizeof(struct InputEvent));
                    FakeEvent->ie_position.ie_addr = NULL;
                    FakeEvent->ie_NextEvent = NULL;
                    FakeEvent->ie_Class = IECLASS_RAWMOUSE;
                    FakeEvent->ie_Code = IECODE_LBUTTON;
                    FakeEvent->ie_Qualifier = IEQUALIFIER_RELATIVEMOUSE | IEQUALIFIER_LEFTBUTTON;
                    InputIO->io_Data = (APTR)FakeEvent;
                    InputIO->io_Length = sizeof(struct InputEvent);
                    InputIO->io_Command = IND_WRITEEVENT;
                    DoIO((struct IORequest *)InputIO);

                    memset(FakeEvent, 0, sizeof(struct InputEvent));
                    FakeEvent->ie_position.ie_addr = NULL;
                    FakeEvent->ie_NextEvent = NULL;
                    FakeEvent->ie_Class = IECLASS_RAWMOUSE;
                    FakeEvent->ie_Code = IECODE_LBUTTON | IECODE_UP_PREFIX;
                    FakeEvent->ie_Qualifier = IEQUALIFIER_RELATIVEMOUSE | IEQUALIFIER_LEFTBUTTON;
                    InputIO->io_Data = (APTR)FakeEvent;
                    InputIO->io_Length = sizeof(struct InputEvent);
                    InputIO->io_Command = IND_WRITEEVENT;
                    DoIO((struct IORequest *)InputIO);

                    CloseDevice((struct IORequest *)InputIO);
                }
                else
                    Printf("Error: Could not open input.device\n");
                DeleteIORequest((struct IORequest *)InputIO);
            }
            else
                Printf("Error: Could not create IORequest\n");
            FreeMem(FakeEvent, sizeof(struct InputEvent));
        }
        else
            Printf("Error: Could not allocate memory for FakeEvent\n");
        DeleteMsgPort(InputMP);
    }
    else
        Printf("Error: Could not create message port\n");
#endif
}

#if defined(__amigaos4__)
/* Workbench asks about every icon of a window; the answer 0 leaves it unselected. */
static BOOL unSelectIcon(struct Hook *hookunSelectWorkbench, APTR reserved, struct IconSelectMsg *ism)
{
    (void)hookunSelectWorkbench;
    (void)reserved;
    (void)ism;
    BOOL selected = FALSE;
    return selected;
}

/* The platform calls hooks through h_Entry; pass the call on to the sub-entry, through its own type. */
static ULONG HookEntry(struct Hook *hook, APTR object, APTR message)
{
    typedef BOOL (*IconSelectFunction)(struct Hook *, APTR, struct IconSelectMsg *);
    return (ULONG)((IconSelectFunction)(void (*)(void))hook->h_SubEntry)(hook, object,
                                                                         (struct IconSelectMsg *)message);
}

/* Clears the icon selection: each drawer window that holds a selected icon, once per such icon, then
 * the root window. */
void actionUnSelect(void)
{
    struct List *selectIcons = NULL;
    struct Node *nodeIcon;
    char temp[1024];

    /* A hook's entries are declared without parameters: each function is stored through a cast. */
    hookunSelectWorkbench.h_Entry = (HOOKFUNC)(void (*)(void))HookEntry;
    hookunSelectWorkbench.h_SubEntry = (HOOKFUNC)(void (*)(void))unSelectIcon;

    if (!IWorkbench->WorkbenchControl(NULL, WBCTRLA_AllowLoneIcons, TRUE, WBCTRLA_GetSelectedIconList,
                                      &selectIcons, WBCTRLA_AllowLoneIcons, TRUE, TAG_END))
        return;

    if (selectIcons)
    {
        for (nodeIcon = selectIcons->lh_Head; nodeIcon->ln_Succ; nodeIcon = nodeIcon->ln_Succ)
        {
            if (strlen(nodeIcon->ln_Name) < sizeof(temp))
            {
                strcpy(temp, nodeIcon->ln_Name);
                *(IDOS->PathPart(temp)) = '\0';
            }
            else
            {
                /* The whole name does not fit: its directory part alone is what is needed. */
                size_t drawerLength = (size_t)(IDOS->PathPart(nodeIcon->ln_Name) - nodeIcon->ln_Name);
                if (drawerLength >= sizeof(temp))
                    continue;
                memcpy(temp, nodeIcon->ln_Name, drawerLength);
                temp[drawerLength] = '\0';
            }
            IWorkbench->ChangeWorkbenchSelection(temp, &hookunSelectWorkbench, WBSELA_GetFullName, TRUE,
                                                 TAG_END);
        }
    }

    IWorkbench->ChangeWorkbenchSelection(NULL, &hookunSelectWorkbench, WBSELA_GetFullName, TRUE, TAG_END);

    IWorkbench->WorkbenchControl(NULL, WBCTRLA_FreeSelectedIconList, selectIcons, TAG_END);
}
#endif
