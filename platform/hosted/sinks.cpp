#include "sinks.h"

#include "format.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hosted
{

namespace
{

/* How long a write waits for a descriptor that takes nothing. */
constexpr int outputWaitMilliseconds = 10000;

} // namespace

bool Sink::write(const char *data, size_t length) const
{
    if (text)
    {
        text->append(data, length);
        return true;
    }
    if (fd < 0 || (error && stopsOnFailure))
        return false;
    while (length > 0)
    {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            /* A descriptor the process was given non-blocking: wait for room, but not for ever. */
            struct pollfd room = {fd, POLLOUT, 0};
            if (poll(&room, 1, outputWaitMilliseconds) > 0)
                continue;
            errno = ETIMEDOUT;
        }
        if (written <= 0)
        {
            if (!error)
                error = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        length -= (size_t)written;
    }
    return true;
}

bool Sink::reportFailure(const Sink &to) const
{
    if (!error)
        return false;
    to.write("Mivora: " + (label.empty() ? std::string("output") : label) + ": cannot write" +
             (path.empty() ? std::string() : " " + quoted(path.c_str(), std::string::npos)) + ": " +
             strerror(error) + "\n");
    return true;
}

void openFileSink(Sink &sink, const char *label, const char *path, bool truncate, int other)
{
    sink.label = label;
    sink.stopsOnFailure = true;
    if (strcmp(path, "-") == 0)
    {
        sink.fd = 2;
        return;
    }
    sink.path = path;
    struct stat named;
    if (stat(path, &named) == 0)
        for (int fd : {1, 2, other})
        {
            struct stat open;
            if (fd >= 0 && fstat(fd, &open) == 0 && open.st_dev == named.st_dev &&
                open.st_ino == named.st_ino)
            {
                sink.fd = fd;
                return;
            }
        }
    sink.fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (truncate ? O_TRUNC : O_APPEND), 0644);
    if (sink.fd < 0)
    {
        sink.error = errno;
        return;
    }
    /* Non-blocking only to open a FIFO; its writes wait for the reader like any other. */
    fcntl(sink.fd, F_SETFL, fcntl(sink.fd, F_GETFL) & ~O_NONBLOCK);
}

} // namespace hosted
