/* SPDX-License-Identifier: MIT */
/* The address DISPLAY names and the socket to it, opened within a deadline: DISPLAY read as XCB reads
 * it, a local socket or TCP (name lookup included), every wait a poll on a non-blocking socket. */
#ifndef MIVORA_HOSTED_X11_ADDRESS_H
#define MIVORA_HOSTED_X11_ADDRESS_H

#include <poll.h>

namespace x11
{

long long nowMilliseconds();

/* How a wait ended: what was waited for came, the deadline passed, or the connection failed. */
enum class Wait
{
    Ready,
    Late,
    Failed
};

/* Waits for `events` (poll's) on `fd` until the deadline (in nowMilliseconds' time). */
Wait waitFor(int fd, short events, long long deadline);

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

/* How opening the socket ended when it gave none: no server there (or none that took the connection),
 * the deadline passed, or the host had no socket to give (`error` its errno). */
struct SocketFailure
{
    bool late;
    int error;
};

/* The socket DISPLAY names, connected and non-blocking, or -1 with `failure` said. */
int openSocket(const DisplayName &name, long long deadline, SocketFailure &failure);

} // namespace x11

#endif
