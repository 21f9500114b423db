/* SPDX-License-Identifier: MIT */
/* The built program, run as a host process the way a user runs it. */
#include "harness.h"

#include <stddef.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using mt::iconSelection;
using mt::versionTag;

namespace
{

using mt::Process;
using mt::readFile;
using mt::temporaryFile;

Process runProgram(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                   const std::string &input = "")
{
    mt::ProcessOptions options;
    options.input = input;
    return mt::runProcess(words, environment, options);
}

TEST(Program, CarriesTheVersionTagOnlyInTheAmigaOS4Build)
{
    const std::string program = readFile(MIVORA_PROGRAM);
    ASSERT_FALSE(program.empty());
    const std::string tag("\0$VER: Mivora 1.1 (24.10.2014)\0", 31);
    if (versionTag)
    {
        const size_t at = program.find(tag);
        ASSERT_NE(std::string::npos, at);
        EXPECT_EQ(std::string::npos, program.find("$VER:", at + 2)) << "one tag";
    }
    else
        EXPECT_EQ(std::string::npos, program.find("$VER:"));
}

TEST(Program, ReportsTheLibrarySetupOfItsBuild)
{
    const Process p = runProgram({}, {"MIVORA_MACHINE=workbench=38"});
    EXPECT_EQ(iconSelection ? "Unable to open 'workbench.library' \nUnable to acquire IWorkbench Interface\n"
                            : "",
              p.out);
    EXPECT_EQ("", p.err);
    EXPECT_EQ(0, p.rc);
}

TEST(Program, JournalsItsEventsAndShowsItsTrace)
{
    const std::string journal = temporaryFile();
    const Process p = runProgram({"X=100", "Y=50", "CLICK"}, {"MIVORA_EVENTS=" + journal, "MIVORA_TRACE=-"});
    EXPECT_EQ(0, p.rc);
    EXPECT_EQ("", p.out);
    EXPECT_EQ(0u, p.err.rfind("# boot simulated screen=\"Workbench\" 1024x768", 0)) << p.err;
    EXPECT_NE(std::string::npos, p.err.find("# pointer 100,50\n"));
    const std::vector<std::string> events = mt::lines(readFile(journal));
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(mt::moveEventFields(100, 50), mt::fieldsOf(events[0]));
    EXPECT_EQ(mt::clickEventFields(false), mt::fieldsOf(events[1]));
    EXPECT_EQ(mt::clickEventFields(true), mt::fieldsOf(events[2]));
    const Process again = runProgram({"X=1"}, {"MIVORA_EVENTS=" + journal});
    EXPECT_EQ(4u, mt::lines(readFile(journal)).size()) << "the journal is appended to";
    unlink(journal.c_str());
}

TEST(Program, TraceAndJournalOnStandardOutputLandInOrder)
{
    const Process p = runProgram({"X=7", "Y=8"}, {"MIVORA_TRACE=/dev/stdout", "MIVORA_EVENTS=/dev/stdout"});
    const std::vector<std::string> out = mt::lines(p.out);
    const auto doIO = std::find_if(out.begin(), out.end(),
                                   [](const std::string &line) { return line.rfind("DoIO(", 0) == 0; });
    ASSERT_NE(out.end(), doIO) << p.out;
    ASSERT_NE(out.begin(), doIO);
    /* The device journals the event while DoIO runs; the call's line is written when it returns. */
    EXPECT_EQ(mt::moveEventFields(7, 8), mt::fieldsOf(*(doIO - 1))) << p.out;
    EXPECT_EQ("# shutdown: 0 leaks, 0 misuses", out.back());
}

TEST(Program, FailuresPrintTheirLinesAndReturnZero)
{
    const Process screen = runProgram({"X=1"}, {"MIVORA_MACHINE=pubscreen=none"});
    EXPECT_EQ("Could not get pointer to screen\n", screen.out);
    EXPECT_EQ("", screen.err);
    EXPECT_EQ(0, screen.rc);
    const Process device = runProgram({"CLICK", "DOUBLECLICK"}, {"MIVORA_MACHINE=input=none"});
    const std::string line = "Error: Could not open input.device\n";
    EXPECT_EQ(line + line + line, device.out);
    EXPECT_EQ(0, device.rc);
}

TEST(Program, ABadDescriptionEndsTheRunWithTwenty)
{
    const Process p = runProgram({"CLICK"}, {"MIVORA_MACHINE=screen=wide"});
    EXPECT_EQ(20, p.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE: bad value in \"screen=wide\"\n", p.err);
    EXPECT_EQ("", p.out);
}

TEST(Program, ADescriptionTooLargeForTheEnvironmentIsGivenAsAFile)
{
    /* 100 000 icons: some 3 MB, far past what one environment string can hold. */
    std::string words;
    for (int i = 0; i < 100000; ++i)
        words += "icon=\"Work:Drawer " + std::to_string(i / 100) + "/icon" + std::to_string(i) + "\"\n";
    for (int i = 0; i < 100000; i += 10000)
        words += "selected=Work:Selected" + std::to_string(i) + "/icon\n";
    const std::string file = temporaryFile(words);
    const Process p = runProgram(
        {"UNSELECT", "X=5"}, {"MIVORA_MACHINE_FILE=" + file, "MIVORA_MACHINE=pointer=1,2", "MIVORA_TRACE=-"});
    EXPECT_EQ(0, p.rc);
    EXPECT_NE(std::string::npos, p.err.find("# pointer 5,2\n")) << "the file's words and MIVORA_MACHINE's";
    EXPECT_EQ(iconSelection ? std::string::npos : p.err.find("# selected Work:Selected0/icon"),
              p.err.find("# selected "))
        << "UNSELECT clears every selected icon on AmigaOS 4, none on MorphOS";
    unlink(file.c_str());

    const Process missing = runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=/nonexistent\nfile"});
    EXPECT_EQ(20, missing.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: cannot read \"/nonexistent\\nfile\": No such file or directory\n",
              missing.err);
    const std::string bad = temporaryFile("screen=640x480\nscreen=wide\n");
    const Process badWord = runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + bad});
    EXPECT_EQ(20, badWord.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: bad value in \"screen=wide\"\n", badWord.err)
        << "named where it came from";
    const std::string good = temporaryFile("screen=640x480\n");
    const Process badHere =
        runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + good, "MIVORA_MACHINE=screen=narrow"});
    EXPECT_EQ("Mivora: MIVORA_MACHINE: bad value in \"screen=narrow\"\n", badHere.err);
    unlink(good.c_str());
    unlink(bad.c_str());

    // A description too large for the machine is named by where its words came from.
    std::string icons;
    for (int i = 0; i < 500000; ++i)
        icons += "icon=Work:D" + std::to_string(i) + "/" + std::string(100, 'n') + "\n";
    const std::string large = temporaryFile(icons);
    const Process tooLarge = runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + large});
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: the description does not fit the machine's memory (64 MiB)\n",
              tooLarge.err);
    const Process tooLargeWithMore =
        runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + large, "MIVORA_MACHINE=screen=640x480"});
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE and MIVORA_MACHINE: the description does not fit the machine's "
              "memory (64 MiB)\n",
              tooLargeWithMore.err);
    unlink(large.c_str());
}

TEST(Program, ADescriptionFileThatIsNotAFileIsRefusedAtOnce)
{
    /* A FIFO nobody writes, a device that never ends, a folder: one line each, without waiting. */
    const std::string fifo = temporaryFile();
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string &path : {fifo, std::string("/dev/zero"), std::string("/tmp")})
    {
        const Process p = runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + path});
        EXPECT_EQ(20, p.rc) << path;
        EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: cannot read \"" + path + "\": not a regular file\n", p.err);
    }
    unlink(fifo.c_str());
    /* One byte past the limit, and refused by its size: the file is sparse, nothing of it is read. */
    const std::string huge = temporaryFile();
    ASSERT_EQ(0, truncate(huge.c_str(), (64 << 20) + 1));
    const Process tooLarge = runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + huge});
    EXPECT_EQ(20, tooLarge.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: \"" + huge + "\" is larger than 64 MiB\n", tooLarge.err);
    /* Past what a 32-bit size holds, the same (on the platform's 32-bit CPU too). */
    ASSERT_EQ(0, truncate(huge.c_str(), (off_t)5 << 30));
    const Process past4GiB = runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + huge});
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: \"" + huge + "\" is larger than 64 MiB\n", past4GiB.err);
    unlink(huge.c_str());
    const std::string nul = temporaryFile(std::string("pointer=1,2\nicon=Work:A\0B\n", 26));
    const Process cut = runProgram({"X=5"}, {"MIVORA_MACHINE_FILE=" + nul});
    EXPECT_EQ(20, cut.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE_FILE: \"" + nul + "\" holds a NUL at byte 23\n", cut.err);
    unlink(nul.c_str());
}

TEST(Program, AnAuthorityFileThatIsNotAFileEndsTheRunAtOnce)
{
    /* Read to its end, a FIFO nobody writes would hold the connection for ever, a device never end. A
     * server listens (in the abstract namespace, as XCB looks first), so that the connection gets as far
     * as the authority. */
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    /* A display number of this process's own: the two builds' suites may run at once. */
    std::string display;
    for (int number = 600 + getpid() % 3000, tries = 0; display.empty() && tries < 100; ++number, ++tries)
    {
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        memcpy(address.sun_path + 1, name.data(), name.size());
        if (bind(server, (struct sockaddr *)&address,
                 (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + name.size())) == 0)
            display = ":" + std::to_string(number);
    }
    ASSERT_FALSE(display.empty());
    ASSERT_EQ(0, listen(server, 8));
    const std::string fifo = temporaryFile();
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string &path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")})
    {
        const Process p =
            runProgram({"X=5"}, {"MIVORA_MACHINE=display=x11", "DISPLAY=" + display, "XAUTHORITY=" + path});
        if (p.err.find("no X11 module") != std::string::npos)
            GTEST_SKIP() << "this build has no X11 backend";
        EXPECT_EQ(20, p.rc) << path;
        EXPECT_EQ("Mivora: display=x11: cannot read the X authority file \"" + path +
                      "\": not a regular file\n",
                  p.err);
    }
    unlink(fifo.c_str());
    /* A huge file (sparse: nothing of it is read) is refused by its size, at once. */
    const std::string huge = temporaryFile();
    ASSERT_EQ(0, truncate(huge.c_str(), (off_t)4 << 30));
    const Process p =
        runProgram({"X=5"}, {"MIVORA_MACHINE=display=x11", "DISPLAY=" + display, "XAUTHORITY=" + huge});
    EXPECT_EQ(20, p.rc);
    EXPECT_EQ("Mivora: display=x11: cannot read the X authority file \"" + huge + "\": larger than 1 MiB\n",
              p.err);
    unlink(huge.c_str());
}

/* GCC says AddressSanitizer is on by a macro, clang by a feature. */
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIVORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MIVORA_ADDRESS_SANITIZER
#define MIVORA_ADDRESS_SANITIZER 0
#endif

TEST(Program, MemoryTheHostCannotGiveIsOneLine)
{
#if defined(__SANITIZE_ADDRESS__) || MIVORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizers' own reservations do not fit an address space this small";
#endif
    if (std::string(MIVORA_EMULATOR).size())
        GTEST_SKIP() << "an emulator's own reservations do not fit an address space this small";
    /* A million icons (33 MB) in a process whose address space holds the machine's memory, the file's
     * words and little more. */
    std::string words;
    for (int i = 0; i < 1000000; ++i)
        words += "icon=\"Work:Drawer " + std::to_string(i / 100) + "/icon" + std::to_string(i) + "\"\n";
    const std::string file = temporaryFile(words);
    mt::ProcessOptions small;
    small.inChild = []
    {
        struct rlimit limit = {120000u * 1024, 120000u * 1024};
        setrlimit(RLIMIT_AS, &limit);
    };
    const Process p = mt::runProcess({"X=5"}, {"MIVORA_MACHINE_FILE=" + file}, small);
    unlink(file.c_str());
    if (p.err.find("cannot be placed below 2 GiB") != std::string::npos)
        GTEST_SKIP() << "this host gives no room for the machine's memory in so small a space";
    EXPECT_EQ(20, p.rc) << "no abort";
    EXPECT_EQ("Mivora: the host cannot give the machine the memory it needs\n", p.err);
}

TEST(Program, QuestionMarkReadsTheCommandLineFromStandardInput)
{
    const std::string journal = temporaryFile();
    const Process p = runProgram({"?"}, {"MIVORA_EVENTS=" + journal}, "X=9 Y=8\n");
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", p.out);
    const std::vector<std::string> events = mt::lines(readFile(journal));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(mt::moveEventFields(9, 8), mt::fieldsOf(events[0]));
    unlink(journal.c_str());
}

/* Standard input as a pipe of this test's, so that what the program leaves unread can be seen. */
struct InputPipe
{
    int read = -1, write = -1;
    InputPipe()
    {
        int ends[2];
        if (pipe(ends) == 0)
        {
            read = ends[0];
            write = ends[1];
        }
    }
    ~InputPipe()
    {
        close(read);
        if (write >= 0)
            close(write);
    }
    void closeWrite()
    {
        close(write);
        write = -1;
    }
    std::string rest() const
    {
        fcntl(read, F_SETFL, O_NONBLOCK);
        std::string left;
        char buffer[256];
        for (ssize_t got; (got = ::read(read, buffer, sizeof buffer)) > 0;)
            left.append(buffer, (size_t)got);
        return left;
    }
};

TEST(Program, ALongAnswerToTheQuestionMarkIsReadToItsEndAndNoFurther)
{
    InputPipe input;
    const std::string line = "X=1 Y=2" + std::string(60000, ' ') + "CLICK\n";
    ASSERT_EQ((ssize_t)line.size(), write(input.write, line.data(), line.size()));
    ASSERT_EQ(14, write(input.write, "echo INJECTED\n", 14));
    input.closeWrite();
    mt::ProcessOptions options;
    options.inChild = [&input] { dup2(input.read, 0); };
    const Process p = mt::runProcess({"?"}, {"MIVORA_TRACE=-"}, options);
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", p.out);
    EXPECT_NE(std::string::npos, p.err.find("# pointer 1,2\n# button up\n")) << p.err;
    EXPECT_NE(std::string::npos, p.err.find("# press 1,2 single\n")) << "the click past the blanks";
    EXPECT_EQ("echo INJECTED\n", input.rest()) << "the next line is left for whoever reads next";
}

TEST(Program, ANonBlockingInputIsWaitedFor)
{
    InputPipe input;
    const std::string journal = temporaryFile();
    mt::ProcessOptions options;
    options.inChild = [&input]
    {
        dup2(input.read, 0);
        fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    };
    const mt::Started started = mt::startProcess({"?"}, {"MIVORA_EVENTS=" + journal}, options);
    /* Typed a moment after the program is at its prompt. */
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(10, write(input.write, "X=5 CLICK\n", 10));
    input.closeWrite();
    const Process p = mt::finishProcess(started);
    EXPECT_EQ(0, p.rc);
    EXPECT_EQ(3u, mt::lines(readFile(journal)).size()) << "the move, the press and the release";
    unlink(journal.c_str());
}

TEST(Program, AnInputThatCannotBeReadFailsTheParse)
{
    mt::ProcessOptions options;
    /* Standard input open for writing only: a read fails (EBADF), which is not the end of the input. */
    options.inChild = [] { dup2(open("/dev/null", O_WRONLY), 0); };
    const Process p = mt::runProcess({"?"}, {"MIVORA_TRACE=-"}, options);
    EXPECT_NE(std::string::npos, p.err.find("-> NULL, IoErr 224")) << p.err;
    EXPECT_EQ(0, p.rc);
}

} // namespace
