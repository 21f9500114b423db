/* SPDX-License-Identifier: MIT */
/* The physical floor for driving a real pointer: one XCB connection, the XTest extension's query, then
 * one motion, one press and one release sent together and one round trip. `xcb_click X Y` */
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) || argc < 3)
    {
        fprintf(stderr, "usage: xcb_click X Y (with DISPLAY set)\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const int16_t x = (int16_t)atoi(argv[1]), y = (int16_t)atoi(argv[2]);
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screens.data->root, x, y, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return 0;
}
