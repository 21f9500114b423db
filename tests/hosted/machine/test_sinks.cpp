/* SPDX-License-Identifier: MIT */
/* The machine's outputs on the host's descriptors, in-process: what a write does to a file, a pipe, a
 * socket that keeps each write apart (so that the pieces show), a reader that takes nothing, a full
 * disk, a file-size limit met inside a line; the trace and the journal gathering their lines and sending
 * them on in the order they were written; each failure as its line says it. */
#include "machine/sinks.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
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

/* Signals that interrupt the wait (a timer of the process's own, every 5 ms) neither end it early nor
 * make it longer: the write still fails as stalled, after the wait and not much more. */
TEST_F(Sinks, SignalsDuringTheWaitDoNotChangeIt)
{
    int pipe_[2];
    ASSERT_EQ(0, pipe(pipe_));
    fds.push_back(pipe_[0]);
    hosted::Sink &trace = sink(pipe_[1], false, true);
    trace.waitMilliseconds = 200;
    struct sigaction action = {}, was;
    action.sa_handler = noteSignal; /* no SA_RESTART: each signal interrupts the wait */
    sigaction(SIGALRM, &action, &was);
    struct itimerval every = {{0, 5000}, {0, 5000}}, off = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &every, nullptr);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const bool wrote = trace.write(std::string(1 << 20, 'x'));
    clock_gettime(CLOCK_MONOTONIC, &end);
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &was, nullptr);
    const long long waited = (end.tv_sec - start.tv_sec) * 1000LL + (end.tv_nsec - start.tv_nsec) / 1000000;
    EXPECT_FALSE(wrote);
    EXPECT_EQ(hosted::Sink::stalled, trace.error) << strerror(trace.error);
    EXPECT_GE(waited, 200);
    EXPECT_LT(waited, 5000) << "each signal started the wait again";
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
