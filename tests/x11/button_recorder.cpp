/* SPDX-License-Identifier: MIT */
/* An X client that covers the screen with a window and prints each press and release of button 1
 * that reaches it, one line each, so that a test can count what a program really clicked. */
#include <X11/Xlib.h>

#include <stdio.h>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
    {
        fprintf(stderr, "button_recorder: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True; /* no window manager runs under the test server */
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, (unsigned)DisplayWidth(display, screen),
                      (unsigned)DisplayHeight(display, screen), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display, window);
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
        {
            printf("ready\n");
            fflush(stdout);
        }
        else if ((event.type == ButtonPress || event.type == ButtonRelease) && event.xbutton.button == 1)
        {
            printf("%s 1\n", event.type == ButtonPress ? "press" : "release");
            fflush(stdout);
        }
    }
}
