/* SPDX-License-Identifier: MIT */
/*
 * Observer: runs command lines inside AROS, one after another, and reports what Intuition saw of each:
 * where the pointer ended (IntuitionBase->MouseX, MouseY), each left-button message with its position,
 * and DoubleClick()'s verdict on each press after the first.
 *
 *   Observer CASES REPORT
 *
 * CASES holds one command line a line, `screen WIDTHxHEIGHT`: a public screen of that size, made the
 * default public screen, where the cases after it run, or `pointer X,Y`: the pointer placed there. REPORT
 * gets a line for the screen it starts on, and one for each line of CASES:
 *   screen 800x600 pointer=400,300
 *   pointer=20,10
 *   rc=0 pointer=300,200 buttons=down@300,200 up@300,200 down@300,200:double up@300,200
 * A window as large as the screen, a backdrop one without borders, active, takes the button messages;
 * the screen's title bar is put behind it, and a screen the observer opens has neither title bar nor
 * gadgets, so that a click anywhere on the screen lands in the window.
 * Once a case has ended, the observer writes an event of its own through input.device: the device
 * takes events in turn and hands each to Intuition before it replies, so when that request returns,
 * Intuition has seen every event the case wrote.
 */
#include <devices/input.h>
#include <devices/inputevent.h>
#include <dos/dos.h>
#include <exec/io.h>
#include <exec/types.h>
#include <intuition/intuition.h>
#include <intuition/intuitionbase.h>
#include <intuition/screens.h>
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>

#include <stdio.h>
#include <string.h>

struct IntuitionBase *IntuitionBase;

namespace
{

struct Press
{
    bool seen;
    ULONG seconds, micros;
};

/* Appends what the window's messages say about the left button. */
void drain(struct Window *window, char *buttons, size_t size, Press &last)
{
    struct IntuiMessage *message;
    while ((message = (struct IntuiMessage *)GetMsg(window->UserPort)))
    {
        if (message->Class == IDCMP_MOUSEBUTTONS && (message->Code & ~IECODE_UP_PREFIX) == IECODE_LBUTTON)
        {
            const bool down = !(message->Code & IECODE_UP_PREFIX);
            char entry[64];
            const char *verdict = "";
            if (down && last.seen)
                verdict = DoubleClick(last.seconds, last.micros, message->Seconds, message->Micros)
                              ? ":double"
                              : ":single";
            snprintf(entry, sizeof entry, "%s%s@%d,%d%s", buttons[0] ? " " : "", down ? "down" : "up",
                     window->LeftEdge + message->MouseX, window->TopEdge + message->MouseY, verdict);
            if (strlen(buttons) + strlen(entry) < size)
                strcat(buttons, entry);
            if (down)
                last = {true, message->Seconds, message->Micros};
        }
        ReplyMsg((struct Message *)message);
    }
}

/* Where cases run: a screen, locked or opened, and the window over it. */
struct Stage
{
    struct Screen *screen = nullptr;
    bool opened = false; /* a screen of the observer's own, closed when the next one comes */
    struct Window *window = nullptr;
};

bool openWindow(Stage &stage)
{
    stage.window =
        OpenWindowTags(NULL, WA_CustomScreen, (IPTR)stage.screen, WA_Left, 0, WA_Top, 0, WA_Width,
                       stage.screen->Width, WA_Height, stage.screen->Height, WA_Borderless, TRUE, WA_Backdrop,
                       TRUE, WA_Activate, TRUE, WA_RMBTrap, TRUE, WA_IDCMP, IDCMP_MOUSEBUTTONS, TAG_END);
    return stage.window != nullptr;
}

void closeStage(Stage &stage)
{
    if (stage.window)
        CloseWindow(stage.window);
    if (stage.screen && stage.opened)
    {
        /* Back to the Workbench as the default, before the screen goes. */
        SetDefaultPubScreen(NULL);
        CloseScreen(stage.screen);
    }
    else if (stage.screen)
        UnlockPubScreen(NULL, stage.screen);
    stage = Stage();
}

/* The Workbench screen, its title bar put behind the window. */
bool startStage(Stage &stage)
{
    stage.screen = LockPubScreen(NULL);
    if (!stage.screen)
        return false;
    ShowTitle(stage.screen, FALSE);
    return openWindow(stage);
}

/* A public screen of its own of that size, with neither title bar nor gadgets, made the default. */
bool newStage(Stage &stage, int width, int height, int number)
{
    static char name[32];
    snprintf(name, sizeof name, "MIVORA.%d", number);
    closeStage(stage);
    stage.screen =
        OpenScreenTags(NULL, SA_Width, width, SA_Height, height, SA_Depth, 2, SA_PubName, (IPTR)name,
                       SA_Quiet, TRUE, SA_ShowTitle, FALSE, SA_Type, PUBLICSCREEN, TAG_END);
    if (!stage.screen)
        return false;
    stage.opened = true;
    PubScreenStatus(stage.screen, 0);
    SetDefaultPubScreen((UBYTE *)name);
    ScreenToFront(stage.screen);
    return openWindow(stage);
}

/* Places the pointer on the stage's screen with an event of the observer's own. */
bool placePointer(struct IOStdReq *request, const Stage &stage, int x, int y)
{
    struct IEPointerPixel pixel;
    pixel.iepp_Screen = stage.screen;
    pixel.iepp_Position.X = (WORD)x;
    pixel.iepp_Position.Y = (WORD)y;
    struct InputEvent event;
    memset(&event, 0, sizeof event);
    event.ie_Class = IECLASS_NEWPOINTERPOS;
    event.ie_SubClass = IESUBCLASS_PIXEL;
    event.ie_Code = IECODE_NOBUTTON;
    event.ie_EventAddress = &pixel;
    request->io_Command = IND_WRITEEVENT;
    request->io_Data = &event;
    request->io_Length = sizeof event;
    return DoIO((struct IORequest *)request) == 0;
}

/* Writes an event of no class through input.device and waits for the device to reply. */
bool settle(struct IOStdReq *request)
{
    struct InputEvent marker;
    memset(&marker, 0, sizeof marker);
    marker.ie_Class = IECLASS_NULL;
    request->io_Command = IND_WRITEEVENT;
    request->io_Data = &marker;
    request->io_Length = sizeof marker;
    return DoIO((struct IORequest *)request) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        printf("usage: Observer CASES REPORT\n");
        return RETURN_FAIL;
    }
    IntuitionBase = (struct IntuitionBase *)OpenLibrary("intuition.library", 36);
    if (!IntuitionBase)
        return RETURN_FAIL;
    int result = RETURN_FAIL;
    struct MsgPort *port = CreateMsgPort();
    struct IOStdReq *request =
        port ? (struct IOStdReq *)CreateIORequest(port, sizeof(struct IOStdReq)) : nullptr;
    const bool device = request && OpenDevice("input.device", 0, (struct IORequest *)request, 0) == 0;
    Stage stage;
    const bool started = device && startStage(stage);
    FILE *cases = fopen(argv[1], "r");
    FILE *report = fopen(argv[2], "w");
    if (started && cases && report)
    {
        fprintf(report, "screen %dx%d pointer=%d,%d\n", stage.screen->Width, stage.screen->Height,
                IntuitionBase->MouseX, IntuitionBase->MouseY);
        static char line[4096];
        int screens = 0, width, height;
        result = RETURN_OK;
        while (result == RETURN_OK && fgets(line, sizeof line, cases))
        {
            line[strcspn(line, "\n")] = 0;
            if (sscanf(line, "screen %dx%d", &width, &height) == 2)
            {
                if (!newStage(stage, width, height, ++screens))
                {
                    fprintf(report, "screen %dx%d could not be opened\n", width, height);
                    result = RETURN_FAIL;
                    break;
                }
                settle(request);
                fprintf(report, "screen %dx%d pointer=%d,%d\n", stage.screen->Width, stage.screen->Height,
                        IntuitionBase->MouseX, IntuitionBase->MouseY);
                fflush(report);
                continue;
            }
            int x, y;
            if (sscanf(line, "pointer %d,%d", &x, &y) == 2)
            {
                if (!placePointer(request, stage, x, y) || !settle(request))
                    result = RETURN_FAIL;
                fprintf(report, "pointer=%d,%d\n", IntuitionBase->MouseX, IntuitionBase->MouseY);
                fflush(report);
                continue;
            }
            char buttons[1024] = "";
            Press last = {false, 0, 0};
            const LONG rc = SystemTags(line, TAG_END);
            if (!settle(request))
                result = RETURN_FAIL;
            drain(stage.window, buttons, sizeof buttons, last);
            fprintf(report, "rc=%ld pointer=%d,%d buttons=%s\n", (long)rc, IntuitionBase->MouseX,
                    IntuitionBase->MouseY, buttons);
            fflush(report);
        }
    }
    if (report)
        fclose(report);
    if (cases)
        fclose(cases);
    closeStage(stage);
    if (device)
        CloseDevice((struct IORequest *)request);
    if (request)
        DeleteIORequest((struct IORequest *)request);
    if (port)
        DeleteMsgPort(port);
    CloseLibrary((struct Library *)IntuitionBase);
    return result;
}
