/* SPDX-License-Identifier: MIT */
/* The host process's start, in-process: the description file (its size at the limit and one byte past
 * it, a FIFO, one that is not there, a NUL, line feeds), MIVORA_MACHINE after the file's words, standard
 * descriptors the process was started without, and the output files closed again. Each run's standard
 * output and error are the test's files for its length. */
#include "harness.h"

#include "startup/startup.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace
{

struct HostRun
{
    int rc = -1;
    std::string out, err;
    bool errorOpenAfter = false; /* standard error still open when startProcess returned */
};

int openDescriptors()
{
    int count = 0;
    if (DIR *fds = opendir("/proc/self/fd"))
    {
        while (readdir(fds))
            ++count;
        closedir(fds);
    }
    return count;
}

/* hosted::startProcess as the process's main calls it, with these MIVORA_ variables (the others unset)
 * and standard output and error in files of the test's; `closed`: standard descriptors closed for it;
 * `staleErrno`: what errno holds when it is called. */
HostRun runHost(hosted::ProgramMain program, const std::map<std::string, std::string> &environment,
                const std::vector<int> &closed = {}, int staleErrno = EINTR)
{
    const char *names[] = {"MIVORA_MACHINE", "MIVORA_MACHINE_FILE", "MIVORA_TRACE", "MIVORA_EVENTS"};
    std::map<std::string, std::string> saved;
    for (const char *name : names)
    {
        if (const char *value = getenv(name))
            saved[name] = value;
        unsetenv(name);
    }
    for (const auto &variable : environment)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    const std::string outPath = mt::temporaryFile(), errPath = mt::temporaryFile();
    fflush(stdout);
    fflush(stderr);
    const int keptIn = dup(0), keptOut = dup(1), keptErr = dup(2);
    const int out = open(outPath.c_str(), O_WRONLY), err = open(errPath.c_str(), O_WRONLY);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    for (int fd : closed)
        close(fd);
    char name[] = "Mivora";
    char *argv[] = {name, nullptr};
    HostRun run;
    /* An errno left over from before (a signal's, a closed descriptor's): no answer of a host call is
     * taken from it. */
    errno = staleErrno;
    run.rc = hosted::startProcess(hosted::buildStartup, program, 1, argv);
    run.errorOpenAfter = fcntl(2, F_GETFD) >= 0;
    dup2(keptIn, 0);
    dup2(keptOut, 1);
    dup2(keptErr, 2);
    close(keptIn);
    close(keptOut);
    close(keptErr);
    for (const char *name_ : names)
        unsetenv(name_);
    for (const auto &variable : saved)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    run.out = mt::readFile(outPath);
    run.err = mt::readFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

int returnsZero(int, char **)
{
    return 0;
}

/* A description file as large as the machine takes (64 MiB of blanks), and one byte more. */
TEST(HostProcess, ADescriptionFileIsTakenUpToItsLimit)
{
    const std::string path = mt::temporaryFile();
    ASSERT_EQ(0, truncate(path.c_str(), 64 << 20));
    {
        /* Blanks, not zeros: a NUL would be refused for itself. */
        const int fd = open(path.c_str(), O_WRONLY);
        const std::string blanks(1 << 20, ' ');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ((ssize_t)blanks.size(), write(fd, blanks.data(), blanks.size()));
        close(fd);
    }
    HostRun run = runHost(returnsZero, {{"MIVORA_MACHINE_FILE", path}});
    EXPECT_EQ(0, run.rc) << run.err;
    EXPECT_EQ("", run.err);
    /* (Refused by its size before a byte of it is read.) */
    ASSERT_EQ(0, truncate(path.c_str(), (64 << 20) + 1));
    run = runHost(returnsZero, {{"MIVORA_MACHINE_FILE", path}});
    EXPECT_EQ(20, run.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: \"" + path + "\" is larger than 64 MiB\n", run.err);
    unlink(path.c_str());
}

TEST(HostProcess, ADescriptionFileThatCannotBeTakenSaysWhy)
{
    const std::string fifo = mt::temporaryFile();
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    HostRun run = runHost(returnsZero, {{"MIVORA_MACHINE_FILE", fifo}});
    EXPECT_EQ(20, run.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: cannot read \"" + fifo + "\": not a regular file\n", run.err);
    unlink(fifo.c_str());
    run = runHost(returnsZero, {{"MIVORA_MACHINE_FILE", "/nonexistent/machine"}});
    EXPECT_EQ(20, run.rc);
    EXPECT_EQ(
        "Mivora: MIVORA_MACHINE_FILE: cannot read \"/nonexistent/machine\": No such file or directory\n",
        run.err);
    const std::string nul = mt::temporaryFile(std::string("icon=\0Work:A", 12));
    run = runHost(returnsZero, {{"MIVORA_MACHINE_FILE", nul}});
    EXPECT_EQ(20, run.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: \"" + nul + "\" holds a NUL at byte 5\n", run.err);
    unlink(nul.c_str());
}

/* The file's words, its line feeds blanks, then MIVORA_MACHINE's: the later word of a kind is the one
 * that holds, as the trace's boot line shows. */
TEST(HostProcess, TheFilesWordsComeFirstThenMivoraMachines)
{
    const std::string file = mt::temporaryFile("screen=640x480\npointer=3,4\n"), trace = mt::temporaryFile();
    HostRun run = runHost(returnsZero, {{"MIVORA_MACHINE_FILE", file}, {"MIVORA_TRACE", trace}});
    EXPECT_EQ(0, run.rc) << run.err;
    EXPECT_NE(std::string::npos, mt::readFile(trace).find(" 640x480 pointer=3,4 ")) << mt::readFile(trace);
    run =
        runHost(returnsZero,
                {{"MIVORA_MACHINE_FILE", file}, {"MIVORA_MACHINE", "pointer=5,6"}, {"MIVORA_TRACE", trace}});
    EXPECT_NE(std::string::npos, mt::readFile(trace).find(" 640x480 pointer=5,6 ")) << mt::readFile(trace);
    unlink(file.c_str());
    unlink(trace.c_str());
}

/* A standard descriptor the process was started without is /dev/null for the run (read-only for the
 * input, write-only for the others), so that no file opened later takes its place. */
TEST(HostProcess, AMissingStandardDescriptorIsDevNull)
{
    static std::string seen[3];
    const auto look = [](int, char **)
    {
        for (int fd = 0; fd <= 2; ++fd)
        {
            char path[64] = {}, target[64] = {};
            snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
            if (readlink(path, target, sizeof target - 1) < 0)
                strcpy(target, "closed");
            const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
            seen[fd] = std::string(target) + (mode == O_RDONLY ? " r" : mode == O_WRONLY ? " w" : " rw");
        }
        return 0;
    };
    HostRun run = runHost(look, {}, {0});
    EXPECT_EQ("/dev/null r", seen[0]);
    run = runHost(look, {}, {2}, EBADF);
    EXPECT_EQ("/dev/null w", seen[2]);
    EXPECT_NE("/dev/null w", seen[1]) << "an open one is left as it is";
}

/* The output files are closed when the run ends: one file for both, or one each. */
TEST(HostProcess, TheOutputFilesAreClosedAfterTheRun)
{
    const std::string trace = mt::temporaryFile(), events = mt::temporaryFile();
    const int before = openDescriptors();
    HostRun run = runHost(returnsZero, {{"MIVORA_TRACE", trace}, {"MIVORA_EVENTS", trace}});
    EXPECT_EQ(0, run.rc);
    EXPECT_EQ(before, openDescriptors());
    run = runHost(returnsZero, {{"MIVORA_TRACE", trace}, {"MIVORA_EVENTS", events}});
    EXPECT_EQ(before, openDescriptors());
    /* Standard error, named "-", is not closed with them: as both, or as either. */
    for (const auto &[traceName, eventsName] :
         std::vector<std::pair<std::string, std::string>>{{"-", "-"}, {"-", events}, {trace, "-"}})
    {
        SCOPED_TRACE(traceName + " " + eventsName);
        run = runHost(returnsZero, {{"MIVORA_TRACE", traceName}, {"MIVORA_EVENTS", eventsName}});
        EXPECT_EQ(before, openDescriptors());
        EXPECT_TRUE(run.errorOpenAfter) << "standard error closed with the outputs";
    }
    unlink(trace.c_str());
    unlink(events.c_str());
}

} // namespace
