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
constexpr int outputWaitSeconds = 10;
/* The most a pipe keeps whole in one write: lines are written in groups no larger, so that the lines
 * of runs that share a pipe or a file never interleave within a line. */
constexpr size_t wholeWrite = 4096;

/* Writes all of it; the errno of a failure, `Sink::stalled` when the reader took nothing for
 * outputWaitSeconds, or 0. */
int writeAll(int fd, const char *data, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            /* A descriptor the process was given non-blocking: wait for room, but not for ever. */
            struct pollfd room = {fd, POLLOUT, 0};
            const int ready = poll(&room, 1, outputWaitSeconds * 1000);
            if (ready > 0 || (ready < 0 && errno == EINTR))
                continue;
            return ready == 0 ? Sink::stalled : errno;
        }
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        length -= (size_t)written;
    }
    return 0;
}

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
        /* As many whole lines as fit in one write; a line longer than that alone, in one write. */
        size_t piece = length;
        if (length > wholeWrite)
        {
            const char *feed = (const char *)memrchr(data, '\n', wholeWrite);
            if (!feed)
                feed = (const char *)memchr(data + wholeWrite, '\n', length - wholeWrite);
            piece = feed ? (size_t)(feed + 1 - data) : length;
        }
        const int failure = writeAll(fd, data, piece);
        if (failure)
        {
            if (!error)
                error = failure;
            return false;
        }
        data += piece;
        length -= piece;
    }
    return true;
}

bool Sink::reportFailure(const Sink &to) const
{
    if (!error)
        return false;
    to.write("Mivora: " + (label.empty() ? std::string("output") : label) + ": cannot write" +
             (path.empty() ? std::string() : " " + quoted(path.c_str(), std::string::npos)) + ": " +
             (error == stalled
                  ? "the reader took nothing for " + std::to_string(outputWaitSeconds) + " seconds"
                  : std::string(strerror(error))) +
             "\n");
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
    /* Appended to, after the truncation of a trace: whatever else writes to the file (another run, a
     * journal) adds its lines instead of overwriting these. */
    sink.fd =
        open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_APPEND | (truncate ? O_TRUNC : 0), 0644);
    if (sink.fd < 0)
    {
        sink.error = errno;
        return;
    }
    /* Non-blocking only to open a FIFO; its writes wait for the reader like any other. */
    fcntl(sink.fd, F_SETFL, fcntl(sink.fd, F_GETFL) & ~O_NONBLOCK);
}

} // namespace hosted
