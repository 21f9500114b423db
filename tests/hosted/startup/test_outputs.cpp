/* SPDX-License-Identifier: MIT */
/* The program as a host process, when its outputs misbehave: trace and journal in one file, outputs that
 * fail or go away, standard descriptors it was started without, a console that takes nothing, input
 * that never ends. The run always finishes its actions; a lost trace or journal is reported, with return
 * code 20. */
#include "harness.h"

#include "outputs/whole_outputs.h"
#include "startup/startup.h"

#include <errno.h>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using mt::interfaces;

namespace
{

const std::vector<std::string> moveAndClick = {"X=100", "Y=50", "CLICK"};

std::vector<std::string> journalOf(const std::string &path)
{
    std::vector<std::string> events;
    for (const std::string &line : mt::lines(mt::readFile(path)))
        if (line.rfind("command=", 0) == 0)
            events.push_back(mt::fieldsOf(line));
    return events;
}

const std::vector<std::string> expectedEvents = {mt::moveEventFields(100, 50), mt::clickEventFields(false),
                                                 mt::clickEventFields(true)};

TEST(Outputs, TraceAndJournalInOneFileKeepTheirOrder)
{
    const std::string both = mt::temporaryFile("what was there before\n");
    const mt::Process p = mt::runProcess(moveAndClick, {"MIVORA_TRACE=" + both, "MIVORA_EVENTS=" + both});
    EXPECT_EQ(0, p.rc);
    EXPECT_EQ("", mt::besidesLeaks(p.err));
    const std::vector<std::string> lines = mt::lines(mt::readFile(both));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(0u, lines[0].rfind("# boot ", 0)) << "the trace starts the file anew";
    EXPECT_EQ(expectedEvents, journalOf(both));
    /* Each event comes within the DoIO that carries it, just before the call's line. */
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].rfind("DoIO(", 0) == 0)
        {
            EXPECT_EQ(0u, lines[i - 1].rfind("command=", 0)) << lines[i - 1];
        }
    unlink(both.c_str());
}

TEST(Outputs, ATraceOrJournalThatCannotBeWrittenIsReportedWithTwenty)
{
    const std::string journal = mt::temporaryFile(), trace = mt::temporaryFile();
    const mt::Process fullTrace =
        mt::runProcess(moveAndClick, {"MIVORA_TRACE=/dev/full", "MIVORA_EVENTS=" + journal});
    EXPECT_EQ(20, fullTrace.rc);
    EXPECT_EQ("Mivora: MIVORA_TRACE: cannot write \"/dev/full\": No space left on device\n",
              mt::besidesLeaks(fullTrace.err));
    EXPECT_EQ(expectedEvents, journalOf(journal)) << "the run goes on to its end";

    const mt::Process fullJournal =
        mt::runProcess(moveAndClick, {"MIVORA_TRACE=" + trace, "MIVORA_EVENTS=/dev/full"});
    EXPECT_EQ(20, fullJournal.rc);
    EXPECT_EQ("Mivora: MIVORA_EVENTS: cannot write \"/dev/full\": No space left on device\n",
              mt::besidesLeaks(fullJournal.err));
    EXPECT_NE(std::string::npos, mt::readFile(trace).find("# shutdown: ")) << "the trace ends";

    const mt::Process nowhere = mt::runProcess(moveAndClick, {"MIVORA_TRACE=/nonexistent/dir/trace\nx"});
    EXPECT_EQ(20, nowhere.rc);
    EXPECT_EQ(
        "Mivora: MIVORA_TRACE: cannot write \"/nonexistent/dir/trace\\nx\": No such file or directory\n",
        mt::besidesLeaks(nowhere.err))
        << "one line, with the path's line feed escaped";
    unlink(journal.c_str());
    unlink(trace.c_str());
}

TEST(Outputs, AConsoleThatTakesNothingMakesEachCallReturnItsError)
{
    const std::string trace = mt::temporaryFile();
    mt::ProcessOptions full;
    full.outputPath = "/dev/full";
    const mt::Process p =
        mt::runProcess({"X=1", "CLICK"}, {"MIVORA_TRACE=" + trace, "MIVORA_MACHINE=input=none"}, full);
    EXPECT_EQ(0, p.rc) << "the tool's own return code; the console is not one of the machine's outputs";
    const std::string text = mt::readFile(trace);
    const std::string line = "Error: Could not open input.device\\n";
    EXPECT_NE(std::string::npos, text.find(interfaces ? "Printf(\"" + line + "\") -> -1"
                                                      : "VPrintf(\"" + line + "\", args) -> -1"))
        << text;
    const mt::Process setup =
        mt::runProcess({}, {"MIVORA_TRACE=" + trace, "MIVORA_MACHINE=intuition=35"}, full);
    EXPECT_NE(std::string::npos,
              mt::readFile(trace).find(interfaces
                                           ? "puts(\"Unable to open 'intuition.library' V39\") -> -1"
                                           : "printf(\"Unable to open 'intuition.library' V39\\n\") -> -1"));
    unlink(trace.c_str());
}

TEST(Outputs, DescriptorsTheProcessStartedWithoutTakeNoOutput)
{
    const std::string trace = mt::temporaryFile(), journal = mt::temporaryFile();
    mt::ProcessOptions noOutput;
    noOutput.closed = {1};
    const mt::Process p =
        mt::runProcess({"CLICK"}, {"MIVORA_TRACE=" + trace, "MIVORA_MACHINE=input=none"}, noOutput);
    EXPECT_EQ(0, p.rc);
    EXPECT_EQ(std::string::npos, mt::readFile(trace).find("Error: Could not open input.device\n"))
        << "the console line went to the trace file";

    mt::ProcessOptions noError;
    noError.closed = {2};
    const mt::Process q =
        mt::runProcess(moveAndClick, {"MIVORA_TRACE=/dev/full", "MIVORA_EVENTS=" + journal}, noError);
    EXPECT_EQ(20, q.rc);
    EXPECT_EQ(expectedEvents, journalOf(journal));
    EXPECT_EQ(3u, mt::lines(mt::readFile(journal)).size()) << "the error line went to the journal file";
    unlink(trace.c_str());
    unlink(journal.c_str());
}

TEST(Outputs, AFifoWithNoReaderOrAReaderGoneDoesNotStopTheRun)
{
    const std::string fifo = mt::temporaryFile(), journal = mt::temporaryFile();
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const mt::Process noReader =
        mt::runProcess(moveAndClick, {"MIVORA_TRACE=" + fifo, "MIVORA_EVENTS=" + journal});
    EXPECT_EQ(20, noReader.rc);
    EXPECT_EQ("Mivora: MIVORA_TRACE: cannot write \"" + fifo + "\": No such device or address\n",
              mt::besidesLeaks(noReader.err));
    EXPECT_EQ(expectedEvents, journalOf(journal));

    /* A pipe whose reader has gone: the first write fails (EPIPE), and the run goes on. */
    mt::ProcessOptions gone;
    gone.inChild = []
    {
        int ends[2];
        if (pipe(ends) == 0)
        {
            close(ends[0]);
            dup2(ends[1], 5);
        }
    };
    const mt::Process readerGone =
        mt::runProcess(moveAndClick, {"MIVORA_TRACE=/dev/fd/5", "MIVORA_EVENTS=" + journal}, gone);
    EXPECT_EQ(20, readerGone.rc) << "not ended by SIGPIPE";
    EXPECT_EQ("Mivora: MIVORA_TRACE: cannot write \"/dev/fd/5\": Broken pipe\n",
              mt::besidesLeaks(readerGone.err));
    EXPECT_EQ(6u, journalOf(journal).size()) << "both runs' events";
    unlink(fifo.c_str());
    unlink(journal.c_str());
}

TEST(Outputs, AReaderThatTakesNothingIsReportedAsSuch)
{
    /* A trace file that is a non-blocking pipe, already full, that nobody reads; the sink's wait (10
     * seconds in a run) made 2 here. */
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (write(ends[1], filler.data(), filler.size()) > 0)
    {
    }
    const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string console, error;
    hosted::RunOptions options;
    options.words = moveAndClick;
    options.channels.console.text = &console;
    options.channels.error.text = &error;
    hosted::openFileSink(options.channels.trace, "MIVORA_TRACE", path.c_str(), true, -1);
    options.channels.trace.waitMilliseconds = 2000;
    const int rc = hosted::start(hosted::buildStartup, mivora_main, options);
    if (options.channels.trace.fd >= 0)
        close(options.channels.trace.fd);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(20, rc);
    EXPECT_EQ("Mivora: MIVORA_TRACE: cannot write \"" + path + "\": the reader took nothing for 2 seconds\n",
              mt::besidesLeaks(error));
}

/* A blocking descriptor whose reader takes nothing: a full pipe, a full socket, a FIFO whose reader
 * never reads. Each write still ends within the sink's wait, and the run reports the trace lost. */
enum class Stopped
{
    Pipe,
    Socket,
    Fifo
};

class StoppedReader : public ::testing::TestWithParam<Stopped>
{
};

TEST_P(StoppedReader, AWriteEndsWithinTheWaitWhateverTheDescriptor)
{
    int ends[2];
    std::string fifo;
    if (GetParam() == Stopped::Socket)
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    else if (GetParam() == Stopped::Pipe)
        ASSERT_EQ(0, pipe(ends));
    else
    {
        fifo = mt::temporaryFile();
        unlink(fifo.c_str());
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        ends[0] = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ends[1] = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(ends[0], 0);
    }
    /* Filled to the brim, then blocking again, as a process may be given it. */
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (write(ends[1], filler.data(), filler.size()) > 0)
    {
    }
    fcntl(ends[1], F_SETFL, 0);

    std::string console, error;
    hosted::RunOptions options;
    options.machine = "selected=Work:A selected=Work:B";
    options.words = {"UNSELECT", "X=1", "CLICK"};
    options.channels.console.text = &console;
    options.channels.error.text = &error;
    options.channels.trace.label = "MIVORA_TRACE";
    options.channels.trace.stopsOnFailure = true;
    options.channels.trace.waitMilliseconds = 300;
    if (GetParam() == Stopped::Fifo)
        hosted::openFileSink(options.channels.trace, "MIVORA_TRACE", fifo.c_str(), true, -1);
    else
        options.channels.trace.fd = ends[1];
    options.channels.trace.waitMilliseconds = 300;
    const int rc = hosted::start(hosted::buildStartup, mivora_main, options);
    const int own = options.channels.trace.fd;
    if (GetParam() == Stopped::Fifo && own >= 0)
        close(own);
    close(ends[0]);
    close(ends[1]);
    if (!fifo.empty())
        unlink(fifo.c_str());
    EXPECT_EQ(20, rc);
    EXPECT_NE(std::string::npos, error.find(": the reader took nothing for 300 milliseconds\n")) << error;
}

INSTANTIATE_TEST_SUITE_P(Outputs, StoppedReader,
                         ::testing::Values(Stopped::Pipe, Stopped::Socket, Stopped::Fifo));

/* The command line of the Nth of many runs: each moves elsewhere, so that their traces differ (where
 * one run's lines overwrote another's, the file would show pieces of both). */
std::vector<std::string> wordsOf(int run)
{
    return {"UNSELECT", "X=" + std::to_string(run * 37), "CLICK"};
}

/* Runs `count` programs at once, each with `environment`: all are started, each waiting at a gate
 * before it runs, and the gate is opened for all of them at the same moment. */
void runTogether(int count, const std::vector<std::string> &environment,
                 const mt::ProcessOptions &options = {})
{
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    mt::ProcessOptions gated = options;
    gated.outputsNotItsOwn = true; /* one file for every run: the test reads its lines */
    gated.inChild = [&gate, &options]
    {
        close(gate[1]);
        char opened;
        while (read(gate[0], &opened, 1) < 0 && errno == EINTR)
        {
        }
        close(gate[0]);
        if (options.inChild)
            options.inChild();
    };
    std::vector<mt::Started> runs;
    for (int i = 0; i < count; ++i)
        runs.push_back(mt::startProcess(wordsOf(i), environment, gated));
    close(gate[0]);
    close(gate[1]);
    for (const mt::Started &run : runs)
        mt::finishProcess(run);
}

/* A drawer of sixty icons, `selected` of them selected: the Workbench call that goes over the drawer,
 * with the hook calls within it, makes one trace write of more than a pipe keeps whole. */
std::string manyIcons(int selected)
{
    std::string machine = "MIVORA_MACHINE=";
    for (int i = 0; i < 60; ++i)
        machine +=
            std::string(i < selected ? " selected" : " icon") + "=Work:Drawer/icon" + std::to_string(i);
    return machine;
}

/* Every line that the first `count` runs would write alone, trace and journal. */
std::set<std::string> linesAlone(int count, const std::string &machine)
{
    std::set<std::string> whole;
    const std::string alone = mt::temporaryFile();
    for (int i = 0; i < count; ++i)
    {
        mt::runProcess(wordsOf(i), {machine, "MIVORA_TRACE=" + alone, "MIVORA_EVENTS=" + alone});
        for (const std::string &line : mt::lines(mt::readFile(alone)))
            whole.insert(line);
    }
    unlink(alone.c_str());
    return whole;
}

std::string firstTorn(const std::vector<std::string> &lines, const std::set<std::string> &whole)
{
    for (const std::string &line : lines)
        if (!whole.count(line))
            return "a line no run wrote: " + line.substr(0, 200);
    return "";
}

TEST(Outputs, RunsSharingATraceFileLeaveEveryLineWhole)
{
    const int runs = 40;
    const std::string machine = manyIcons(10);
    const std::set<std::string> whole = linesAlone(runs, machine);
    const std::string shared = mt::temporaryFile();
    runTogether(runs, {machine, "MIVORA_TRACE=" + shared, "MIVORA_EVENTS=" + shared});
    const std::vector<std::string> lines = mt::lines(mt::readFile(shared));
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ("", firstTorn(lines, whole));
    unlink(shared.c_str());
}

/* A reader of its own for the pipe `ends`, which empties it into the file `collected` as it is written:
 * its process, to wait for once the pipe's writing end is closed. */
pid_t emptyInto(int ends[2], const std::string &collected)
{
    const pid_t reader = fork();
    if (reader == 0)
    {
        close(ends[1]);
        const int out = open(collected.c_str(), O_WRONLY | O_TRUNC);
        char buffer[1024];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
            if (write(out, buffer, (size_t)got) != got)
                _exit(1);
        _exit(0);
    }
    close(ends[0]);
    return reader;
}

TEST(Outputs, RunsSharingAPipeLeaveEveryLineWhole)
{
    const int runs = 40;
    const std::string machine = manyIcons(1);
    const std::set<std::string> whole = linesAlone(runs, machine);
    /* A small pipe, emptied by a reader of its own as the runs write, so that writers wait for room. */
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    fcntl(ends[1], F_SETPIPE_SZ, 8192);
    const std::string collected = mt::temporaryFile();
    const pid_t reader = emptyInto(ends, collected);
    mt::ProcessOptions intoPipe;
    intoPipe.inChild = [&ends] { dup2(ends[1], 1); };
    runTogether(runs, {machine, "MIVORA_TRACE=/dev/stdout"}, intoPipe);
    close(ends[1]);
    int status = 0;
    waitpid(reader, &status, 0);
    const std::vector<std::string> lines = mt::lines(mt::readFile(collected));
    EXPECT_EQ("", firstTorn(lines, whole));
    EXPECT_GT(lines.size(), (size_t)runs * 30) << "every run's trace";
    unlink(collected.c_str());
}

/* Traces of many gathered writes: each ends with the end state and the shutdown, and the journal holds
 * every event, whether the outputs go to a file, to standard error or to a pipe. */
TEST(Outputs, ATraceOfManyWritesEndsWhole)
{
    std::string machine = "MIVORA_MACHINE=";
    for (int i = 0; i < 1000; ++i)
        machine += " selected=Work:D" + std::to_string(i) + "/A";
    const std::vector<std::string> words = {"UNSELECT", "CLICK"};
    auto checked = [](const std::string &trace, const std::string &events, const std::string &error)
    {
        EXPECT_GT(trace.size(), (size_t)5 * 4096) << "the trace is many writes long";
        outputs::RunOutputs run;
        run.trace = &trace;
        run.events = &events;
        run.error = &error;
        EXPECT_EQ("", outputs::problemWith(run));
        EXPECT_NE(std::string::npos, trace.find("\n# shutdown: 0 leaks, 0 misuses\n"));
    };

    const std::string trace = mt::temporaryFile(), events = mt::temporaryFile();
    const mt::Process toFiles =
        mt::runProcess(words, {machine, "MIVORA_TRACE=" + trace, "MIVORA_EVENTS=" + events});
    EXPECT_EQ(0, toFiles.rc);
    checked(mt::readFile(trace), mt::readFile(events), toFiles.err);

    const mt::Process toError = mt::runProcess(words, {machine, "MIVORA_TRACE=-", "MIVORA_EVENTS=-"});
    EXPECT_EQ(0, toError.rc);
    checked(toError.err, toError.err, toError.err);

    /* A pipe that a reader of its own empties into a file. */
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    const std::string collected = mt::temporaryFile();
    const pid_t reader = emptyInto(ends, collected);
    mt::ProcessOptions intoPipe;
    intoPipe.inChild = [&ends] { dup2(ends[1], 1); };
    const mt::Process toPipe =
        mt::runProcess(words, {machine, "MIVORA_TRACE=/dev/stdout", "MIVORA_EVENTS=/dev/stdout"}, intoPipe);
    close(ends[1]);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_EQ(0, toPipe.rc);
    const std::string piped = mt::readFile(collected);
    checked(piped, piped, toPipe.err);
    for (const std::string &path : {trace, events, collected})
        unlink(path.c_str());
}

/* A file that cannot grow past the process's limit: the run goes to its end, says so with 20, and the
 * file ends with the last line that went in whole, the line that did not fit taken back. */
TEST(Outputs, AFileFullInTheMiddleOfALineEndsWithWholeLines)
{
    std::string machine = "MIVORA_MACHINE=";
    for (int i = 0; i < 200; ++i)
        machine += " selected=Work:D" + std::to_string(i) + "/A";
    const std::string trace = mt::temporaryFile(), events = mt::temporaryFile();
    mt::ProcessOptions limited;
    limited.inChild = []
    {
        const struct rlimit limit = {3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const mt::Process p = mt::runProcess(
        {"UNSELECT", "CLICK"}, {machine, "MIVORA_TRACE=" + trace, "MIVORA_EVENTS=" + events}, limited);
    EXPECT_EQ(20, p.rc);
    EXPECT_EQ("Mivora: MIVORA_TRACE: cannot write \"" + trace + "\": File too large\n",
              mt::besidesLeaks(p.err));
    const std::string kept = mt::readFile(trace);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 3000u) << "the line cut at the limit is taken back";
    EXPECT_EQ('\n', kept.back());
    EXPECT_EQ(2u, mt::lines(mt::readFile(events)).size()) << "the click was sent all the same";
    unlink(trace.c_str());
    unlink(events.c_str());
}

TEST(Outputs, ADashMeansStandardErrorForTheJournalToo)
{
    char directory[] = "/tmp/mivora-test-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(directory));
    mt::ProcessOptions inDirectory;
    inDirectory.directory = directory;
    const mt::Process p = mt::runProcess(moveAndClick, {"MIVORA_EVENTS=-"}, inDirectory);
    EXPECT_EQ(0, p.rc);
    std::vector<std::string> events;
    for (const std::string &line : mt::lines(mt::besidesLeaks(p.err)))
        events.push_back(mt::fieldsOf(line));
    EXPECT_EQ(expectedEvents, events);
    struct stat dash;
    EXPECT_NE(0, stat((std::string(directory) + "/-").c_str(), &dash)) << "no file named -";
    rmdir(directory);
}

TEST(Outputs, QuestionMarkReadsOneLineAndNoFurther)
{
    const std::string trace = mt::temporaryFile();
    mt::ProcessOptions endless;
    endless.inputPath = "/dev/zero";
    const mt::Process p = mt::runProcess({"?", "X=1"}, {"MIVORA_TRACE=" + trace}, endless);
    EXPECT_EQ(0, p.rc) << "the parse fails, the run goes on with the defaults";
    EXPECT_NE(std::string::npos, mt::readFile(trace).find("-> NULL, IoErr 118"))
        << "? with more words is a value";
    const mt::Process q = mt::runProcess({"?"}, {"MIVORA_TRACE=" + trace}, endless);
    EXPECT_EQ(0, q.rc);
    EXPECT_EQ("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S: ", q.out);
    EXPECT_NE(std::string::npos, mt::readFile(trace).find("array, rdargs#1) -> rdargs#1\n"))
        << "an input of NULs: the first ends an empty answer";
    unlink(trace.c_str());
}

} // namespace
