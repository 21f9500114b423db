/* SPDX-License-Identifier: MIT */
/* Runs the tool in-process through the build's start-up on a described machine, and gives back what a
 * user would see: console bytes, standard error, trace, event journal and return code. */
#ifndef MIVORA_TESTS_HARNESS_H
#define MIVORA_TESTS_HARNESS_H

#include "machine/machine.h"
#include "machine/records.h"
#include "startup/startup.h"
#include "machine/call.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/types.h>
#include <string>
#include <vector>

/* The tool's routines, for the cases that call them directly. */
int Initialize(void);
void DeInitialize(void);
void Mivora(LONG X, LONG Y);
void actionClick(void);
#if MIVORA_TEST_ICON_SELECTION
void actionUnSelect(void);
#endif

namespace mt
{

/* What this build's bindings set has (platform/<build>/features.cmake), as the tests ask for it. The
 * tool's own source takes its AmigaOS 4 branch where calls go through interfaces. */
constexpr bool interfaces = MIVORA_TEST_INTERFACES != 0; /* else through library bases */
constexpr bool iconSelection = MIVORA_TEST_ICON_SELECTION != 0;
constexpr bool versionTag = MIVORA_TEST_VERSION_TAG != 0;
constexpr int clickCommand = MIVORA_TEST_CLICK_COMMAND;
constexpr int libraryVersion = MIVORA_TEST_LIBRARY_VERSION;
constexpr bool startupOpensLibraries = MIVORA_TEST_STARTUP_OPENS_LIBRARIES != 0;
constexpr const char *platformName = MIVORA_TEST_PLATFORM_NAME;

/* Built with AddressSanitizer, whose runtime reserves far more address space than a program needs. */
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

struct Result
{
    int rc = -1;
    std::string console, error, trace, events;
    std::map<std::string, uintptr_t> addresses; /* object name -> address, as the run named them */

    /* Trace lines that are calls (not machine state), from the program's main on, and up to its return. */
    std::vector<std::string> mainCalls() const;
    /* The calls of the actions alone: main's calls less the parse and the library setup and release. */
    std::vector<std::string> actionCalls() const;
    std::vector<std::string> eventLines() const;
    std::vector<std::string> stateLines() const;
    /* Standard error less the leak report, for a test whose subject is not what the tool releases. */
    std::string errorBesidesLeaks() const;
};

/* `text` (standard error) less its leak report's lines, but for leaks of the kinds in `kept`: so that
 * a leak fails the tests about what is released, not every test that looks at standard error. */
std::string besidesLeaks(const std::string &text, const std::vector<std::string> &kept = {});

/* Every run below fails the test it is part of when its trace or journal is not whole
 * (outputs/whole_outputs.h). `seams`: the test seams the machine boots with. */
Result run(const std::string &machine, const std::vector<std::string> &words,
           const hosted::TestSeams &seams = {}, const std::string &input = "");
/* The same, with another program in place of the tool's main; without a trace when `traced` is false
 * (a run of millions of calls). */
Result runProgram(hosted::ProgramMain program, const std::string &machine = "", bool traced = true,
                  const hosted::TestSeams &seams = {}, const std::vector<std::string> &words = {});

/* The built program, run as a host process the way a user runs it (under the target's emulator when
 * there is one), with `environment` in place of this process's MIVORA_ variables. */
struct Process
{
    int rc = -1; /* -1 when it did not exit by itself (a signal, the time limit) */
    std::string out, err;
};
struct ProcessOptions
{
    std::string input;                 /* standard input's bytes, unless `inputPath` names a file */
    std::string inputPath, outputPath; /* files for standard input and output instead */
    std::vector<int> closed;           /* standard descriptors the program starts without */
    std::string directory;             /* where it runs, if not here */
    std::function<void()> inChild;     /* run in the child just before the program starts */
    /* Its trace or journal file is shared with other runs, or the test ends the run itself: the test
     * checks their lines, not the harness. */
    bool outputsNotItsOwn = false;
};
Process runProcess(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                   const ProcessOptions &options = {});
/* The same in two steps, so that several can run at once (started from this thread: a process with
 * threads of its own forks badly under some emulators). */
struct Started
{
    pid_t pid = -1;
    std::string outPath, errPath, inPath;
    bool ownInput = true;
    /* MIVORA_TRACE and MIVORA_EVENTS as the run was given them, for the check of its outputs. */
    std::string tracePath, eventsPath;
    bool checkOutputs = true;
};
Started startProcess(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                     const ProcessOptions &options = {});
Process finishProcess(const Started &started);
std::string readFile(const std::string &path);
/* A new file under /tmp holding `content`; its path. */
std::string temporaryFile(const std::string &content = "");

std::vector<std::string> lines(const std::string &text);

/* A machine of the default description, booted for a test to call its services directly; nothing may
 * leak or be misused by the end. */
class BootedMachine : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string console, error, input;
    hosted::Channels channels; /* the machine writes to these until it shuts down */
};

/* Compares call sequences and names the first place they differ. */
::testing::AssertionResult sameSequence(const std::vector<std::string> &expected,
                                        const std::vector<std::string> &actual);

/* The calls the tool makes in this build, written the way the trace shows them, numbering objects as
 * the machine does (a failed acquisition takes no number). */
class Expect
{
  public:
    std::vector<std::string> calls;

    /* `failAt`: which acquisition fails, counting from 1 in the order of the routine; 0 for none. */
    void move(int failAt);
    void click(int failAt);

    static std::string printed(const std::string &line);

  private:
    enum class Step
    {
        Port,
        Event,
        Pixel,
        Request,
        Device,
        Screen
    };
    void action(const std::vector<Step> &steps, int failAt, int writes, int command);
    int ports = 0, memory = 0, requests = 0;
    std::string port(bool fails);
    std::string allocate(size_t size, bool fails);
    std::string request(int port, bool fails);
    std::string openDevice(int request, bool fails);
};

/* One acquisition failing: the fault to inject in each build, which acquisition it is (from 1), the line. */
struct FailureCase
{
    const char *interfacesFault; /* the fault to inject where calls go through interfaces */
    const char *basesFault;      /* and where they go through library bases */
    int failAt;
    const char *line;
};

/* GoogleTest shows a case by its fields (not by its bytes, some of which are padding). */
void PrintTo(const FailureCase &c, std::ostream *os);
/* Words as one line, for showing a case. */
std::string joined(const std::vector<std::string> &words);

/* The journal line of the pointer move and of the press and the release, as the device receives them.
 * Both button events are relative raw mouse events with the left button held (0xC000). */
std::string moveEventFields(int x, int y);
std::string clickEventFields(bool release);
/* The fields part of an event line (everything before " bytes="). */
std::string fieldsOf(const std::string &eventLine);
std::string bytesOf(const std::string &eventLine);

/* A record written out field by field, in the order and widths of the platform's layout, in this CPU's
 * byte order and address width: on the platform's 32-bit big-endian CPU, exactly the platform's bytes. */
struct Layout
{
    std::string hex;
    Layout &u8(unsigned value) { return put(value, 1); }
    Layout &u16(unsigned value) { return put(value, 2); }
    Layout &u32(unsigned long value) { return put(value, 4); }
    Layout &address(uintptr_t value) { return put(value, sizeof(void *)); }
    Layout &put(unsigned long long value, size_t size);
};

} // namespace mt

#endif
