/* SPDX-License-Identifier: MIT */
#include "x11_connection.h"

#include <X11/Xauth.h>

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace x11
{

namespace
{

/* The X protocol's address families for authorization (X.h). */
constexpr unsigned short familyInternet = 0, familyInternet6 = 6;
constexpr char cookieName[] = "MIT-MAGIC-COOKIE-1";

/* Xau reads the authority file to its end, blocking: a FIFO would hold the connection for ever, a device
 * would never end, a huge file would take minutes. Only a regular file of at most 1 MiB is read (or none:
 * then no authorization is offered, as XCB does), and it is the file opened here that is read, not
 * whatever has the name later: `fd` stays open for that, -1 when there is none. False, with the
 * reason, for anything else. */
constexpr off_t largestAuthority = 1 << 20;
bool authorityReadable(const char *&path, const char *&reason, int &fd)
{
    fd = -1;
    path = XauFileName();
    if (!path)
        return true;
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; /* Xau cannot open it either: no authorization */
    struct stat status;
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    reason = !regular                            ? "not a regular file"
             : status.st_size > largestAuthority ? "larger than 1 MiB"
                                                 : nullptr;
    if (!reason)
        return true;
    close(fd);
    fd = -1;
    return false;
}

/* The authorization to offer, as XCB picks it: the entry of the authority file for this display's
 * address (this machine's name for a local or loopback peer) and number. */
Xauth *authorization(int fd, int authorityFd, const DisplayName &name)
{
    if (authorityFd < 0)
        return nullptr;
    struct sockaddr_storage peer;
    socklen_t size = sizeof peer;
    if (getpeername(fd, (struct sockaddr *)&peer, &size) != 0)
        return nullptr;
    unsigned short family = FamilyLocal;
    const char *address = nullptr;
    size_t length = 0;
    if (peer.ss_family == AF_INET)
    {
        const auto *in = (const struct sockaddr_in *)&peer;
        if (in->sin_addr.s_addr != htonl(INADDR_LOOPBACK))
        {
            family = familyInternet;
            address = (const char *)&in->sin_addr;
            length = 4;
        }
    }
    else if (peer.ss_family == AF_INET6)
    {
        const auto *in6 = (const struct sockaddr_in6 *)&peer;
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
        {
            family = familyInternet;
            address = (const char *)&in6->sin6_addr + 12;
            length = 4;
        }
        else if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
        {
            family = familyInternet6;
            address = (const char *)&in6->sin6_addr;
            length = 16;
        }
    }
    char host[256];
    if (family == FamilyLocal)
    {
        if (gethostname(host, sizeof host) != 0)
            return nullptr;
        host[sizeof host - 1] = 0;
        address = host;
        length = strlen(host);
    }
    char number[16];
    snprintf(number, sizeof number, "%u", name.display);
    char *types[] = {(char *)cookieName};
    int typeLengths[] = {(int)strlen(cookieName)};
    /* Xau reads a file by its name: the one checked, through its descriptor's. */
    const char *given = getenv("XAUTHORITY");
    char *kept = given ? strdup(given) : nullptr;
    if (given && !kept)
        return nullptr;
    char checked[40];
    snprintf(checked, sizeof checked, "/proc/self/fd/%d", authorityFd);
    setenv("XAUTHORITY", checked, 1);
    Xauth *found = XauGetBestAuthByAddr(family, (unsigned short)length, address,
                                        (unsigned short)strlen(number), number, 1, types, typeLengths);
    if (kept)
        setenv("XAUTHORITY", kept, 1);
    else
        unsetenv("XAUTHORITY");
    free(kept);
    return found;
}

Wait writeAll(int fd, const unsigned char *data, size_t length, long long deadline)
{
    while (length > 0)
    {
        const ssize_t written = send(fd, data, length, MSG_NOSIGNAL);
        if (written > 0)
        {
            data += written;
            length -= (size_t)written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Wait::Failed;
        const Wait wait = waitFor(fd, POLLOUT, deadline);
        if (wait != Wait::Ready)
            return wait;
    }
    return Wait::Ready;
}

Wait readAll(int fd, unsigned char *data, size_t length, long long deadline)
{
    while (length > 0)
    {
        const ssize_t got = recv(fd, data, length, 0);
        if (got > 0)
        {
            data += got;
            length -= (size_t)got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Wait::Failed;
        const Wait wait = waitFor(fd, POLLIN, deadline);
        if (wait != Wait::Ready)
            return wait;
    }
    return Wait::Ready;
}

size_t padded(size_t length)
{
    return (length + 3) & ~(size_t)3;
}

bool bigEndianHost()
{
    const uint16_t one = 1;
    return *(const unsigned char *)&one == 0;
}

void putCard16(unsigned char *at, size_t value)
{
    const uint16_t card = (uint16_t)value;
    memcpy(at, &card, 2);
}

/* The connection's set-up on `fd`: the request, in this host's byte order as XCB would send it, with
 * the authorization; then the server's whole answer, into `reply` (malloc'd). */
Wait setUp(int fd, int authorityFd, const DisplayName &name, long long deadline, unsigned char *&reply,
           size_t &length)
{
    Xauth *auth = authorization(fd, authorityFd, name);
    const size_t nameLength = auth ? auth->name_length : 0, dataLength = auth ? auth->data_length : 0;
    const size_t size = 12 + padded(nameLength) + padded(dataLength);
    unsigned char *request = (unsigned char *)calloc(1, size);
    if (!request)
    {
        XauDisposeAuth(auth);
        return Wait::Failed;
    }
    request[0] = bigEndianHost() ? 'B' : 'l';
    putCard16(request + 2, 11);
    putCard16(request + 4, 0);
    putCard16(request + 6, nameLength);
    putCard16(request + 8, dataLength);
    if (auth)
    {
        memcpy(request + 12, auth->name, nameLength);
        memcpy(request + 12 + padded(nameLength), auth->data, dataLength);
        XauDisposeAuth(auth);
    }
    Wait wait = writeAll(fd, request, size, deadline);
    free(request);
    unsigned char header[8];
    if (wait == Wait::Ready)
        wait = readAll(fd, header, sizeof header, deadline);
    if (wait != Wait::Ready)
        return wait;
    uint16_t words;
    memcpy(&words, header + 6, 2);
    length = sizeof header + 4 * (size_t)words;
    reply = (unsigned char *)malloc(length);
    if (!reply)
        return Wait::Failed;
    memcpy(reply, header, sizeof header);
    wait = readAll(fd, reply + sizeof header, length - sizeof header, deadline);
    if (wait != Wait::Ready)
    {
        free(reply);
        reply = nullptr;
    }
    return wait;
}

/* XCB takes the connection over: it reads the server's answer, already had, from a socket pair, and
 * believes the connection set up; then the pair's end it holds is replaced, under the same number, by
 * the server's socket, over which it goes on. The answer goes as two records, its 8-byte header and the
 * rest: XCB reads what is there before it writes its own set-up request, and a record shorter than any
 * packet is kept for the set-up, while the whole answer would be taken for a packet. The connection, or
 * none. */
xcb_connection_t *adopt(int server, const unsigned char *reply, size_t length)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return nullptr;
    const int room = (int)length + 65536;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    const size_t header = 8;
    if (send(pair[1], reply, header, MSG_NOSIGNAL | MSG_DONTWAIT) != (ssize_t)header ||
        send(pair[1], reply + header, length - header, MSG_NOSIGNAL | MSG_DONTWAIT) !=
            (ssize_t)(length - header))
    {
        close(pair[0]);
        close(pair[1]);
        return nullptr;
    }
    /* XCB's own set-up request goes into the pair and is dropped with it. */
    xcb_connection_t *connection = xcb_connect_to_fd(pair[0], nullptr);
    if (xcb_connection_has_error(connection))
    {
        xcb_disconnect(connection); /* closes pair[0] */
        close(pair[1]);
        return nullptr;
    }
    if (dup2(server, pair[0]) < 0)
    {
        xcb_disconnect(connection);
        close(pair[1]);
        return nullptr;
    }
    fcntl(pair[0], F_SETFD, FD_CLOEXEC);
    close(pair[1]);
    close(server);
    return connection;
}

} // namespace

void shown(const char *text, size_t length, char *out, size_t size)
{
    /* What does not fit ends in "...", so that a line never passes a cut value for the whole. */
    constexpr size_t widest = 4, cutSign = 3;
    size_t used = 0, i = 0;
    const unsigned char *c = (const unsigned char *)(text ? text : "");
    for (; text && i < length && used + widest + cutSign < size; ++i)
    {
        if (c[i] == '"' || c[i] == '\\')
        {
            out[used++] = '\\';
            out[used++] = (char)c[i];
        }
        else if (c[i] < 0x20 || c[i] >= 0x7F)
            used += (size_t)snprintf(out + used, size - used, "\\x%02x", c[i]);
        else
            out[used++] = (char)c[i];
    }
    if (text && i < length)
    {
        memcpy(out + used, "...", cutSign);
        used += cutSign;
    }
    out[used] = 0;
}

xcb_connection_t *connectWithin(const DisplayName &name, const char *display, char *error, size_t size)
{
    const char *authority = nullptr, *reason = nullptr;
    int authorityFd = -1;
    if (!authorityReadable(authority, reason, authorityFd))
    {
        char shownPath[160];
        shown(authority, strlen(authority), shownPath, sizeof shownPath);
        snprintf(error, size, "display=x11: cannot read the X authority file \"%s\": %s", shownPath, reason);
        return nullptr;
    }
    const long long deadline = nowMilliseconds() + waitSeconds * 1000;
    SocketFailure failure;
    const int fd = openSocket(name, deadline, failure);
    unsigned char *reply = nullptr;
    size_t length = 0;
    const Wait wait = fd < 0 ? (failure.late ? Wait::Late : Wait::Failed)
                             : setUp(fd, authorityFd, name, deadline, reply, length);
    if (authorityFd >= 0)
        close(authorityFd);
    if (wait != Wait::Ready)
    {
        if (fd >= 0)
            close(fd);
        if (wait == Wait::Late)
            snprintf(error, size, "display=x11: the X display \"%s\" gave no answer within %d seconds",
                     display, waitSeconds);
        else if (failure.error)
            snprintf(error, size, "display=x11: cannot open the X display \"%s\": %s", display,
                     strerror(failure.error));
        else
            snprintf(error, size, "display=x11: cannot open the X display \"%s\"", display);
        return nullptr;
    }
    /* 1: set up; 0: refused, the reason after the header; 2: more authentication asked for. */
    if (reply[0] != 1)
    {
        size_t reasonLength = reply[0] == 0 ? reply[1] : length - 8;
        if (reasonLength > length - 8)
            reasonLength = length - 8;
        const char *text = (const char *)reply + 8;
        while (reasonLength > 0 && (text[reasonLength - 1] == '\n' || text[reasonLength - 1] == ' ' ||
                                    text[reasonLength - 1] == 0))
            --reasonLength;
        char reason[160];
        shown(text, reasonLength, reason, sizeof reason);
        snprintf(error, size, "display=x11: the X display \"%s\" refused the connection: %s", display,
                 reason[0] ? reason : "no reason given");
        free(reply);
        close(fd);
        return nullptr;
    }
    xcb_connection_t *connection = adopt(fd, reply, length);
    free(reply);
    if (!connection)
    {
        close(fd);
        snprintf(error, size, "display=x11: cannot open the X display \"%s\"", display);
    }
    return connection;
}

} // namespace x11
