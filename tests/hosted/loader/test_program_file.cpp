/* SPDX-License-Identifier: MIT */
/* The loader's own part of a run, natively: the program file placed with the command line and the
 * records after it, the time limit by the machine's clock and the host's, and the stop of a program for
 * each signal its own instructions raise, with the line the run ends on. A loader's run ends its
 * process, so each runs in a child of its own; its "program" is a function of this suite's, which
 * watches itself as a loader's entry does, and, where it must run inside the image, code of the host's
 * own placed there. (The loaders run PowerPC files under qemu-ppc, where tests/executables/ hold them to
 * the real programs.) */
#include "loader/program_file.h"

#include "machine/call.h"
#include "machine/clock.h"
#include "machine/memory.h"
#include "startup/startup.h"

#include "elf_files.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

namespace
{

using namespace elf_files;

/* The sample executable, its .bss `bssSize` long (its image's span is then 0x10010 + that), with the
 * host's own `jmp .` as the last word of its code: a loop in the program's image. With `dataFirst`, its
 * code is linked above its data, so that the image begins with data. */
std::string sampleFile(uint32_t bssSize = 32, bool dataFirst = false)
{
    File f = sample();
    f.sections[(size_t)f.bss].size = bssSize;
    if (dataFirst)
    {
        const uint32_t codeAt = dataAddress + 0x1000, moved = codeAt - textAddress;
        f.sections[(size_t)f.text].address = codeAt;
        f.entry = codeAt;
        for (Relocation &r : f.relocations)
            r.where += moved;
        f.symbols[2].value += moved; /* main */
        f.sections[(size_t)f.data].address = textAddress;
        f.symbols[1].value = textAddress + 4; /* data */
        f.sections[(size_t)f.bss].address = codeAt + 0x1000;
        f.symbols[4].value = codeAt + 0x1000; /* .bss, by its section's symbol */
    }
    f.sections[(size_t)f.text].bytes[28] = 0xEB;
    f.sections[(size_t)f.text].bytes[29] = 0xFE;
    const std::vector<unsigned char> bytes = f.build();
    return mt::temporaryFile(std::string(bytes.begin(), bytes.end()));
}
constexpr uint32_t loopAddress = textAddress + 28;

double secondsSince(const struct timespec &from)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - from.tv_sec) + (double)(now.tv_nsec - from.tv_nsec) / 1e9;
}

/* What the child's program says on standard output, unbuffered: it may be stopped at any instruction. */
void say(const std::string &text)
{
    ssize_t ignored = write(1, text.data(), text.size());
    (void)ignored;
}

/* What the close of the start-up does besides stopping the watch: a loader's own code failing there. */
void (*inClose)() = nullptr;

bool openLoaderForTest(std::string &error)
{
    return hosted::placeProgramFile(4096, error);
}
void closeLoaderForTest()
{
    if (inClose)
        inClose();
    hosted::watchProgram(false);
}
const hosted::BuildStartup loaderForTest = {"AmigaOS 4", openLoaderForTest, closeLoaderForTest, false};

struct LoaderRun
{
    int status = -1;       /* the exit status, or 128 + the signal that ended the child */
    bool returned = false; /* runProgramFile returned: no run began */
    std::string out, err;
    double seconds = 0;
};

/* `loader FILE WORDS...` with `run` as the program, in a child, with the environment given (no
 * MIVORA_ variable but these). */
LoaderRun runLoader(hosted::ProgramMain run, const std::vector<std::string> &environment,
                    const std::vector<std::string> &words = {}, const std::string &file = "")
{
    const std::string path = file.empty() ? sampleFile() : file;
    const std::string outPath = mt::temporaryFile(), errPath = mt::temporaryFile();
    struct timespec started;
    clock_gettime(CLOCK_MONOTONIC, &started);
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0)
    {
        for (const char *name : {"MIVORA_MACHINE", "MIVORA_MACHINE_FILE", "MIVORA_TRACE", "MIVORA_EVENTS",
                                 "MIVORA_TIME_LIMIT", "MIVORA_DISPLAY"})
            unsetenv(name);
        for (const std::string &variable : environment)
            putenv(strdup(variable.c_str()));
        const int out = open(outPath.c_str(), O_WRONLY), err = open(errPath.c_str(), O_WRONLY);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<std::string> copies = {"loader", path};
        copies.insert(copies.end(), words.begin(), words.end());
        std::vector<char *> argv;
        for (std::string &word : copies)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        const int rc = hosted::runProgramFile((int)copies.size(), argv.data(), ET_EXEC_, loaderForTest, run);
        _exit(64 + rc);
    }
    LoaderRun result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
    {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.returned = result.status >= 64 && result.status < 128;
        if (result.returned)
            result.status -= 64;
    }
    result.seconds = secondsSince(started);
    result.out = mt::readFile(outPath);
    result.err = mt::readFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    if (file.empty())
        unlink(path.c_str());
    return result;
}

int saysItsWords(int argc, char **argv)
{
    std::string words = std::to_string(argc);
    for (int i = 0; i < argc; ++i)
        words += std::string(" ") + argv[i];
    say(words + (argv[argc] ? " unended" : "") + "\n");
    return 0;
}

TEST(ProgramFile, TheLoadersWordsAreTheFileThenTheProgramsWords)
{
    LoaderRun run = runLoader(saysItsWords, {}, {"X=1", "Y=2"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("3 Mivora X=1 Y=2\n", run.out);
    run = runLoader(saysItsWords, {});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("1 Mivora\n", run.out);
}

TEST(ProgramFile, WithoutAFileTheLoaderSaysHowItIsCalled)
{
    char loader[] = "loader";
    char *argv[] = {loader, nullptr};
    testing::internal::CaptureStderr();
    const int rc = hosted::runProgramFile(1, argv, ET_EXEC_, loaderForTest, saysItsWords);
    EXPECT_EQ(20, rc);
    EXPECT_EQ("usage: loader EXECUTABLE [WORDS...]\n", testing::internal::GetCapturedStderr());
    const LoaderRun run = runLoader(saysItsWords, {}, {}, "/nonexistent/program");
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("Mivora: cannot read \"/nonexistent/program\": No such file or directory\n", run.err);
}

struct TimeLimit
{
    const char *value;
    bool taken;
};

void PrintTo(const TimeLimit &limit, std::ostream *out)
{
    *out << '"' << limit.value << '"';
}

class TimeLimits : public testing::TestWithParam<TimeLimit>
{
};

/* Decimal digits alone, 1 to 86400; the characters either side of the digits refused. */
INSTANTIATE_TEST_SUITE_P(ProgramFile, TimeLimits,
                         testing::Values(TimeLimit{"1", true}, TimeLimit{"9", true}, TimeLimit{"10", true},
                                         TimeLimit{"09", true}, TimeLimit{"86400", true},
                                         TimeLimit{"0", false}, TimeLimit{"86401", false},
                                         TimeLimit{"99999999999999999999", false}, TimeLimit{"/", false},
                                         TimeLimit{":", false}, TimeLimit{"1/", false},
                                         TimeLimit{"1:", false}, TimeLimit{"-1", false},
                                         TimeLimit{" 1", false}, TimeLimit{"1s", false}));

TEST_P(TimeLimits, AreSecondsFromOneTo86400)
{
    const LoaderRun run = runLoader(saysItsWords, {std::string("MIVORA_TIME_LIMIT=") + GetParam().value});
    if (GetParam().taken)
    {
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_EQ("1 Mivora\n", run.out);
        EXPECT_EQ("", run.err);
    }
    else
    {
        EXPECT_TRUE(run.returned);
        EXPECT_EQ(20, run.status);
        EXPECT_EQ(std::string("Mivora: MIVORA_TIME_LIMIT: \"") + GetParam().value +
                      "\" is not a number of seconds from 1 to 86400\n",
                  run.err);
        EXPECT_EQ("", run.out);
    }
}

TEST(ProgramFile, ALongTimeLimitIsShownCut)
{
    const LoaderRun run = runLoader(saysItsWords, {"MIVORA_TIME_LIMIT=" + std::string(39, '7') + "x\ty"});
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("Mivora: MIVORA_TIME_LIMIT: \"" + std::string(39, '7') +
                  "x\" is not a number of seconds from 1 to 86400\n",
              run.err);
}

/* The machine's clock: the program passes argv[1]'s ticks, then one more. */
int passesTicks(int, char **argv)
{
    hosted::watchProgram(true);
    hosted::passTicks((ULONG)atol(argv[1]));
    hosted::checkProgramTime();
    say("still running\n");
    hosted::passTicks(1);
    hosted::checkProgramTime();
    say("running past the limit\n");
    return 0;
}

TEST(ProgramFile, TheMachinesTimeStopsTheProgramOneTickPastTheLimit)
{
    for (const auto &limit : std::vector<std::pair<std::string, std::string>>{{"1", "50"}, {"3", "150"}})
    {
        const LoaderRun run = runLoader(passesTicks, {"MIVORA_TIME_LIMIT=" + limit.first}, {limit.second});
        EXPECT_EQ(20, run.status) << limit.first;
        EXPECT_EQ("still running\n", run.out) << limit.first;
        EXPECT_EQ("Mivora: the program ran for more than " + limit.first + " seconds (MIVORA_TIME_LIMIT)\n",
                  run.err);
    }
}

/* Past its time by the machine's clock, the program is stopped as its call returns to it, and not
 * within the call, where a call it makes of its own (a hook's) returns to the machine. */
int callsPastItsTime(int, char **)
{
    hosted::watchProgram(true);
    hosted::passTicks(51);
    say("before the call\n");
    {
        hosted::Call outer(hosted::Entry::Delay, {});
        {
            hosted::Call inner(hosted::Entry::AllocMem, {});
        }
        say("within the call\n");
    }
    say("after the call\n");
    return 0;
}

TEST(ProgramFile, TheMachinesTimeIsCheckedAsEachOfItsCallsReturnsToTheProgram)
{
    const std::string trace = mt::temporaryFile();
    for (const std::string &traced : {std::string(), "MIVORA_TRACE=" + trace})
    {
        const LoaderRun run = runLoader(callsPastItsTime, {"MIVORA_TIME_LIMIT=1", traced});
        EXPECT_EQ(20, run.status) << traced;
        EXPECT_EQ("before the call\nwithin the call\n", run.out) << traced;
        EXPECT_EQ("Mivora: the program ran for more than 1 seconds (MIVORA_TIME_LIMIT)\n", run.err);
    }
    EXPECT_NE(std::string::npos, mt::readFile(trace).find("\nDelay()\n  AllocMem()\n# stop: "))
        << mt::readFile(trace);
    unlink(trace.c_str());
}

/* The program sets a timer of its own over the loader's, and is still running when it rings, past a
 * whole second: the loader's timer is set again for what is left of the time, which the program reads. */
int setsATimerOfItsOwn(int, char **)
{
    hosted::watchProgram(true);
    struct timespec started;
    clock_gettime(CLOCK_MONOTONIC, &started);
    struct itimerval own = {};
    own.it_value.tv_sec = 1;
    own.it_value.tv_usec = 200000;
    setitimer(ITIMER_REAL, &own, nullptr);
    /* (Waiting, not spinning: a signal ends each wait early.) */
    const struct timespec pause = {0, 10000000};
    while (secondsSince(started) < 1.4)
    {
        nanosleep(&pause, nullptr);
        hosted::checkProgramTime();
    }
    /* What is left, read between two readings of the time (either may be late on a busy host). */
    const double most = 2.0 - secondsSince(started);
    struct itimerval left;
    getitimer(ITIMER_REAL, &left);
    const double least = 2.0 - secondsSince(started),
                 got = (double)left.it_value.tv_sec + (double)left.it_value.tv_usec / 1e6;
    say(got >= least - 0.01 && got <= most + 0.01 ? "set again for the rest\n"
                                                  : "set again for " + std::to_string(got) + " s, where " +
                                                        std::to_string(least) + " s were left\n");
    for (;;)
    {
        nanosleep(&pause, nullptr);
        hosted::checkProgramTime();
    }
}

TEST(ProgramFile, ATimerOfTheProgramsOwnDoesNotChangeTheLimit)
{
    const LoaderRun run = runLoader(setsATimerOfItsOwn, {"MIVORA_TIME_LIMIT=2"});
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("set again for the rest\n", run.out);
    EXPECT_EQ("Mivora: the program ran for more than 2 seconds (MIVORA_TIME_LIMIT)\n", run.err);
    EXPECT_GE(run.seconds, 2.0);
}

/* A loop in the program's own code, which calls nothing: the host's timer stops it where it runs. */
int loopsInItsImage(int, char **)
{
    const auto loop = (void (*)())(uintptr_t)hosted::placedAddress(hosted::programFile.image, loopAddress);
    hosted::watchProgram(true);
    loop();
    return 0;
}

TEST(ProgramFile, ALoopInTheProgramsOwnCodeIsStoppedWhenTheTimeIsUp)
{
#ifndef __x86_64__
    GTEST_SKIP() << "the loop placed in the image is x86-64 code";
#endif
    const LoaderRun run = runLoader(loopsInItsImage, {"MIVORA_TIME_LIMIT=1"});
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("Mivora: the program ran for more than 1 seconds (MIVORA_TIME_LIMIT)\n", run.err);
    EXPECT_GE(run.seconds, 1.0);
}

/* The program's faults and the signals it is sent, each a program of its own (made as the program's
 * instructions would make them, not caught first by a sanitizer's checks). */
#define AS_THE_PROGRAM_DOES __attribute__((no_sanitize("undefined")))
volatile uintptr_t outside = 16; /* an address no one is given */
int touchesAddress16(int, char **)
{
    hosted::watchProgram(true);
    *(volatile int *)outside = 1;
    return 0;
}
AS_THE_PROGRAM_DOES int jumpsToAddress16(int, char **)
{
    hosted::watchProgram(true);
    ((void (*)())outside)();
    return 0;
}
/* Into its image's data, which is not code, and just past its image's end, in the same page. */
AS_THE_PROGRAM_DOES int jumpsTo(uintptr_t where)
{
    char line[40];
    snprintf(line, sizeof line, "0x%lx\n", (unsigned long)where);
    say(line);
    hosted::watchProgram(true);
    ((void (*)())where)();
    return 0;
}
int jumpsIntoItsData(int, char **)
{
    return jumpsTo(hosted::placedAddress(hosted::programFile.image, dataAddress));
}
int jumpsPastItsImage(int, char **)
{
    return jumpsTo((uintptr_t)hosted::programFile.space + hosted::programFile.image.span);
}
int jumpsToItsImagesFirstByte(int, char **)
{
    return jumpsTo((uintptr_t)hosted::programFile.space);
}
/* Code the host runs that is neither the program's image nor any object's the loader knows of. */
int touchesAddress16FromCodeOfNoOnesKnown(int, char **)
{
    /* movl $1, 0x10; ret */
    static const unsigned char code[] = {0xC7, 0x04, 0x25, 0x10, 0x00, 0x00,
                                         0x00, 0x01, 0x00, 0x00, 0x00, 0xC3};
    void *memory = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    memcpy(memory, code, sizeof code);
    mprotect(memory, 4096, PROT_READ | PROT_EXEC);
    hosted::watchProgram(true);
    ((void (*)())memory)();
    return 0;
}
/* A file's mapping past the file's end: touched, or run as code. */
const volatile char *emptyFileMapped(int protection)
{
    const std::string path = mt::temporaryFile();
    const int fd = open(path.c_str(), O_RDONLY);
    unlink(path.c_str());
    return (const volatile char *)mmap(nullptr, 4096, protection, MAP_SHARED, fd, 0);
}
int runsAFilePastItsEnd(int, char **)
{
    return jumpsTo((uintptr_t)emptyFileMapped(PROT_READ | PROT_EXEC));
}
int runsAnIllegalInstruction(int, char **)
{
    hosted::watchProgram(true);
    __builtin_trap();
}
int runsATrap(int, char **)
{
    hosted::watchProgram(true);
#ifdef __x86_64__
    asm volatile("int3");
#endif
    return 0;
}
AS_THE_PROGRAM_DOES int dividesByZero(int, char **)
{
    volatile int seven = 7, zero = 0;
    hosted::watchProgram(true);
    return seven / zero;
}
int readsAFilePastItsEnd(int, char **)
{
    const volatile char *mapped = emptyFileMapped(PROT_READ);
    hosted::watchProgram(true);
    return mapped[0];
}
template <int number> int isSent(int, char **)
{
    hosted::watchProgram(true);
    raise(number);
    return 0;
}
/* By kill, not raise: the signal's code is then SI_USER, 0, not tgkill's below it. */
template <int number> int isSentByKill(int, char **)
{
    hosted::watchProgram(true);
    kill(getpid(), number);
    return 0;
}
int aborts(int, char **)
{
    hosted::watchProgram(true);
    abort();
}
/* Memory the host does not give, met where the exception cannot be passed on. */
int runsOutOfHostMemory(int, char **)
{
    hosted::watchProgram(true);
    try
    {
        throw std::bad_alloc();
    }
    catch (...)
    {
        std::terminate();
    }
}

struct Stop
{
    const char *name;
    hosted::ProgramMain program;
    std::string line; /* "%" where the program said the address */
    bool needsHostCode;
    bool dataFirst = false; /* the image begins with data */
};

void PrintTo(const Stop &stop, std::ostream *out)
{
    *out << stop.name;
}

class Stops : public testing::TestWithParam<Stop>
{
};

INSTANTIATE_TEST_SUITE_P(
    ProgramFile, Stops,
    testing::Values(
        Stop{"touch", touchesAddress16, "the program touched 0x10, which is outside the memory it was given",
             false},
        Stop{"jump", jumpsToAddress16, "the program jumped to 0x10, which is outside the memory it was given",
             true},
        Stop{"jumpIntoData", jumpsIntoItsData,
             "the program touched %, which is outside the memory it was given", true},
        Stop{"jumpPastImage", jumpsPastItsImage,
             "the program jumped to %, which is outside the memory it was given", true},
        Stop{"jumpToImageStart", jumpsToItsImagesFirstByte,
             "the program touched %, which is outside the memory it was given", true, true},
        Stop{"touchFromUnknownCode", touchesAddress16FromCodeOfNoOnesKnown,
             "the program touched 0x10, which is outside the memory it was given", true},
        Stop{"bus", readsAFilePastItsEnd, "the program touched 0x", false},
        Stop{"busJump", runsAFilePastItsEnd,
             "the program jumped to %, which is outside the memory it was given", true},
        Stop{"illegal", runsAnIllegalInstruction, "the program ran an illegal instruction at 0x", true},
        Stop{"trap", runsATrap, "the program ran a trap at 0x", true},
        Stop{"arithmetic", dividesByZero, "the program's arithmetic failed at 0x", true},
        Stop{"sentSEGV", isSent<SIGSEGV>,
             "the program was sent SIGSEGV by a process, not by a fault of its own", false},
        Stop{"sentBUS", isSent<SIGBUS>, "the program was sent SIGBUS by a process, not by a fault of its own",
             false},
        Stop{"sentILL", isSent<SIGILL>, "the program was sent SIGILL by a process, not by a fault of its own",
             false},
        Stop{"sentTRAP", isSent<SIGTRAP>,
             "the program was sent SIGTRAP by a process, not by a fault of its own", false},
        Stop{"sentFPE", isSent<SIGFPE>, "the program was sent SIGFPE by a process, not by a fault of its own",
             false},
        Stop{"killedSEGV", isSentByKill<SIGSEGV>,
             "the program was sent SIGSEGV by a process, not by a fault of its own", false},
        Stop{"killedALRM", isSentByKill<SIGALRM>,
             "the program was sent SIGALRM by a process, not by its time limit", false},
        Stop{"sentALRM", isSent<SIGALRM>, "the program was sent SIGALRM by a process, not by its time limit",
             false},
        Stop{"abort", aborts, "the program ran into the loader's own code, which gave up (signal 6)", false},
        Stop{"hostMemory", runsOutOfHostMemory, hosted::outOfHostMemory, false}),
    [](const testing::TestParamInfo<Stop> &info) { return std::string(info.param.name); });

/* Each ends the run with its line and 20; the machine's outputs are whole up to it. */
TEST_P(Stops, EndTheRunWithTheirLine)
{
#ifndef __x86_64__
    if (GetParam().needsHostCode)
        GTEST_SKIP() << "this fault is made and read as x86-64 makes it";
#endif
    const std::string file = sampleFile(32, GetParam().dataFirst);
    const LoaderRun run = runLoader(GetParam().program, {}, {}, file);
    unlink(file.c_str());
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(20, run.status) << run.err;
    std::string line = GetParam().line;
    const size_t at = line.find('%');
    if (at != std::string::npos)
        line.replace(at, 1, run.out.substr(0, run.out.find('\n')));
    const std::string expected = "Mivora: " + line;
    /* An address the suite cannot know ends the line it gives. */
    if (line.size() > 2 && line.compare(line.size() - 2, 2, "0x") == 0)
        EXPECT_EQ(expected, run.err.substr(0, expected.size())) << run.err;
    else
        EXPECT_EQ(expected + "\n", run.err);
}

/* The loader's own code failing after the program has run, where the program may have broken it. */
void faults()
{
    *(volatile int *)outside = 1;
}
void givesUp()
{
    abort();
}
template <void (*failure)()> int failsAfterItsRun(int, char **)
{
    hosted::watchProgram(true);
    hosted::watchProgram(false);
    failure();
    return 0;
}
/* Stopped, then the start-up's close meets a fault while the program's watch still stands. */
int isStoppedThenTheCloseFaults(int, char **)
{
    inClose = faults;
    return isSent<SIGSEGV>(0, nullptr);
}
/* Stopped for the host's memory, which then runs out again in the close. */
int isStoppedThenTheCloseRunsOutOfMemory(int, char **)
{
    inClose = []
    {
        try
        {
            throw std::bad_alloc();
        }
        catch (...)
        {
            std::terminate();
        }
    };
    return runsOutOfHostMemory(0, nullptr);
}

TEST(ProgramFile, TheLoaderFailingAfterTheProgramRanEndsTheRunWithThat)
{
    LoaderRun run = runLoader(failsAfterItsRun<faults>, {});
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("Mivora: after the program ran, the loader itself faulted (signal 11) where the program had "
              "broken it\n",
              run.err);
    run = runLoader(failsAfterItsRun<givesUp>, {});
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("Mivora: after the program ran, the loader itself gave up where the program had broken it\n",
              run.err);
    run = runLoader(isStoppedThenTheCloseFaults, {});
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("Mivora: the program was sent SIGSEGV by a process, not by a fault of its own\n"
              "Mivora: after the program was stopped, the loader itself faulted (the program touched 0x10, "
              "which is outside the memory it was given) where the program had broken it\n",
              run.err);
    run = runLoader(isStoppedThenTheCloseRunsOutOfMemory, {});
    EXPECT_EQ(20, run.status);
    EXPECT_EQ("Mivora: " + std::string(hosted::outOfHostMemory) + "\nMivora: " + hosted::outOfHostMemory +
                  "\n",
              run.err);
}

/* The program file placed as a loader's open places it, in this process: the command line `line` and
 * `records` bytes after the image. */
struct Placed
{
    Placed(const std::string &line, size_t records, uint32_t bssSize = 32)
    {
        const std::string path = sampleFile(bssSize);
        std::string error;
        hosted::programFile = hosted::ProgramFile{};
        ok = hosted::readElfImage(path, ET_EXEC_, hosted::programFile.image, error);
        unlink(path.c_str());
        hosted::programFile.commandLine = line;
        ok = ok && hosted::placeProgramFile(records, error);
        EXPECT_TRUE(ok) << error;
    }
    ~Placed()
    {
        hosted::unmapProgramSpace();
        hosted::programFile = hosted::ProgramFile{};
    }
    bool ok = false;
};

size_t roundedUp(size_t size, size_t to)
{
    return (size + to - 1) / to * to;
}

/* The line right after the image's last page, whole with its NUL, then every byte of the records' room
 * and not one more, in blocks of sixteen; for an image that ends inside a page and one that ends on
 * its edge, and lines whose NUL ends a sixteen, or is one short of it or past it. */
TEST(ProgramFile, TheCommandLineAndTheRecordsFollowTheImage)
{
    const size_t page = hosted::memoryPageSize();
    for (uint32_t bssSize : {32u, (uint32_t)page - 16})
        for (size_t length : {14, 15, 16})
        {
            const std::string line = std::string(length - 1, 'w') + "\n";
            const size_t records = 2 * page;
            Placed placed(line, records, bssSize);
            ASSERT_TRUE(placed.ok);
            const hosted::ProgramFile &file = hosted::programFile;
            SCOPED_TRACE("span " + std::to_string(file.image.span) + ", line " + std::to_string(length));
            EXPECT_EQ(file.space + roundedUp(file.image.span, page), (const unsigned char *)file.commandText);
            EXPECT_EQ(0, memcmp(line.c_str(), file.commandText, length + 1));
            unsigned char *records1 = hosted::takeProgramMemory(records - 16);
            ASSERT_NE(nullptr, records1);
            EXPECT_EQ((const unsigned char *)file.commandText + roundedUp(length + 1, 16), records1);
            unsigned char *last = hosted::takeProgramMemory(16);
            ASSERT_NE(nullptr, last);
            last[15] = 1;
            EXPECT_EQ(nullptr, hosted::takeProgramMemory(1));
        }
}

/* Where the host's mapping that holds `address` ends, by /proc/self/maps (0 where none does). */
uintptr_t mappingEnd(const void *address)
{
    uintptr_t end = 0;
    char line[256];
    FILE *maps = fopen("/proc/self/maps", "r");
    while (maps && fgets(line, sizeof line, maps))
    {
        unsigned long from, to;
        if (sscanf(line, "%lx-%lx", &from, &to) == 2 && (uintptr_t)address >= from && (uintptr_t)address < to)
            end = to;
    }
    if (maps)
        fclose(maps);
    return end;
}

/* The loader's memory ends where the records' room does, rounded up to a page and no further. */
TEST(ProgramFile, TheLoadersMemoryEndsAtTheLastPageItNeeds)
{
    const size_t page = hosted::memoryPageSize();
    Placed placed(std::string(14, 'w') + "\n", page - 16);
    ASSERT_TRUE(placed.ok);
    const hosted::ProgramFile &file = hosted::programFile;
    ASSERT_EQ(0u, (size_t)(file.end - file.space) % page);
    EXPECT_EQ((uintptr_t)file.end, mappingEnd(file.end - 1));
}

TEST(ProgramFile, MemoryIsTakenInSixteensAndZero)
{
    Placed placed("\n", 64);
    ASSERT_TRUE(placed.ok);
    unsigned char *first = hosted::takeProgramMemory(1);
    ASSERT_NE(nullptr, first);
    /* What was written where the next blocks lie (the program may) is not in them. */
    memset(first, 0xAA, 64);
    unsigned char *second = hosted::takeProgramMemory(16);
    EXPECT_EQ(first + 16, second);
    unsigned char *third = hosted::takeProgramMemory(17);
    EXPECT_EQ(second + 16, third);
    EXPECT_EQ(nullptr, hosted::takeProgramMemory(1));
    EXPECT_EQ(std::vector<unsigned char>(48, 0), std::vector<unsigned char>(second, second + 48));
}

TEST(ProgramFile, ALibrarysRecordHoldsItsNameAndVersionAfterItsSize)
{
    Placed placed("\n", 512);
    ASSERT_TRUE(placed.ok);
    const size_t head = roundedUp(sizeof(struct Library), 16);
    const std::string name = "sixteen.library!";
    struct Library *library = hosted::programLibrary(name.c_str(), 54, 2, 64);
    ASSERT_NE(nullptr, library);
    /* (Read into values first: the record is laid out as the platform's, its pointers not aligned.) */
    const char *shown = library->lib_Node.ln_Name;
    const unsigned version = library->lib_Version, revision = library->lib_Revision;
    EXPECT_EQ(name, shown);
    EXPECT_EQ(54u, version);
    EXPECT_EQ(2u, revision);
    EXPECT_EQ((char *)library + 64, shown);
    /* A record shorter than a library's head is given the head. */
    struct Library *small = hosted::programLibrary("a", 1, 0, 4);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ((unsigned char *)library + 64 + 32, (unsigned char *)small);
    const char *smallName = small->lib_Node.ln_Name;
    const unsigned opened = small->lib_OpenCnt;
    EXPECT_EQ((char *)small + head, smallName);
    EXPECT_EQ(0u, opened);
    /* The name's block holds its NUL: the next block follows it. */
    EXPECT_EQ((unsigned char *)small + head + 16, hosted::takeProgramMemory(1));
    /* Room left for the head but not for the name: none. */
    const size_t left = 512 - 64 - 32 - head - 16 - 16;
    ASSERT_GT(left, head);
    ASSERT_NE(nullptr, hosted::takeProgramMemory(left - head));
    EXPECT_EQ(nullptr, hosted::programLibrary("b", 1, 0, head));
}

} // namespace
