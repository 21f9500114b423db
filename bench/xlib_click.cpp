/* SPDX-License-Identifier: MIT */
/* The floor for driving a real pointer through Xlib: one connection, one motion, one press, one release,
 * one round trip. `xlib_click X Y` */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display || argc < 3)
    {
        fprintf(stderr, "usage: xlib_click X Y (with DISPLAY set)\n");
        return 1;
    }
    XTestFakeMotionEvent(display, DefaultScreen(display), atoi(argv[1]), atoi(argv[2]), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
