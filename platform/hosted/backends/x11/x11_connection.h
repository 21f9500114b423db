/* SPDX-License-Identifier: MIT */
/* The connection to the X server that DISPLAY names, made within one deadline, name lookup included,
 * without a signal or a timer of the process's: its own non-blocking socket (x11_address.h), every wait
 * a poll, and the connection's set-up exchanged by us before XCB takes the connection over. */
#ifndef MIVORA_HOSTED_X11_CONNECTION_H
#define MIVORA_HOSTED_X11_CONNECTION_H

#include "x11_address.h"

#include <xcb/xcb.h>

#include <stddef.h>

namespace x11
{

/* The longest the connection and each later answer may take. */
constexpr int waitSeconds = 5;

/* The connection, set up, or none with the line that says why (`display` as the line shows it). */
xcb_connection_t *connectWithin(const DisplayName &name, const char *display, char *error, size_t size);

/* `text` as a line shows it: what is not printable escaped, as in every line the machine writes, and
 * what does not fit `size` cut, ending in "...". */
void shown(const char *text, size_t length, char *out, size_t size);

} // namespace x11

#endif
