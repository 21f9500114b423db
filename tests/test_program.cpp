/* The built program, run as a host process the way a user runs it. */
#include "harness.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char **environ;

using mt::amigaos4;

namespace
{

struct Process
{
    // Stays -1 when the program is ended by a signal, so such an end can't be taken for a return
    // code, which lies from 0 to 255.
    int rc = -1;
    std::string out, err;
};

std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Creates the file at once, so the name is taken before the child opens it. The caller unlinks it
// when done.
std::string temporaryFile(const std::string &content = "")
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

/* Runs the program (under the target's emulator when there is one) with `environment` in place of the
 * MIVORA_ variables of this process. */
Process runProgram(const std::vector<std::string> &words, const std::vector<std::string> &environment,
                   const std::string &input = "")
{
    std::vector<std::string> command;
    // The emulator's command is split at each '|', so a single word may hold blanks; empty parts
    // are dropped. A text of a|b gives the words a and b and then the program, and with no parts
    // left the program itself comes first.
    std::stringstream emulator(MIVORA_EMULATOR);
    for (std::string part; std::getline(emulator, part, '|');)
        if (!part.empty())
            command.push_back(part);
    command.push_back(MIVORA_PROGRAM);
    command.insert(command.end(), words.begin(), words.end());
    std::vector<std::string> env;
    // MIVORA_ variables set in the shell that starts the tests would change the run, so they are
    // dropped and only the caller's are added.
    for (char **variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("MIVORA_", 0) != 0)
            env.push_back(*variable);
    env.insert(env.end(), environment.begin(), environment.end());

    // With files instead of pipes the parent can wait first and read afterwards; a full pipe that
    // nobody empties would block the child.
    const std::string outPath = temporaryFile(), errPath = temporaryFile(), inPath = temporaryFile(input);
    const pid_t child = fork();
    if (child == 0)
    {
        // The vectors hold pointers into command and env, which must stay unchanged until execve.
        // Both lists end with a null pointer, as execve demands.
        std::vector<char *> argv, envp;
        for (std::string &word : command)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        for (std::string &variable : env)
            envp.push_back(&variable[0]);
        envp.push_back(nullptr);
        dup2(open(inPath.c_str(), O_RDONLY), 0);
        dup2(open(outPath.c_str(), O_WRONLY | O_TRUNC), 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_TRUNC), 2);
        // execve does not search PATH, so the first word of the command must be a path.
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and the buffered output
        // that the child inherited from the test process.
        _exit(127);
    }
    Process process;
    int status = 0;
    // The output is complete only once the child has ended, so the wait comes before the files are
    // read.
    waitpid(child, &status, 0);
    process.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    process.out = readFile(outPath);
    process.err = readFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    unlink(inPath.c_str());
    return process;
}

TEST(Program, CarriesTheVersionTagOnlyInTheAmigaOS4Build)
{
    const std::string program = readFile(MIVORA_PROGRAM);
    // readFile gives an empty string for a file it cannot open, and an empty text would pass the
    // check for no tag below.
    ASSERT_FALSE(program.empty());
    // The length is given because the text begins and ends with a zero byte: 1 + 29 + 1 = 31.
    const std::string tag("\0$VER: Mivora 1.1 (24.10.2014)\0", 31);
    if (amigaos4)
    {
        const size_t at = program.find(tag);
        ASSERT_NE(std::string::npos, at);
        // The match starts at the zero byte and the '$' is at + 1, so a search from at + 2 can
        // only meet a second tag.
        EXPECT_EQ(std::string::npos, program.find("$VER:", at + 2)) << "one tag";
    }
    else
        EXPECT_EQ(std::string::npos, program.find("$VER:"));
}

TEST(Program, ReportsTheLibrarySetupOfItsBuild)
{
    // 38 is enough for the MorphOS build, which asks for 36, and too old for the AmigaOS 4 build,
    // which asks for 39.
    const Process p = runProgram({}, {"MIVORA_MACHINE=workbench=38"});
    EXPECT_EQ(amigaos4 ? "Unable to open 'workbench.library' \nUnable to acquire IWorkbench Interface\n" : "",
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
    EXPECT_EQ(std::string::npos, p.err.find("leak:"));
    const std::vector<std::string> events = mt::lines(readFile(journal));
    // One move, then a press and a release for the click.
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(mt::moveEventFields(100, 50), mt::fieldsOf(events[0]));
    EXPECT_EQ(mt::clickEventFields(false), mt::fieldsOf(events[1]));
    EXPECT_EQ(mt::clickEventFields(true), mt::fieldsOf(events[2]));
    const Process again = runProgram({"X=1"}, {"MIVORA_EVENTS=" + journal});
    // Three events from the first run and one move from the second.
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
    // The line before the call is read next, so the call must not be the first line.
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
    // The click and the two clicks of the double click fail one by one, which makes three equal
    // lines.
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

} // namespace
