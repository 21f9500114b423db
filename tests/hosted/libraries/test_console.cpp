/* SPDX-License-Identifier: MIT */
/* The console's input as a process is given it: a file, read in blocks and put back just after the
 * line; a pipe, read a byte at a time; one given non-blocking, waited for; one that cannot be read. Each
 * read takes one line and nothing after it, and a line longer than the caller's room is left unread
 * from there. (The in-process tests give their input as text; these give descriptors.) */
#include "harness.h"

#include "libraries/console.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <thread>

namespace
{

class ConsoleInput : public ::testing::Test
{
  protected:
    /* A machine whose console reads `fd`. */
    void boot(int fd)
    {
        channels = hosted::Channels();
        channels.console.text = &console;
        channels.error.text = &error;
        channels.consoleInputFd = fd;
        std::string problem;
        ASSERT_TRUE(hosted::boot(hosted::Description(), channels, problem)) << problem;
        booted = true;
    }
    void TearDown() override
    {
        if (booted)
            hosted::shutdown();
        for (int fd : fds)
            close(fd);
    }
    /* A file holding `text`, read from its start. */
    int file(const std::string &text)
    {
        char path[] = "/tmp/mivora-console-XXXXXX";
        const int fd = mkstemp(path);
        unlink(path);
        EXPECT_EQ((ssize_t)text.size(), write(fd, text.data(), text.size()));
        lseek(fd, 0, SEEK_SET);
        fds.push_back(fd);
        return fd;
    }
    std::string read(size_t limit, hosted::LineRead expected)
    {
        std::string line;
        EXPECT_EQ(expected, hosted::consoleReadLine(line, limit));
        return line;
    }
    std::string console, error;
    hosted::Channels channels;
    std::vector<int> fds;
    bool booted = false;
};

TEST_F(ConsoleInput, AFileGivesALineAtATimeAndIsLeftJustAfterIt)
{
    const int fd = file(std::string("first\nsecond\0third\nlast", 23));
    boot(fd);
    EXPECT_EQ("first", read(100, hosted::LineRead::Line));
    EXPECT_EQ(6, lseek(fd, 0, SEEK_CUR)) << "just after the line feed";
    EXPECT_EQ("second", read(100, hosted::LineRead::Line)) << "a NUL ends a line";
    EXPECT_EQ(13, lseek(fd, 0, SEEK_CUR));
    EXPECT_EQ("third", read(100, hosted::LineRead::Line));
    EXPECT_EQ("last", read(100, hosted::LineRead::Line)) << "the input's end ends the last line";
    EXPECT_EQ("", read(100, hosted::LineRead::End));
}

TEST_F(ConsoleInput, ALineAsLongAsTheRoomIsTakenAndOneMoreIsLeftFromThere)
{
    const int fd = file("abcde\nabcdef\nrest\n");
    boot(fd);
    EXPECT_EQ("abcde", read(5, hosted::LineRead::Line));
    EXPECT_EQ("", read(5, hosted::LineRead::TooLong));
    EXPECT_EQ(11, lseek(fd, 0, SEEK_CUR)) << "what did not fit is still there to read";
    EXPECT_EQ("f", read(5, hosted::LineRead::Line));
    EXPECT_EQ("rest", read(5, hosted::LineRead::Line));
}

TEST_F(ConsoleInput, ALineLongerThanABlockIsReadWhole)
{
    const std::string longLine(10000, 'x');
    const int fd = file(longLine + "\nnext\n");
    boot(fd);
    EXPECT_EQ(longLine, read(10000, hosted::LineRead::Line));
    EXPECT_EQ(10001, lseek(fd, 0, SEEK_CUR));
    EXPECT_EQ("next", read(10000, hosted::LineRead::Line));
    /* One over, past a block's end: left unread from the room's end. */
    const int again = file(longLine + "\n");
    hosted::shutdown();
    booted = false;
    boot(again);
    EXPECT_EQ("", read(9999, hosted::LineRead::TooLong));
    EXPECT_EQ(9999, lseek(again, 0, SEEK_CUR));
}

TEST_F(ConsoleInput, APipeIsReadNoFurtherThanTheLine)
{
    int pipe_[2];
    ASSERT_EQ(0, pipe(pipe_));
    fds.push_back(pipe_[0]);
    const char text[] = "one\ntwo\n";
    ASSERT_EQ((ssize_t)sizeof text - 1, write(pipe_[1], text, sizeof text - 1));
    close(pipe_[1]);
    boot(pipe_[0]);
    EXPECT_EQ("one", read(100, hosted::LineRead::Line));
    char rest[16] = {};
    EXPECT_EQ(4, ::read(pipe_[0], rest, sizeof rest)) << "the next line is still in the pipe";
    EXPECT_STREQ("two\n", rest);
}

TEST_F(ConsoleInput, AnInputGivenNonBlockingIsWaitedFor)
{
    int pipe_[2];
    ASSERT_EQ(0, pipe(pipe_));
    fds.push_back(pipe_[0]);
    fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
    boot(pipe_[0]);
    std::thread typist(
        [&]
        {
            usleep(100000);
            if (write(pipe_[1], "late\n", 5) != 5)
                abort();
            close(pipe_[1]);
        });
    EXPECT_EQ("late", read(100, hosted::LineRead::Line));
    typist.join();
}

TEST_F(ConsoleInput, AnInputThatCannotBeReadFails)
{
    char path[] = "/tmp/mivora-console-XXXXXX";
    const int written = mkstemp(path);
    fds.push_back(written);
    const int writeOnly = open(path, O_WRONLY);
    unlink(path);
    fds.push_back(writeOnly);
    boot(writeOnly);
    EXPECT_EQ("", read(100, hosted::LineRead::Failed));
}

} // namespace
