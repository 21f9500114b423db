/* SPDX-License-Identifier: MIT */
#include "x11_address.h"

#include <ctype.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace x11
{

namespace
{

/* The X protocol's first TCP port. */
constexpr unsigned tcpPort = 6000;

/* A socket of the host's, or -1; a host out of descriptors or memory for it has that said. */
int newSocket(int domain, SocketFailure &failure)
{
    const int fd = socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM))
        failure.error = errno;
    return fd;
}

/* A non-blocking connect, finished within the deadline; the socket, or -1 (`late` said when the
 * deadline passed). A local socket whose queue is full is tried again until then. */
int finishConnect(int fd, const struct sockaddr *address, socklen_t length, long long deadline,
                  SocketFailure &failure)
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
        failure.late = wait == Wait::Late;
        close(fd);
        return -1;
    }
    failure.late = true;
    close(fd);
    return -1;
}

/* A local socket by its path (every byte of sun_path but the terminator's) or abstract name. */
int connectLocal(const char *path, bool abstract, long long deadline, SocketFailure &failure)
{
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const size_t length = strlen(path);
    if (length + 1 > sizeof address.sun_path)
        return -1;
    /* An abstract name starts with a NUL and has no terminator; a path ends with one. Either way the
     * address is one byte longer than the name. */
    memcpy(address.sun_path + (abstract ? 1 : 0), path, length);
    const socklen_t size = (socklen_t)(offsetof(struct sockaddr_un, sun_path) + length + 1);
    return finishConnect(newSocket(AF_UNIX, failure), (const struct sockaddr *)&address, size, deadline,
                         failure);
}

/* A host name looked up in the C library's own helper thread, waited for until the deadline: a lookup
 * still going then is left to end by itself (its request lives on here, as it may still be written). */
struct addrinfo *lookUp(const char *host, const char *service, const struct addrinfo &hints,
                        long long deadline, SocketFailure &failure)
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
            failure.late = true;
            return nullptr;
        }
        const struct timespec wait = {(time_t)(left / 1000), (long)(left % 1000) * 1000000};
        gai_suspend(requests, 1, &wait);
    }
    return gai_error(&request) == 0 ? request.ar_result : nullptr;
}

/* TCP to `host`: IPv6 alone for "inet6" (an IPv4 address then mapped, as XCB asks), any family else. */
int connectTcp(const char *host, unsigned port, bool inet6, long long deadline, SocketFailure &failure)
{
    struct addrinfo hints = {};
    hints.ai_family = inet6 ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST | (inet6 ? AI_V4MAPPED : 0);
    char service[8];
    snprintf(service, sizeof service, "%u", port);
    struct addrinfo *addresses = nullptr;
    const int numeric = getaddrinfo(host, service, &hints, &addresses);
    if (numeric == EAI_NONAME)
    {
        /* Not a numeric address: a name to look up. */
        hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG | (inet6 ? AI_V4MAPPED : 0);
        addresses = lookUp(host, service, hints, deadline, failure);
    }
    else if (numeric != 0)
        addresses = nullptr;
    int fd = -1;
    for (const struct addrinfo *address = addresses; address && fd < 0 && !failure.late;
         address = address->ai_next)
        fd = finishConnect(newSocket(address->ai_family, failure), address->ai_addr, address->ai_addrlen,
                           deadline, failure);
    if (addresses)
        freeaddrinfo(addresses);
    if (fd >= 0)
    {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

} // namespace

long long nowMilliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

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

/* As XCB opens it: a host (not "unix") by TCP, unless the protocol is "unix"; TCP only for the
 * protocols "tcp", "inet" and "inet6". No host, or "unix": the local socket, its abstract name first,
 * then the file; with neither protocol nor host, TCP on this machine after them. Any other protocol
 * ("local", "foo") names nothing, and "inet6/:0" nothing either: the protocol then asks for a local
 * socket, which only "unix" names. */
int openSocket(const DisplayName &name, long long deadline, SocketFailure &failure)
{
    failure = {false, 0};
    const char *protocol = name.protocol;
    const bool unixProtocol = strcmp(protocol, "unix") == 0;
    if (name.host[0] == '/')
        return connectLocal(name.host, false, deadline, failure);
    if (!unixProtocol && name.host[0] && strcmp(name.host, "unix") != 0)
    {
        if (protocol[0] && strcmp(protocol, "tcp") != 0 && strcmp(protocol, "inet") != 0 &&
            strcmp(protocol, "inet6") != 0)
            return -1;
        return connectTcp(name.host, tcpPort + name.display, strcmp(protocol, "inet6") == 0, deadline,
                          failure);
    }
    if (protocol[0] && !unixProtocol)
        return -1;
    char path[64];
    snprintf(path, sizeof path, "/tmp/.X11-unix/X%u", name.display);
    int fd = connectLocal(path, true, deadline, failure);
    if (fd < 0 && !failure.late)
        fd = connectLocal(path, false, deadline, failure);
    if (fd < 0 && !failure.late && !protocol[0] && !name.host[0])
        fd = connectTcp("127.0.0.1", tcpPort + name.display, false, deadline, failure);
    return fd;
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

} // namespace x11
