/* SPDX-License-Identifier: MIT */
/* The machine's outputs on the host's descriptors, in-process: what a write does to a file, a pipe, a
 * socket that keeps each write apart (so that the pieces show), a reader that takes nothing, a full
 * disk, a file-size limit met inside a line; the trace and the journal gathering their lines and sending
 * them on in the order they were written; each failure as its line says it. */
#include "machine/sinks.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sched.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{

std::string fileText(const std::string &path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, (size_t)got);
    if (fd >= 0)
        close(fd);
    return text;
}

std::string lines(int count, size_t length)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(length - 1, (char)('a' + i % 26)) + "\n";
    return text;
}

class Sinks : public ::testing::Test
{
  protected:
    std::string file(const std::string &content = "")
    {
        char path[] = "/tmp/mivora-sink-XXXXXX";
        const int fd = mkstemp(path);
        if (write(fd, content.data(), content.size()) != (ssize_t)content.size())
            ADD_FAILURE() << "cannot write the test's file";
        close(fd);
        paths.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (hosted::Sink *sink : sinks)
        {
            sink->release();
            if (sink->fd > 2)
                close(sink->fd);
            delete sink;
        }
        for (const std::string &path : paths)
            unlink(path.c_str());
        for (int fd : fds)
            close(fd);
    }
    hosted::Sink &sink(int fd, bool gathers = false, bool stops = false)
    {
        sinks.push_back(new hosted::Sink());
        sinks.back()->fd = fd;
        sinks.back()->gathers = gathers;
        sinks.back()->stopsOnFailure = stops;
        return *sinks.back();
    }
    std::vector<hosted::Sink *> sinks;
    std::vector<std::string> paths;
    std::vector<int> fds;
};

/* What goes out whole goes out in pieces of whole lines, at most 4096 bytes each (a line longer than that
 * in one piece of its own), so that runs sharing a pipe never interleave within a line. */
TEST_F(Sinks, LinesGoOutInPiecesOfWholeLines)
{
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair));
    fds.push_back(pair[0]);
    fds.push_back(pair[1]);
    int room = 1 << 20;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    hosted::Sink &out = sink(pair[1]);
    const std::string text = lines(10, 1000) + std::string(4999, 'z') + "\n" + lines(2, 2048) + "tail";
    ASSERT_TRUE(out.write(text));
    std::vector<size_t> pieces;
    std::string received;
    char buffer_[1 << 14];
    for (ssize_t got; (got = recv(pair[0], buffer_, sizeof buffer_, MSG_DONTWAIT)) > 0;)
    {
        pieces.push_back((size_t)got);
        received.append(buffer_, (size_t)got);
    }
    EXPECT_EQ(text, received);
    /* Four lines of 1000 fit, five do not; a line of 5000 alone; two of 2048 fill 4096 exactly. */
    EXPECT_EQ((std::vector<size_t>{4000, 4000, 2000, 5000, 4096, 4}), pieces);

    /* A text of more than 4096 bytes with no line feed goes out as it is, in one piece: the line feed
     * that lies just past its end in the caller's buffer is not its. */
    const std::string buffer = std::string(5000, 'y') + "\nnot the text's";
    ASSERT_TRUE(out.write(buffer.data(), 5000));
    pieces.clear();
    received.clear();
    for (ssize_t got; (got = recv(pair[0], buffer_, sizeof buffer_, MSG_DONTWAIT)) > 0;)
    {
        pieces.push_back((size_t)got);
        received.append(buffer_, (size_t)got);
    }
    EXPECT_EQ(std::string(5000, 'y'), received);
    EXPECT_EQ((std::vector<size_t>{5000}), pieces);
}

/* The trace and the journal gather their lines into writes of up to 4096 bytes; any write of another
 * output sends them on first, so that outputs sharing a file keep the order the lines were written in. */
TEST_F(Sinks, GatheredLinesAreSentOnBeforeAnyOtherOutputWrites)
{
    const std::string path = file();
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    hosted::Sink &trace = sink(fd, true), &journal = sink(dup(fd), true), &console = sink(dup(fd));
    ASSERT_TRUE(trace.write("trace 1\n"));
    ASSERT_TRUE(journal.write("event 1\n"));
    ASSERT_TRUE(trace.write("trace 2\n"));
    EXPECT_EQ("trace 1\nevent 1\n", fileText(path))
        << "each write sent on the others' lines; trace 2 is held";
    ASSERT_TRUE(console.write("console\n"));
    EXPECT_EQ("trace 1\nevent 1\ntrace 2\nconsole\n", fileText(path));
    /* A line that would take the gathered lines past 4096 bytes sends them first; one of 4096 or more is
     * written at once. */
    ASSERT_TRUE(trace.write(std::string(4000, 'a') + "\n"));
    ASSERT_TRUE(trace.write(std::string(95, 'b') + "\n"));
    EXPECT_EQ(32u + 4001, fileText(path).size())
        << "4001 and 96 bytes are more than one write: the first sent";
    ASSERT_TRUE(trace.write(std::string(4095, 'c') + "\n"));
    EXPECT_EQ(32u + 4001 + 96 + 4096, fileText(path).size())
        << "a line of 4096 goes at once, after the one held";
    ASSERT_TRUE(journal.write("held\n"));
    hosted::flushGatheredOutputs();
    EXPECT_EQ(32u + 4001 + 96 + 4096 + 5, fileText(path).size());
    /* Lines that fill 4096 bytes exactly are held, all of them: one byte more is past a write. */
    const size_t before = fileText(path).size();
    ASSERT_TRUE(trace.write(std::string(2047, 'd') + "\n"));
    ASSERT_TRUE(trace.write(std::string(2047, 'e') + "\n"));
    EXPECT_EQ(before, fileText(path).size()) << "4096 bytes gathered are one write, not yet sent";
    ASSERT_TRUE(trace.write("f\n"));
    EXPECT_EQ(before + 4096, fileText(path).size()) << "the line past them sends the 4096 first";
    hosted::flushGatheredOutputs();
}

/* A reader that takes nothing for the wait: the write fails, saying how long it waited; from then on an
 * output that stops on failure takes nothing more. */
TEST_F(Sinks, AReaderThatTakesNothingFailsTheWriteAfterTheWait)
{
    int pipe_[2];
    ASSERT_EQ(0, pipe(pipe_));
    fds.push_back(pipe_[0]);
    hosted::Sink &trace = sink(pipe_[1], false, true);
    trace.waitMilliseconds = 50;
    trace.label = "MIVORA_TRACE";
    trace.path = "fifo";
    const std::string full(1 << 20, 'x');
    EXPECT_FALSE(trace.write(full));
    EXPECT_EQ(hosted::Sink::stalled, trace.error);
    EXPECT_FALSE(trace.write("more\n")) << "nothing more once it failed";
    /* The original descriptor is as the process was given it: blocking. */
    EXPECT_EQ(0, fcntl(pipe_[1], F_GETFL) & O_NONBLOCK);
    std::string said;
    hosted::Sink error;
    error.text = &said;
    EXPECT_TRUE(trace.reportFailure(error));
    EXPECT_EQ("Mivora: MIVORA_TRACE: cannot write \"fifo\": the reader took nothing for 50 milliseconds\n",
              said);
    for (const auto &wait : {std::make_pair(1000, "1 seconds"), std::make_pair(1001, "1001 milliseconds"),
                             std::make_pair(10000, "10 seconds")})
    {
        said.clear();
        trace.waitMilliseconds = wait.first;
        trace.reportFailure(error);
        EXPECT_NE(std::string::npos, said.find(wait.second)) << said;
    }
    hosted::Sink fine;
    fine.fd = 1;
    EXPECT_FALSE(fine.reportFailure(error)) << "an output that did not fail has nothing to report";
}

void noteSignal(int) {}

/* The timer stopped, then the handler put back: a signal the timer raised before it stopped, still on
 * its way (valgrind holds signals a while before it delivers them), is taken first, not left to the
 * default action, which would end the suite. */
void stopTimer(const struct sigaction &was)
{
    sigset_t alarm, before;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, &before);
    const struct itimerval off = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &off, nullptr);
    const struct timespec now = {0, 0};
    while (sigtimedwait(&alarm, nullptr, &now) == SIGALRM)
        ;
    sigaction(SIGALRM, &was, nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

/* Signals that interrupt the wait (a timer of the process's own) neither end it early nor make it longer:
 * the write still fails as stalled, after the wait and not much more. A timer every 5 ms; one every
 * 50 ms through a wait past a second's edge (the time passed counted across it); one signal late in
 * the wait (what is left of it, not the whole again). */
TEST_F(Sinks, SignalsDuringTheWaitDoNotChangeIt)
{
    const struct
    {
        int waitMilliseconds;
        suseconds_t firstMicros, everyMicros;
        long long atMostMilliseconds;
    } cases[] = {{200, 5000, 5000, 5000}, {1200, 50000, 50000, 5000}, {1000, 900000, 0, 1900}};
    for (const auto &each : cases)
    {
        SCOPED_TRACE(each.waitMilliseconds);
        int pipe_[2];
        ASSERT_EQ(0, pipe(pipe_));
        fds.push_back(pipe_[0]);
        hosted::Sink &trace = sink(pipe_[1], false, true);
        trace.waitMilliseconds = each.waitMilliseconds;
        struct sigaction action = {}, was;
        action.sa_handler = noteSignal; /* no SA_RESTART: each signal interrupts the wait */
        sigaction(SIGALRM, &action, &was);
        struct itimerval timer = {{0, each.everyMicros}, {0, each.firstMicros}};
        setitimer(ITIMER_REAL, &timer, nullptr);
        struct timespec start, end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        const bool wrote = trace.write(std::string(1 << 20, 'x'));
        clock_gettime(CLOCK_MONOTONIC, &end);
        stopTimer(was);
        const long long waited =
            (end.tv_sec - start.tv_sec) * 1000LL + (end.tv_nsec - start.tv_nsec) / 1000000;
        EXPECT_FALSE(wrote);
        EXPECT_EQ(hosted::Sink::stalled, trace.error) << strerror(trace.error);
        EXPECT_GE(waited, each.waitMilliseconds);
        EXPECT_LT(waited, each.atMostMilliseconds) << "a signal lengthened the wait";
    }
}

/* A reader slower than the writes, and signals during the waits for it: every byte arrives once, in
 * order (a write after a wait a signal broke is not taken for a broken write). */
TEST_F(Sinks, AWriteAfterAnInterruptedWaitGoesOnWhereItWas)
{
    int pipe_[2], counted[2];
    ASSERT_EQ(0, pipe(pipe_));
    ASSERT_EQ(0, pipe(counted));
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0)
    {
        /* Takes nothing for 100 ms, then all, checking each byte, and says how many were right. */
        close(pipe_[1]);
        close(counted[0]);
        usleep(100000);
        unsigned long long right = 0, at = 0;
        char buffer[4096];
        for (ssize_t got; (got = read(pipe_[0], buffer, sizeof buffer)) > 0;)
            for (ssize_t i = 0; i < got; ++i, ++at)
                right += buffer[i] == (char)('a' + at % 26);
        const unsigned long long said[2] = {right, at};
        _exit(write(counted[1], said, sizeof said) == (ssize_t)sizeof said ? 0 : 1);
    }
    close(pipe_[0]);
    close(counted[1]);
    fds.push_back(counted[0]);
    hosted::Sink &trace = sink(pipe_[1]);
    struct sigaction action = {}, was;
    action.sa_handler = noteSignal; /* no SA_RESTART: each signal interrupts the wait */
    sigaction(SIGALRM, &action, &was);
    struct itimerval every = {{0, 2000}, {0, 2000}};
    setitimer(ITIMER_REAL, &every, nullptr);
    std::string text(1 << 20, 'x');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = (char)('a' + i % 26);
    const bool wrote = trace.write(text);
    stopTimer(was);
    trace.release();
    close(pipe_[1]);
    trace.fd = -1;
    unsigned long long said[2] = {0, 0};
    EXPECT_EQ((ssize_t)sizeof said, read(counted[0], said, sizeof said));
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(wrote) << strerror(trace.error);
    EXPECT_EQ(text.size(), said[1]) << "bytes the reader had";
    EXPECT_EQ(text.size(), said[0]) << "bytes in their place";
}

/* Where a pipe cannot be opened anew (no /proc: a child of the test in a mount namespace of its own,
 * /proc hidden), the output waits for room before each write of at most a pipe's worth: every byte
 * arrives once and in order for a reader slower than the writes, and a reader that takes nothing fails
 * the write as stalled after the wait. */
TEST_F(Sinks, APipeThatCannotBeOpenedAnewIsWaitedOnBeforeEachWrite)
{
    for (const bool reads : {true, false})
    {
        SCOPED_TRACE(reads ? "a slow reader" : "a reader that takes nothing");
        int pipe_[2];
        ASSERT_EQ(0, pipe(pipe_));
        const size_t size = 100000 + 77;
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0)
        {
            close(pipe_[0]);
            if ((unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ||
                mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                _exit(3); /* no namespace of its own here */
            char path[40];
            snprintf(path, sizeof path, "/proc/self/fd/%d", pipe_[1]);
            if (open(path, O_WRONLY) >= 0)
                _exit(4);
            hosted::Sink piped;
            piped.fd = pipe_[1];
            piped.waitMilliseconds = 300;
            std::string text(size, 'x');
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = (char)('a' + i % 26);
            const bool wrote = piped.write(text);
            _exit(wrote ? 0 : piped.error == hosted::Sink::stalled ? 1 : 2);
        }
        close(pipe_[1]);
        unsigned long long right = 0, at = 0;
        if (reads)
        {
            char buffer[1000];
            for (ssize_t got; usleep(1000), (got = read(pipe_[0], buffer, sizeof buffer)) > 0;)
                for (ssize_t i = 0; i < got; ++i, ++at)
                    right += buffer[i] == (char)('a' + at % 26);
        }
        int status = 0;
        waitpid(writer, &status, 0);
        close(pipe_[0]);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "no mount namespace can be had here";
        ASSERT_NE(4, WEXITSTATUS(status)) << "/proc is still there";
        if (reads)
        {
            EXPECT_EQ(0, WEXITSTATUS(status)) << "the write failed";
            EXPECT_EQ(size, at) << "bytes the reader had";
            EXPECT_EQ(size, right) << "bytes in their place";
        }
        else
            EXPECT_EQ(1, WEXITSTATUS(status)) << "not failed as stalled";
    }
}

/* A pipe is written through a descriptor of the output's own, which its release closes; a file through
 * the descriptor it was given, which stays open. With standard input closed, the pipe's own descriptor
 * is 0. */
TEST_F(Sinks, AReleaseClosesWhatTheOutputOpenedAndNothingElse)
{
    int pipe_[2];
    ASSERT_EQ(0, pipe(pipe_));
    fds.push_back(pipe_[0]);
    const int input = dup(0);
    ASSERT_GE(input, 0);
    close(0);
    hosted::Sink &piped = sink(pipe_[1]);
    const bool wrote = piped.write("line\n");
    const bool ownWasOpen = fcntl(0, F_GETFD) >= 0;
    piped.release();
    const bool ownClosed = fcntl(0, F_GETFD) < 0 && errno == EBADF;
    dup2(input, 0);
    close(input);
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(ownWasOpen) << "the pipe opened anew, as the lowest free descriptor";
    EXPECT_TRUE(ownClosed) << "its own descriptor is closed by the release";
    EXPECT_GE(fcntl(pipe_[1], F_GETFD), 0) << "the descriptor it was given stays open";
    char got[16] = "";
    EXPECT_EQ(5, read(pipe_[0], got, sizeof got));

    const std::string path = file();
    hosted::Sink &filed = sink(open(path.c_str(), O_WRONLY | O_APPEND));
    EXPECT_TRUE(filed.write("line\n"));
    filed.release();
    EXPECT_GE(fcntl(filed.fd, F_GETFD), 0) << "a file is written through its own descriptor, left open";
    EXPECT_EQ("line\n", fileText(path));
}

/* A full disk, and a file-size limit met inside a line: the write fails with the host's error, and the
 * file is taken back to its last whole line. */
TEST_F(Sinks, AFileThatFillsUpEndsWithItsLastWholeLine)
{
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    hosted::Sink &disk = sink(full, false, true);
    disk.label = "MIVORA_EVENTS";
    disk.path = "/dev/full";
    EXPECT_FALSE(disk.write("event\n"));
    EXPECT_EQ(ENOSPC, disk.error);
    std::string said;
    hosted::Sink error;
    error.text = &said;
    disk.reportFailure(error);
    EXPECT_EQ("Mivora: MIVORA_EVENTS: cannot write \"/dev/full\": No space left on device\n", said);

    const std::string path = file("kept\n");
    hosted::Sink &limited = sink(open(path.c_str(), O_WRONLY | O_APPEND));
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit small = before;
    small.rlim_cur = 100;
    void (*was)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool wrote = limited.write(lines(20, 10));
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, was);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(EFBIG, limited.error);
    /* 5 bytes were there; 95 more went in, 9 lines and 5 bytes of the tenth, which is taken back. */
    EXPECT_EQ("kept\n" + lines(9, 10), fileText(path));

    /* A file that fills up inside its very first line is taken back to nothing. */
    const std::string empty = file();
    hosted::Sink &first = sink(open(empty.c_str(), O_WRONLY | O_APPEND));
    small.rlim_cur = 5;
    was = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool wroteFirst = first.write("0123456789\n");
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, was);
    EXPECT_FALSE(wroteFirst);
    EXPECT_EQ(EFBIG, first.error);
    EXPECT_EQ("", fileText(empty));
}

/* openFileSink: "-" is standard error; a file already open as another output is written through that
 * descriptor; a trace file is emptied, a journal appended to; one that cannot be opened says why. */
TEST_F(Sinks, AnOutputFileIsOpenedAsItsNameSays)
{
    hosted::Sink dash;
    hosted::openFileSink(dash, "MIVORA_TRACE", "-", true, -1);
    EXPECT_EQ(2, dash.fd);
    EXPECT_TRUE(dash.gathers && dash.stopsOnFailure);

    const std::string path = file("old\n");
    const int other = open(path.c_str(), O_WRONLY | O_APPEND);
    fds.push_back(other);
    hosted::Sink shared;
    hosted::openFileSink(shared, "MIVORA_EVENTS", path.c_str(), false, other);
    EXPECT_EQ(other, shared.fd) << "the file open as the other output";

    hosted::Sink appended;
    hosted::openFileSink(appended, "MIVORA_EVENTS", path.c_str(), false, -1);
    ASSERT_GT(appended.fd, 2);
    appended.write("new\n");
    appended.release();
    close(appended.fd);
    EXPECT_EQ("old\nnew\n", fileText(path));

    hosted::Sink emptied;
    hosted::openFileSink(emptied, "MIVORA_TRACE", path.c_str(), true, -1);
    ASSERT_GT(emptied.fd, 2);
    close(emptied.fd);
    EXPECT_EQ("", fileText(path));

    /* A run started with its standard input closed opens its trace as descriptor 0: still an output, and
     * the journal named as the same file is written through it. */
    const int input = dup(0);
    ASSERT_GE(input, 0);
    close(0);
    hosted::Sink first, second;
    hosted::openFileSink(first, "MIVORA_TRACE", path.c_str(), true, -1);
    hosted::openFileSink(second, "MIVORA_EVENTS", path.c_str(), false, first.fd);
    const int firstFd = first.fd, secondFd = second.fd, failure = first.error;
    const bool wrote = first.write("trace\n") && second.write("event\n");
    hosted::flushGatheredOutputs();
    first.release();
    second.release();
    dup2(input, 0);
    close(input);
    EXPECT_EQ(0, firstFd);
    EXPECT_EQ(0, failure);
    EXPECT_EQ(0, secondFd) << "the journal written through the trace's descriptor";
    EXPECT_TRUE(wrote);
    EXPECT_EQ("trace\nevent\n", fileText(path));

    hosted::Sink missing;
    hosted::openFileSink(missing, "MIVORA_TRACE", "/nonexistent/trace", true, -1);
    EXPECT_LT(missing.fd, 0);
    EXPECT_EQ(ENOENT, missing.error);
    std::string said;
    hosted::Sink error;
    error.text = &said;
    missing.reportFailure(error);
    EXPECT_EQ("Mivora: MIVORA_TRACE: cannot write \"/nonexistent/trace\": No such file or directory\n", said);
}

} // namespace
