/* SPDX-License-Identifier: MIT */
/* The connection to the X server that DISPLAY names, made within one deadline, name lookup included,
 * without a signal or a timer of the process's: its own non-blocking socket, every wait a poll, and the
 * connection's set-up exchanged by us before XCB takes the connection over. */
#ifndef MIVORA_HOSTED_X11_CONNECTION_H
#define MIVORA_HOSTED_X11_CONNECTION_H

#include <xcb/xcb.h>

#include <stddef.h>

namespace x11
{

/* The longest the connection and each later answer may take. */
constexpr int waitSeconds = 5;

long long nowMilliseconds();

/* DISPLAY as XCB reads it, `[protocol/][host]:display[.screen]`, every number checked for range: a
 * screen number is never wrapped round. */
struct DisplayName
{
    char protocol[8];
    char host[256];
    unsigned display;
    bool screenGiven;
    unsigned long long screen; /* saturated: a number past any server's screens stays one */
    char screenText[24];
};
bool parseDisplay(const char *name, DisplayName &parsed);

/* The connection, set up, or none with the line that says why (`display` as the line shows it). */
xcb_connection_t *connectWithin(const DisplayName &name, const char *display, char *error, size_t size);

/* `text` as a line shows it: what is not printable escaped, as in every line the machine writes. */
void shown(const char *text, size_t length, char *out, size_t size);

} // namespace x11

#endif
