/* SPDX-License-Identifier: MIT */
#include "sinks.h"

#include "format.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace hosted
{

namespace
{

/* The most a pipe keeps whole in one write: lines are written in groups no larger, so that the lines
 * of runs that share a pipe or a file never interleave within a line. */
constexpr size_t wholeWrite = 4096;

/* The outputs that hold lines gathered and not yet written. */
std::vector<const Sink *> gatheringSinks;

/* Waits for room to write, at most `milliseconds` in all however many signals interrupt the wait: 1 when
 * there is room, 0 when the wait ended without, -1 (errno set) when the host cannot wait. */
int waitForRoom(int fd, int milliseconds)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int left = milliseconds;;)
    {
        struct pollfd room = {fd, POLLOUT, 0};
        const int ready = poll(&room, 1, left);
        if (ready >= 0 || errno != EINTR)
            return ready;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long passed =
            (long long)(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (passed >= milliseconds)
            return 0;
        left = (int)(milliseconds - passed);
    }
}

void flushOthers(const Sink *except)
{
    for (const Sink *sink : gatheringSinks)
        if (sink != except)
            sink->flush();
}

} // namespace

void Sink::prepare() const
{
    way = Way::Write;
    writeFd = fd;
    struct stat status;
    if (fstat(fd, &status) != 0 || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))
        return; /* a file's writes wait for no reader */
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        return;
    /* The same pipe, FIFO or terminal, opened anew: non-blocking for these writes alone, not for whoever
     * else shares the descriptor the process was given. None of these has a position that O_APPEND
     * would move: files, which have, are written through the descriptor itself. */
    char path[40];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int own = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0)
    {
        writeFd = own;
        return;
    }
    way = S_ISSOCK(status.st_mode) ? Way::Send : Way::PollFirst;
}

void Sink::release() const
{
    flush();
    if (writeFd >= 0 && writeFd != fd)
        close(writeFd);
    writeFd = -1;
    way = Way::Unprepared;
}

/* A file that filled up in the middle of a line: the line is taken back, so that the file ends with
 * whole lines (unless someone else has written after it meanwhile). */
void Sink::untear() const
{
    struct stat status;
    if (tornAt < 0 || fstat(writeFd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != tornEnd)
        return;
    if (ftruncate(writeFd, tornAt) != 0)
        return;
}

/* Writes all of it; the errno of a failure, `stalled` when the reader took nothing for the wait, or 0. */
int Sink::writeAll(const char *data, size_t length) const
{
    tornAt = -1;
    const char *lineStart = data;
    while (length > 0)
    {
        ssize_t written;
        if (way == Way::PollFirst)
        {
            const int ready = waitForRoom(writeFd, waitMilliseconds);
            if (ready <= 0)
                return ready == 0 ? stalled : errno;
            /* Room for a pipe's worth at least: a write of no more does not block. */
            written = ::write(writeFd, data, length < PIPE_BUF ? length : PIPE_BUF);
        }
        else if (way == Way::Send)
            written = send(writeFd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        else
            written = ::write(writeFd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            /* Wait for room, but not for ever. */
            const int ready = waitForRoom(writeFd, waitMilliseconds);
            if (ready > 0)
                continue;
            return ready == 0 ? stalled : errno;
        }
        if (written <= 0)
            return written < 0 ? errno : EIO;
        /* Where the file would end if what follows cannot be written: after the last whole line. */
        const char *feed = (const char *)memrchr(data, '\n', (size_t)written);
        if (feed)
            lineStart = feed + 1;
        data += written;
        length -= (size_t)written;
        if (length > 0 && data != lineStart)
        {
            const off_t end = lseek(writeFd, 0, SEEK_CUR);
            tornEnd = end;
            tornAt = end >= 0 ? end - (off_t)(data - lineStart) : -1;
        }
        else
            tornAt = -1;
    }
    return 0;
}

bool Sink::write(const char *data, size_t length) const
{
    if (text)
    {
        text->append(data, length);
        return true;
    }
    if (fd < 0 || (error && stopsOnFailure))
        return false;
    flushOthers(this);
    if (!gathers)
        return writeLines(data, length);
    if (gathered.size() + length > wholeWrite)
        flush();
    if (length >= wholeWrite)
        return writeLines(data, length);
    /* Listed whenever it holds lines, the first after a flush too: the end of the run sends on only
     * what is listed. */
    if (gathered.empty())
        gatheringSinks.push_back(this);
    gathered.append(data, length);
    return !error;
}

void Sink::flush() const
{
    if (gathered.empty())
        return;
    /* Written from a copy of its own: a write may flush others, never this one again. */
    static std::string lines;
    lines.assign(gathered);
    gathered.clear();
    for (auto at = gatheringSinks.begin(); at != gatheringSinks.end(); ++at)
        if (*at == this)
        {
            gatheringSinks.erase(at);
            break;
        }
    if (!(error && stopsOnFailure))
        writeLines(lines.data(), lines.size());
}

void flushGatheredOutputs()
{
    flushOthers(nullptr);
}

bool Sink::writeLines(const char *data, size_t length) const
{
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
        if (way == Way::Unprepared)
            prepare();
        const int failure = writeAll(data, piece);
        if (failure && failure != stalled)
            untear();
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
                  ? "the reader took nothing for " +
                        (waitMilliseconds % 1000 ? std::to_string(waitMilliseconds) + " milliseconds"
                                                 : std::to_string(waitMilliseconds / 1000) + " seconds")
                  : std::string(strerror(error))) +
             "\n");
    return true;
}

void openFileSink(Sink &sink, const char *label, const char *path, bool truncate, int other)
{
    sink.label = label;
    sink.stopsOnFailure = true;
    sink.gathers = true;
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
    /* Left non-blocking: a FIFO's writes wait for its reader, but only as long as any output's. */
}

} // namespace hosted
