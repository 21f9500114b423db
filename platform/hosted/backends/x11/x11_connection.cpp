/* SPDX-License-Identifier: MIT */
#include "x11_connection.h"

#include <X11/Xauth.h>

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace x11
{

namespace
{

/* The X protocol's address families for authorization (X.h), and its first TCP port. */
constexpr unsigned short familyInternet = 0, familyInternet6 = 6;
constexpr unsigned tcpPort = 6000;
constexpr char cookieName[] = "MIT-MAGIC-COOKIE-1";

/* How a wait ended: what was waited for came, the deadline passed, or the connection failed. */
enum class Wait
{
    Ready,
    Late,
    Failed
};

/* Waits for `events` on `fd` until the deadline. */
Wait waitFor(int fd, short events, long long deadline)
{
    for (;;)
    {
        const long long left = deadline - nowMilliseconds();
        if (left <= 0)
            return Wait::Late;
        struct pollfd ready = {fd, events, 0};
        const int got = poll(&ready, 1, (int)left);
        if (got > 0)
            return Wait::Ready;
        if (got < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

/* A non-blocking connect, finished within the deadline; the socket, or -1 (`late` when the deadline
 * passed). A local socket whose queue is full is tried again until then. */
int finishConnect(int fd, const struct sockaddr *address, socklen_t length, long long deadline, bool &late)
{
    if (fd < 0)
        return -1;
    for (;;)
    {
        if (connect(fd, address, length) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && address->sa_family == AF_UNIX)
        {
            if (nowMilliseconds() >= deadline)
                break;
            struct timespec pause = {0, 20 * 1000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (errno != EINPROGRESS)
        {
            close(fd);
            return -1;
        }
        const Wait wait = waitFor(fd, POLLOUT, deadline);
        int error = 0;
        socklen_t size = sizeof error;
        if (wait == Wait::Ready && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
        late = wait == Wait::Late;
        close(fd);
        return -1;
    }
    late = true;
    close(fd);
    return -1;
}

int connectLocal(const char *path, bool abstract, long long deadline, bool &late)
{
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const size_t length = strlen(path);
    if (length + 2 > sizeof address.sun_path)
        return -1;
    /* An abstract name starts with a NUL and has no terminator. */
    memcpy(address.sun_path + (abstract ? 1 : 0), path, length);
    const socklen_t size =
        (socklen_t)(offsetof(struct sockaddr_un, sun_path) + length + (abstract ? 1 : 1 /* the NUL */));
    return finishConnect(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0),
                         (const struct sockaddr *)&address, size, deadline, late);
}

/* A host name looked up in the C library's own helper thread, waited for until the deadline: a lookup
 * still going then is left to end by itself (its request lives on here, as it may still be written). */
struct addrinfo *lookUp(const char *host, const char *service, const struct addrinfo &hints,
                        long long deadline, bool &late)
{
    static struct gaicb request;
    static struct addrinfo requestHints;
    static char name[256], port[8];
    snprintf(name, sizeof name, "%s", host);
    snprintf(port, sizeof port, "%s", service);
    requestHints = hints;
    request = {};
    request.ar_name = name;
    request.ar_service = port;
    request.ar_request = &requestHints;
    struct gaicb *requests[] = {&request};
    if (getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0)
        return nullptr;
    while (gai_error(&request) == EAI_INPROGRESS)
    {
        const long long left = deadline - nowMilliseconds();
        if (left <= 0)
        {
            gai_cancel(&request);
            late = true;
            return nullptr;
        }
        const struct timespec wait = {(time_t)(left / 1000), (long)(left % 1000) * 1000000};
        gai_suspend(requests, 1, &wait);
    }
    return gai_error(&request) == 0 ? request.ar_result : nullptr;
}

int connectTcp(const char *host, unsigned port, int family, long long deadline, bool &late)
{
    struct addrinfo hints = {};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    char service[8];
    snprintf(service, sizeof service, "%u", port);
    struct addrinfo *addresses = nullptr;
    const int numeric = getaddrinfo(host, service, &hints, &addresses);
    if (numeric == EAI_NONAME)
    {
        /* Not a numeric address: a name to look up. */
        hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
        addresses = lookUp(host, service, hints, deadline, late);
    }
    else if (numeric != 0)
        addresses = nullptr;
    int fd = -1;
    for (const struct addrinfo *address = addresses; address && fd < 0 && !late; address = address->ai_next)
        fd = finishConnect(socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0),
                           address->ai_addr, address->ai_addrlen, deadline, late);
    if (addresses)
        freeaddrinfo(addresses);
    if (fd >= 0)
    {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

/* The socket DISPLAY names, as XCB finds it: a local display on the local socket (the abstract name,
 * then the file), falling back to TCP on this machine; a host by TCP. */
int openSocket(const DisplayName &name, long long deadline, bool &late)
{
    const bool unixOnly = strcmp(name.protocol, "unix") == 0;
    const bool tcpOnly = name.protocol[0] && !unixOnly;
    const int family = strcmp(name.protocol, "inet") == 0    ? AF_INET
                       : strcmp(name.protocol, "inet6") == 0 ? AF_INET6
                                                             : AF_UNSPEC;
    if (name.host[0] == '/')
        return connectLocal(name.host, false, deadline, late);
    const bool local = !name.host[0] || strcmp(name.host, "unix") == 0;
    if (!local || tcpOnly)
        return connectTcp(local ? "127.0.0.1" : name.host, tcpPort + name.display, family, deadline, late);
    char path[64];
    snprintf(path, sizeof path, "/tmp/.X11-unix/X%u", name.display);
    int fd = connectLocal(path, true, deadline, late);
    if (fd < 0 && !late)
        fd = connectLocal(path, false, deadline, late);
    if (fd < 0 && !late && !unixOnly && !name.host[0])
        fd = connectTcp("127.0.0.1", tcpPort + name.display, AF_UNSPEC, deadline, late);
    return fd;
}

/* Xau reads the authority file to its end, blocking: a FIFO would hold the connection for ever, a device
 * would never end. Only a regular file is read (or none: then no authorization is offered, as XCB does);
 * false, with the reason, for anything else. */
bool authorityReadable(const char *&path, const char *&reason)
{
    path = XauFileName();
    if (!path)
        return true;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; /* Xau cannot open it either: no authorization */
    struct stat status;
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    close(fd);
    reason = "not a regular file";
    return regular;
}

/* The authorization to offer, as XCB picks it: the entry of the authority file for this display's
 * address (this machine's name for a local or loopback peer) and number. */
Xauth *authorization(int fd, const DisplayName &name)
{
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
    return XauGetBestAuthByAddr(family, (unsigned short)length, address, (unsigned short)strlen(number),
                                number, 1, types, typeLengths);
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
Wait setUp(int fd, const DisplayName &name, long long deadline, unsigned char *&reply, size_t &length)
{
    Xauth *auth = authorization(fd, name);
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

long long nowMilliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void shown(const char *text, size_t length, char *out, size_t size)
{
    size_t used = 0;
    const unsigned char *c = (const unsigned char *)(text ? text : "");
    for (size_t i = 0; text && i < length && used + 5 < size; ++i)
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
    out[used] = 0;
}

bool parseDisplay(const char *name, DisplayName &parsed)
{
    memset(&parsed, 0, sizeof parsed);
    const char *colon = name ? strrchr(name, ':') : nullptr;
    if (!colon)
        return false;
    const char *host = name;
    const char *slash = name[0] == '/' ? nullptr : (const char *)memchr(name, '/', (size_t)(colon - name));
    if (slash)
    {
        if ((size_t)(slash - name) >= sizeof parsed.protocol)
            return false;
        memcpy(parsed.protocol, name, (size_t)(slash - name));
        host = slash + 1;
    }
    size_t hostLength = (size_t)(colon - host);
    /* "host::0" is DECnet, which is not served; "[::1]:0" an IPv6 address in brackets. */
    if (hostLength > 0 && host[hostLength - 1] == ':' && host[0] != '[')
        return false;
    if (hostLength >= 2 && host[0] == '[' && host[hostLength - 1] == ']')
    {
        ++host;
        hostLength -= 2;
    }
    if (hostLength >= sizeof parsed.host)
        return false;
    memcpy(parsed.host, host, hostLength);

    const char *c = colon + 1;
    if (!isdigit((unsigned char)*c))
        return false;
    unsigned long display = 0;
    for (; isdigit((unsigned char)*c); ++c)
    {
        display = display * 10 + (unsigned)(*c - '0');
        if (display > 65535 - tcpPort)
            return false;
    }
    parsed.display = (unsigned)display;
    if (*c == '.')
    {
        ++c;
        if (!isdigit((unsigned char)*c))
            return false;
        const char *digits = c;
        for (; isdigit((unsigned char)*c); ++c)
            if (parsed.screen < 1000000000ull)
                parsed.screen = parsed.screen * 10 + (unsigned)(*c - '0');
        parsed.screenGiven = true;
        const size_t count = (size_t)(c - digits);
        snprintf(parsed.screenText, sizeof parsed.screenText, "%.*s%s", count > 20 ? 17 : (int)count, digits,
                 count > 20 ? "..." : "");
    }
    return *c == 0;
}

xcb_connection_t *connectWithin(const DisplayName &name, const char *display, char *error, size_t size)
{
    const char *authority = nullptr, *reason = nullptr;
    if (!authorityReadable(authority, reason))
    {
        char shownPath[160];
        shown(authority, strlen(authority), shownPath, sizeof shownPath);
        snprintf(error, size, "display=x11: cannot read the X authority file \"%s\": %s", shownPath, reason);
        return nullptr;
    }
    const long long deadline = nowMilliseconds() + waitSeconds * 1000;
    bool late = false;
    const int fd = openSocket(name, deadline, late);
    unsigned char *reply = nullptr;
    size_t length = 0;
    const Wait wait = fd < 0 ? (late ? Wait::Late : Wait::Failed) : setUp(fd, name, deadline, reply, length);
    if (wait != Wait::Ready)
    {
        if (fd >= 0)
            close(fd);
        if (wait == Wait::Late)
            snprintf(error, size, "display=x11: the X display \"%s\" gave no answer within %d seconds",
                     display, waitSeconds);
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
