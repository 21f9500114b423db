/* SPDX-License-Identifier: MIT */
/* The physical floor for driving a real pointer. `xcb_click X Y`: one XCB connection, the XTest
 * extension's query, then one motion, one press and one release sent together and one round trip.
 * `xcb_click X Y each`: the round trips the program's calls make, and nothing else: the XTest query
 * answered at the start, the pointer read (the screen's lock), then each event followed by a read of the
 * pointer that waits for it (a DoIO returns once its event is carried out). */
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    const bool each = argc == 4 && strcmp(argv[3], "each") == 0;
    if (xcb_connection_has_error(connection) || argc < 3 || (argc == 4 && !each) || argc > 4)
    {
        fprintf(stderr, "usage: xcb_click X Y [each] (with DISPLAY set)\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const int16_t x = (int16_t)atoi(argv[1]), y = (int16_t)atoi(argv[2]);
    if (each)
    {
        const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
        if (!xtest || !xtest->present)
            return 1;
        free(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    }
    const struct
    {
        uint8_t type, detail;
        xcb_window_t window;
    } events[] = {
        {XCB_MOTION_NOTIFY, 0, root}, {XCB_BUTTON_PRESS, 1, XCB_NONE}, {XCB_BUTTON_RELEASE, 1, XCB_NONE}};
    for (const auto &event : events)
    {
        xcb_test_fake_input(connection, event.type, event.detail, XCB_CURRENT_TIME, event.window,
                            event.window ? x : 0, event.window ? y : 0, 0);
        if (each)
            free(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    }
    if (!each)
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return 0;
}
