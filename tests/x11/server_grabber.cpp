/* SPDX-License-Identifier: MIT */
/* An X client that does what some window managers do on a title-bar press: it grabs the whole server
 * for a while, so that no other client's request is carried out meanwhile. It grabs on the pointer's
 * motion to X,Y on the root window, which a test can cause at a moment of its choosing (a press would
 * race with the release that follows it); a motion elsewhere is not the test's, and is let be. Then it
 * ungrabs, lets what was queued be carried out, and prints whether button 1 is held down.
 *   server_grabber MILLISECONDS X Y */
#include <X11/Xlib.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: server_grabber MILLISECONDS X Y\n");
        return 2;
    }
    const long milliseconds = strtol(argv[1], nullptr, 10);
    const int atX = (int)strtol(argv[2], nullptr, 10), atY = (int)strtol(argv[3], nullptr, 10);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
    {
        fprintf(stderr, "server_grabber: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, PointerMotionMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (XEvent event;;)
    {
        XNextEvent(display, &event);
        if (event.type == MotionNotify && event.xmotion.x_root == atX && event.xmotion.y_root == atY)
            break;
    }
    XGrabServer(display);
    XSync(display, False);
    printf("grabbed\n");
    fflush(stdout);
    /* Held the whole time, a signal or not: to a deadline. */
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L)
    {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    {
    }
    XUngrabServer(display);
    XSync(display, False);
    usleep(500 * 1000);
    Window rootReturn, child;
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
    printf("button1 %s\n", (mask & Button1Mask) ? "down" : "up");
    fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
