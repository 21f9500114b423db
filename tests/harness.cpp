/* SPDX-License-Identifier: MIT */
#include "harness.h"

#include "machine/records.h"
#include "outputs/whole_outputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char **environ;

namespace mt
{

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        out.push_back(line);
    return out;
}

namespace
{

Result runWith(hosted::ProgramMain program, const std::string &machine, const std::vector<std::string> &words,
               const hosted::TestSeams &seams, const std::string &input, bool traced = true)
{
    Result result;
    hosted::RunOptions options;
    options.machine = machine;
    options.words = words;
    options.channels.console.text = &result.console;
    options.channels.error.text = &result.error;
    if (traced)
        options.channels.trace.text = &result.trace;
    options.channels.events.text = &result.events;
    std::string unread = input; /* the console takes what it reads */
    options.channels.consoleInput = &unread;
    options.channels.namesOut = &result.addresses;
    options.seams = seams;
    result.rc = hosted::start(hosted::buildStartup, program, options);
    outputs::RunOutputs outputs;
    outputs.trace = traced ? &result.trace : nullptr;
    outputs.events = &result.events;
    outputs.error = &result.error;
    const std::string problem = outputs::problemWith(outputs);
    if (!problem.empty())
        ADD_FAILURE() << "the run's outputs are not whole: " << problem;
    return result;
}

} // namespace

Result run(const std::string &machine, const std::vector<std::string> &words, const hosted::TestSeams &seams,
           const std::string &input)
{
    return runWith(mivora_main, machine, words, seams, input);
}

Result runProgram(hosted::ProgramMain program, const std::string &machine, bool traced,
                  const hosted::TestSeams &seams, const std::vector<std::string> &words)
{
    return runWith(program, machine, words, seams, "", traced);
}

void BootedMachine::SetUp()
{
    channels = hosted::Channels();
    channels.console.text = &console;
    channels.error.text = &error;
    channels.consoleInput = &input;
    std::string problem;
    ASSERT_TRUE(hosted::boot(hosted::Description(), channels, problem)) << problem;
}

void BootedMachine::TearDown()
{
    EXPECT_EQ(0u, hosted::shutdown()) << "nothing leaks";
    EXPECT_EQ("", error);
}

std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string temporaryFile(const std::string &content)
{
    char path[] = "/tmp/mivora-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
    {
        if (!content.empty() && write(fd, content.data(), content.size()) < 0)
            path[0] = 0;
        close(fd);
    }
    return path;
}

Started startProcess(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                     const ProcessOptions &options)
{
    std::vector<std::string> command;
    std::stringstream emulator(MIVORA_EMULATOR);
    for (std::string part; std::getline(emulator, part, '|');)
        if (!part.empty())
            command.push_back(part);
    command.push_back(MIVORA_PROGRAM);
    command.insert(command.end(), words.begin(), words.end());
    std::vector<std::string> env;
    for (char **variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("MIVORA_", 0) != 0)
            env.push_back(*variable);
    env.insert(env.end(), environment.begin(), environment.end());

    Started started;
    for (const std::string &variable : environment)
        for (auto [name, path] : {std::pair{"MIVORA_TRACE=", &started.tracePath},
                                  std::pair{"MIVORA_EVENTS=", &started.eventsPath}})
            if (variable.rfind(name, 0) == 0)
            {
                *path = variable.substr(strlen(name));
                if (!path->empty() && (*path)[0] != '/' && *path != "-" && !options.directory.empty())
                    *path = options.directory + "/" + *path;
            }
    started.checkOutputs = !options.outputsNotItsOwn;
    started.outPath = temporaryFile();
    started.errPath = temporaryFile();
    started.ownInput = options.inputPath.empty();
    started.inPath = started.ownInput ? temporaryFile(options.input) : options.inputPath;
    const std::string stdoutPath = options.outputPath.empty() ? started.outPath : options.outputPath;
    started.pid = fork();
    if (started.pid == 0)
    {
        std::vector<char *> argv, envp;
        for (std::string &word : command)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        for (std::string &variable : env)
            envp.push_back(&variable[0]);
        envp.push_back(nullptr);
        dup2(open(started.inPath.c_str(), O_RDONLY), 0);
        dup2(open(stdoutPath.c_str(), O_WRONLY | O_TRUNC), 1);
        dup2(open(started.errPath.c_str(), O_WRONLY | O_TRUNC), 2);
        for (int fd : options.closed)
            close(fd);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
            _exit(126);
        if (options.inChild)
            options.inChild();
        /* A run that hangs ends here instead of hanging the suite. */
        alarm(60);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return started;
}

namespace
{

/* The trace or journal a run wrote: standard error for "-", a file of its own (not a device, a FIFO, a
 * descriptor's name or the console's), or nothing to check. */
bool outputOf(const std::string &path, const Started &started, const Process &process, std::string &text,
              const std::string *&where)
{
    if (path.empty())
        return true;
    if (path == "-")
    {
        where = &process.err;
        return true;
    }
    /* /dev/stdout and its kind name the run's descriptors, which a name here would resolve as this
     * process's own. */
    if (path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0)
        return false;
    struct stat status, console;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (stat(started.outPath.c_str(), &console) == 0 && console.st_ino == status.st_ino &&
        console.st_dev == status.st_dev)
        return false;
    text = readFile(path);
    where = &text;
    return true;
}

void checkOutputs(const Started &started, const Process &process)
{
    std::string trace, events;
    outputs::RunOutputs run;
    run.error = &process.err;
    if (!outputOf(started.tracePath, started, process, trace, run.trace) ||
        !outputOf(started.eventsPath, started, process, events, run.events))
        return;
    if (!started.eventsPath.empty() && started.eventsPath == started.tracePath)
        run.events = run.trace;
    if (!run.trace && !run.events)
        return;
    if (process.rc == -1)
    {
        ADD_FAILURE() << "the run did not end by itself: its outputs cannot be whole";
        return;
    }
    const std::string problem = outputs::problemWith(run);
    if (!problem.empty())
        ADD_FAILURE() << "the run's outputs are not whole: " << problem;
}

} // namespace

Process finishProcess(const Started &started)
{
    Process process;
    int status = 0;
    waitpid(started.pid, &status, 0);
    process.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    process.out = readFile(started.outPath);
    process.err = readFile(started.errPath);
    if (started.checkOutputs)
        checkOutputs(started, process);
    unlink(started.outPath.c_str());
    unlink(started.errPath.c_str());
    if (started.ownInput)
        unlink(started.inPath.c_str());
    return process;
}

Process runProcess(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                   const ProcessOptions &options)
{
    return finishProcess(startProcess(words, environment, options));
}

std::vector<std::string> Result::mainCalls() const
{
    std::vector<std::string> out;
    bool inMain = false;
    for (const std::string &line : lines(trace))
    {
        if (line.rfind("# main returned", 0) == 0)
            break;
        if (line.rfind("# main ", 0) == 0)
            inMain = true;
        else if (inMain && line.rfind("# ", 0) != 0)
            out.push_back(line);
    }
    return out;
}

std::vector<std::string> Result::actionCalls() const
{
    static const char *const setup[] = {
        "AllocDosObject(", "ReadArgs(",      "FreeArgs(",     "FreeDosObject(", "OpenLibrary(",
        "GetInterface(",   "DropInterface(", "CloseLibrary(", "puts(",          "printf("};
    std::vector<std::string> out;
    for (const std::string &line : mainCalls())
    {
        bool skip = false;
        for (const char *prefix : setup)
            skip = skip || line.rfind(prefix, 0) == 0;
        if (!skip)
            out.push_back(line);
    }
    return out;
}

std::string besidesLeaks(const std::string &text, const std::vector<std::string> &kept)
{
    std::string rest;
    for (const std::string &line : lines(text))
    {
        bool dropped = line.rfind("leak: ", 0) == 0;
        for (const std::string &kind : kept)
            dropped = dropped && line.rfind("leak: " + kind + " ", 0) != 0;
        if (!dropped)
            rest += line + "\n";
    }
    return rest;
}

std::string Result::errorBesidesLeaks() const
{
    return besidesLeaks(error);
}

std::vector<std::string> Result::eventLines() const
{
    return lines(events);
}

std::vector<std::string> Result::stateLines() const
{
    std::vector<std::string> out;
    for (const std::string &line : lines(trace))
        if (line.rfind("# ", 0) == 0)
            out.push_back(line.substr(2));
    return out;
}

::testing::AssertionResult sameSequence(const std::vector<std::string> &expected,
                                        const std::vector<std::string> &actual)
{
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i)
        if (expected[i] != actual[i])
            return ::testing::AssertionFailure() << "call " << i << " differs\n  expected: " << expected[i]
                                                 << "\n  actual:   " << actual[i];
    if (expected.size() > common)
        return ::testing::AssertionFailure() << "call " << common << " is missing: " << expected[common];
    if (actual.size() > common)
        return ::testing::AssertionFailure() << "call " << common << " is spurious: " << actual[common];
    return ::testing::AssertionSuccess();
}

namespace
{

const char *const injected = " [fault injected]";

std::string n(const char *kind, int number)
{
    return std::string(kind) + "#" + std::to_string(number);
}

} // namespace

std::string Expect::printed(const std::string &line)
{
    std::string shown;
    for (char c : line)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    const std::string length = std::to_string(line.size());
    if (interfaces)
        return "Printf(\"" + shown + "\") -> " + length;
    return "VPrintf(\"" + shown + "\", args) -> " + length;
}

std::string Expect::port(bool fails)
{
    const std::string result = fails ? std::string("NULL") + injected : n("port", ++ports);
    return (interfaces ? "AllocSysObjectTags(ASOT_PORT, TAG_END) -> " : "CreateMsgPort() -> ") + result;
}

std::string Expect::allocate(size_t size, bool fails)
{
    const std::string result = fails ? std::string("NULL") + injected : n("mem", ++memory);
    if (interfaces)
        return "AllocVecTags(" + std::to_string(size) + ", AVT_Type, MEMF_SHARED, TAG_END) -> " + result;
    return "AllocMem(" + std::to_string(size) + ", MEMF_PUBLIC) -> " + result;
}

std::string Expect::request(int replyPort, bool fails)
{
    const std::string result = fails ? std::string("NULL") + injected : n("ioreq", ++requests);
    const std::string size = std::to_string(sizeof(struct IOStdReq));
    if (interfaces)
        return "AllocSysObjectTags(ASOT_IOREQUEST, ASOIOR_Size, " + size + ", ASOIOR_ReplyPort, " +
               n("port", replyPort) + ", TAG_END) -> " + result;
    return "CreateIORequest(" + n("port", replyPort) + ", " + size + ") -> " + result;
}

std::string Expect::openDevice(int ioreq, bool fails)
{
    return "OpenDevice(\"input.device\", 0, " + n("ioreq", ioreq) + ", 0) -> " +
           (fails ? std::string("-1") + injected : std::string("0"));
}

/* The acquisitions of an action in their order, each failing with its own line, released in reverse;
 * `writes` DoIO calls when all succeeded. */
void Expect::action(const std::vector<Step> &steps, int failAt, int writes, int command)
{
    const size_t eventSize = sizeof(struct InputEvent), pixelSize = sizeof(struct IEPointerPixel);
    std::vector<std::string> releases;
    int myPort = 0, event = 0, ioreq = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const bool fails = failAt == (int)i + 1;
        const char *line = "";
        switch (steps[i])
        {
        case Step::Port:
            calls.push_back(port(fails));
            myPort = ports;
            line = "Error: Could not create message port\n";
            if (!fails)
                releases.push_back(interfaces ? "FreeSysObject(ASOT_PORT, " + n("port", myPort) + ")"
                                              : "DeleteMsgPort(" + n("port", myPort) + ")");
            break;
        case Step::Event:
        case Step::Pixel:
        {
            const size_t size = steps[i] == Step::Event ? eventSize : pixelSize;
            calls.push_back(allocate(size, fails));
            line = steps[i] == Step::Event ? "Error: Could not allocate memory for FakeEvent\n"
                                           : "Error: Could not allocate memory for NeoPix\n";
            if (steps[i] == Step::Event)
                event = memory;
            if (!fails)
                releases.push_back(interfaces
                                       ? "FreeVec(" + n("mem", memory) + ")"
                                       : "FreeMem(" + n("mem", memory) + ", " + std::to_string(size) + ")");
            break;
        }
        case Step::Request:
            calls.push_back(request(myPort, fails));
            ioreq = requests;
            line = "Error: Could not create IORequest\n";
            if (!fails)
                releases.push_back(interfaces ? "FreeSysObject(ASOT_IOREQUEST, " + n("ioreq", ioreq) + ")"
                                              : "DeleteIORequest(" + n("ioreq", ioreq) + ")");
            break;
        case Step::Device:
            calls.push_back(openDevice(ioreq, fails));
            line = "Error: Could not open input.device\n";
            if (!fails)
                releases.push_back("CloseDevice(" + n("ioreq", ioreq) + ")");
            break;
        case Step::Screen:
            calls.push_back(std::string("LockPubScreen(NULL) -> ") +
                            (fails ? std::string("NULL") + injected : "screen#1"));
            line = "Could not get pointer to screen\n";
            if (!fails)
                releases.push_back("UnlockPubScreen(NULL, screen#1)");
            break;
        }
        if (fails)
        {
            calls.push_back(printed(line));
            calls.insert(calls.end(), releases.rbegin(), releases.rend());
            return;
        }
    }
    for (int write = 0; write < writes; ++write)
        calls.push_back("DoIO(" + n("ioreq", ioreq) + "{io_Command=" + std::to_string(command) +
                        ", io_Length=" + std::to_string(eventSize) + ", io_Data=" + n("mem", event) +
                        "}) -> 0");
    calls.insert(calls.end(), releases.rbegin(), releases.rend());
}

void Expect::move(int failAt)
{
    action({Step::Port, Step::Event, Step::Pixel, Step::Request, Step::Device, Step::Screen}, failAt, 1,
           IND_WRITEEVENT);
}

void Expect::click(int failAt)
{
    action({Step::Port, Step::Event, Step::Request, Step::Device}, failAt, 2, clickCommand);
}

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << (interfaces ? c.interfacesFault : c.basesFault) << " (acquisition " << c.failAt << ")";
}

std::string joined(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words)
        line += (line.empty() ? "" : " ") + word;
    return "[" + line + "]";
}

std::string moveEventFields(int x, int y)
{
    return "command=11 class=0x13 subclass=0x01 code=0x00FF qualifier=0x0000 screen=\"Workbench\" x=" +
           std::to_string(x) + " y=" + std::to_string(y);
}

std::string clickEventFields(bool release)
{
    return std::string("command=") + std::to_string(clickCommand) +
           " class=0x02 subclass=0x00 code=" + (release ? "0x00E8" : "0x0068") + " qualifier=0xC000 x=0 y=0";
}

std::string fieldsOf(const std::string &eventLine)
{
    return eventLine.substr(0, eventLine.find(" bytes="));
}

std::string bytesOf(const std::string &eventLine)
{
    const size_t at = eventLine.find(" bytes=");
    return at == std::string::npos ? "" : eventLine.substr(at + 7);
}

Layout &Layout::put(unsigned long long value, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i)
    {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        const unsigned byte = (unsigned)(value >> (8 * (size - 1 - i))) & 0xFF;
#else
        const unsigned byte = (unsigned)(value >> (8 * i)) & 0xFF;
#endif
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return *this;
}

} // namespace mt
