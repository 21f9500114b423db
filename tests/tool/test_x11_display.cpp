/* SPDX-License-Identifier: MIT */
/* DISPLAY as the X11 backend reads it, against servers of this test's own that refuse every connection
 * with a reason naming where they listen: which one a form reaches, or that it reaches none, is then the
 * error line. */
#include "harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stddef.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>
#include <thread>

namespace
{

using mt::Process;

/* Listening sockets answering each set-up request with a refusal whose reason is the socket's name. */
class RefusingServers
{
  public:
    ~RefusingServers()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const Listener &listener : listeners_)
            close(listener.fd);
        for (const std::string &path : paths_)
            unlink(path.c_str());
    }

    bool listen(int fd, const struct sockaddr *address, socklen_t size, const std::string &name)
    {
        if (fd < 0)
            return false;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, address, size) != 0 || ::listen(fd, 8) != 0)
        {
            close(fd);
            return false;
        }
        listeners_.push_back({fd, name});
        return true;
    }

    /* Named "local" for the abstract socket, "path" for a file. */
    bool local(const std::string &name, bool abstract)
    {
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path + (abstract ? 1 : 0), name.data(), name.size());
        const bool listening =
            listen(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), (struct sockaddr *)&address,
                   (socklen_t)(offsetof(struct sockaddr_un, sun_path) + name.size() + 1),
                   abstract ? "local" : "path");
        if (listening && !abstract)
            paths_.push_back(name);
        return listening;
    }

    bool tcp(int family, unsigned port)
    {
        const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (family == AF_INET6)
        {
            struct sockaddr_in6 address = {};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons((uint16_t)port);
            address.sin6_addr = in6addr_loopback;
            const int on = 1;
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            return listen(fd, (struct sockaddr *)&address, sizeof address, "tcp6");
        }
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return listen(fd, (struct sockaddr *)&address, sizeof address, "tcp4");
    }

    void start()
    {
        thread_ = std::thread([this] { serve(); });
    }

  private:
    struct Listener
    {
        int fd;
        std::string name;
    };

    void serve()
    {
        while (!stop_)
        {
            std::vector<struct pollfd> ready;
            for (const Listener &listener : listeners_)
                ready.push_back({listener.fd, POLLIN, 0});
            if (poll(ready.data(), ready.size(), 50) <= 0)
                continue;
            for (size_t i = 0; i < ready.size(); ++i)
                if (ready[i].revents & POLLIN)
                    refuse(accept(listeners_[i].fd, nullptr, nullptr), listeners_[i].name);
        }
    }

    /* The set-up request's fixed part read, then the refusal: failed, reason length, version 11.0, the
     * reason's length in words, the reason padded. */
    static void refuse(int fd, const std::string &reason)
    {
        if (fd < 0)
            return;
        unsigned char request[12];
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, 2000) > 0 && recv(fd, request, sizeof request, MSG_WAITALL) == sizeof request)
        {
            const bool big = request[0] == 'B';
            const size_t padded = (reason.size() + 3) & ~(size_t)3;
            std::string reply(8 + padded, '\0');
            reply[1] = (char)reason.size();
            reply[big ? 3 : 2] = 11;
            reply[big ? 7 : 6] = (char)(padded / 4);
            reply.replace(8, reason.size(), reason);
            (void)!send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        close(fd);
    }

    std::vector<Listener> listeners_;
    std::vector<std::string> paths_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Process runOn(const std::string &display, const mt::ProcessOptions &options = {})
{
    return mt::runProcess({"X=5"}, {"MIVORA_MACHINE=display=x11", "DISPLAY=" + display}, options);
}

bool hasNoX11Backend(const Process &p)
{
    return p.err.find("no X11 module") != std::string::npos;
}

std::string refusedBy(const std::string &display, const std::string &server)
{
    return "Mivora: display=x11: the X display \"" + display + "\" refused the connection: " + server + "\n";
}

std::string notOpened(const std::string &display)
{
    return "Mivora: display=x11: cannot open the X display \"" + display + "\"\n";
}

TEST(X11Display, EachFormReachesTheSocketXlibWouldOrNone)
{
    /* A display number of this process's own, free on the abstract socket and both loopbacks. */
    RefusingServers *servers = nullptr;
    unsigned number = 0;
    for (unsigned tries = 0; !servers && tries < 200; ++tries)
    {
        number = 700 + (unsigned)(getpid() + tries * 7) % 2000;
        servers = new RefusingServers;
        if (!servers->local("/tmp/.X11-unix/X" + std::to_string(number), true) ||
            !servers->tcp(AF_INET, 6000 + number) || !servers->tcp(AF_INET6, 6000 + number))
        {
            delete servers;
            servers = nullptr;
        }
    }
    ASSERT_NE(nullptr, servers) << "no display number free";
    servers->start();
    const std::string n = std::to_string(number);
    const struct
    {
        std::string display, server; /* the server reached, or "" for none */
    } cases[] = {
        {":" + n, "local"},
        {"unix/:" + n, "local"},
        {"unix:" + n, "local"},
        {"unix/somehost:" + n, "local"},
        {"localhost:" + n, "tcp4"},
        {"tcp/127.0.0.1:" + n, "tcp4"},
        {"inet/[::1]:" + n, "tcp6"},
        {"inet6/[::1]:" + n, "tcp6"},
        {"inet6/127.0.0.1:" + n, "tcp4"}, /* mapped into IPv6 */
        {"[::1]:" + n, "tcp6"},
        /* A protocol with no host asks for a local socket, which only "unix" names. */
        {"tcp/:" + n, ""},
        {"inet/:" + n, ""},
        {"inet6/:" + n, ""},
        {"local/:" + n, ""},
        {"foo/:" + n, ""},
        {"foo/localhost:" + n, ""},
    };
    for (const auto &c : cases)
    {
        const Process p = runOn(c.display);
        if (hasNoX11Backend(p))
            GTEST_SKIP() << "this build has no X11 backend";
        EXPECT_EQ(20, p.rc) << c.display;
        EXPECT_EQ(c.server.empty() ? notOpened(c.display) : refusedBy(c.display, c.server), p.err);
    }
    delete servers;
}

TEST(X11Display, ASocketPathOfEveryByteTheAddressHoldsIsReached)
{
    /* sun_path holds 108 bytes: a path of 107 and its terminator, in a folder of this test's own. */
    char folder[] = "/tmp/mivora-socket-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    std::string path = std::string(folder) + "/";
    path += std::string(107 - path.size(), 'p');
    ASSERT_EQ(107u, path.size());
    {
        RefusingServers servers;
        ASSERT_TRUE(servers.local(path, false));
        servers.start();
        const Process p = runOn(path + ":0");
        if (hasNoX11Backend(p))
        {
            unlink(path.c_str());
            rmdir(folder);
            GTEST_SKIP() << "this build has no X11 backend";
        }
        EXPECT_EQ(refusedBy(path + ":0", "path"), p.err);
        EXPECT_EQ(20, p.rc);
    }
    unlink(path.c_str());
    rmdir(folder);
}

TEST(X11Display, ALineSaysWhatItCutAndWhyNoSocketCouldBeMade)
{
    const std::string longName = std::string(200, 'h') + ":0";
    const Process cut = runOn(longName);
    if (hasNoX11Backend(cut))
        GTEST_SKIP() << "this build has no X11 backend";
    const std::string shown =
        "Mivora: display=x11: cannot open the X display \"" + longName.substr(0, 121) + "...\"\n";
    EXPECT_EQ(shown, cut.err);

    /* Every descriptor the process may have taken already: the socket cannot be made, and the line says
     * why (its own output reaches standard error without a descriptor of its own). */
    mt::ProcessOptions full;
    full.inChild = []
    {
        struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
        /* Kept across the program's start, so that none leaves a hole there. */
        for (int fd = 3; fd < 64; ++fd)
        {
            const int flags = fcntl(fd, F_GETFD);
            if (flags >= 0)
                fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        while (open("/dev/null", O_RDONLY) >= 0)
        {
        }
        /* Where the limit is not the process's own to set (under valgrind), say so and run nothing. */
        struct rlimit now;
        if (getrlimit(RLIMIT_NOFILE, &now) != 0 || now.rlim_cur != 64)
            _exit(77);
    };
    const Process exhausted = runOn(":1", full);
    if (exhausted.rc == 77)
        GTEST_SKIP() << "the descriptor limit cannot be set here";
    if (exhausted.err.find("error while loading shared libraries") != std::string::npos)
        GTEST_SKIP() << "a program linked dynamically cannot start without a descriptor for its libraries";
    EXPECT_EQ(20, exhausted.rc);
    EXPECT_EQ("Mivora: display=x11: cannot open the X display \":1\": Too many open files\n", exhausted.err);
}

} // namespace
