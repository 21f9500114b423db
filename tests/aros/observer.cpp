/* SPDX-License-Identifier: MIT */
/*
 * Observer: runs command lines inside AROS, one after another, and reports what Intuition saw of each:
 * where the pointer ended (IntuitionBase->MouseX, MouseY), each left-button message with its position,
 * and DoubleClick()'s verdict on each press after the first.
 *
 *   Observer CASES REPORT
 *
 * CASES holds one command line a line; REPORT gets one line for each:
 *   rc=0 pointer=300,200 buttons=down@300,200 up@300,200 down@300,200:double up@300,200
 * A window as large as the default public screen, without borders and active, takes the button
 * messages, so that a click anywhere below the screen's title bar lands in it.
 */
#include <dos/dos.h>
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
void drain(struct Window *window, char *buttons, size_t size, Press &last, bool &any)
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
            any = true;
        }
        ReplyMsg((struct Message *)message);
    }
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
    struct Screen *screen = LockPubScreen(NULL);
    struct Window *window = nullptr;
    if (screen)
        window =
            OpenWindowTags(NULL, WA_PubScreen, (IPTR)screen, WA_Left, 0, WA_Top, 0, WA_Width, screen->Width,
                           WA_Height, screen->Height, WA_Borderless, TRUE, WA_Backdrop, TRUE, WA_Activate,
                           TRUE, WA_RMBTrap, TRUE, WA_IDCMP, IDCMP_MOUSEBUTTONS, TAG_END);
    FILE *cases = fopen(argv[1], "r");
    FILE *report = fopen(argv[2], "w");
    if (window && cases && report)
    {
        fprintf(report, "screen %dx%d pointer=%d,%d\n", screen->Width, screen->Height, IntuitionBase->MouseX,
                IntuitionBase->MouseY);
        char line[512];
        while (fgets(line, sizeof line, cases))
        {
            line[strcspn(line, "\n")] = 0;
            char buttons[1024] = "";
            Press last = {false, 0, 0};
            bool any = false;
            const LONG rc = SystemTags(line, TAG_END);
            /* input.device's task carries the events out after DoIO has returned: wait until the pointer
             * and the messages have been still for three ticks, for two seconds at most. */
            WORD x = IntuitionBase->MouseX, y = IntuitionBase->MouseY;
            for (int tick = 0, still = 0; tick < 100 && still < 3; ++tick)
            {
                Delay(1);
                any = false;
                drain(window, buttons, sizeof buttons, last, any);
                const bool moved = x != IntuitionBase->MouseX || y != IntuitionBase->MouseY;
                x = IntuitionBase->MouseX;
                y = IntuitionBase->MouseY;
                still = any || moved ? 0 : still + 1;
            }
            fprintf(report, "rc=%ld pointer=%d,%d buttons=%s\n", (long)rc, x, y, buttons);
            fflush(report);
        }
        result = RETURN_OK;
    }
    if (report)
        fclose(report);
    if (cases)
        fclose(cases);
    if (window)
        CloseWindow(window);
    if (screen)
        UnlockPubScreen(NULL, screen);
    CloseLibrary((struct Library *)IntuitionBase);
    return result;
}
