/* SPDX-License-Identifier: MIT */
/* The check of a run's outputs, held to a real run's trace and journal with one fault made in each. */
#include "harness.h"

#include "outputs/whole_outputs.h"

namespace
{

struct Damage
{
    const char *what;
    std::function<void(std::string &trace, std::string &events, std::string &error)> make;
    const char *problem; /* what the check says, in part; "" for outputs still whole */
};

std::string withoutLastLines(const std::string &text, int count)
{
    size_t end = text.size();
    for (int i = 0; i <= count && end > 0; ++i)
        end = text.rfind('\n', end - 1);
    return text.substr(0, end + 1);
}

void PrintTo(const Damage &damage, std::ostream *os)
{
    *os << damage.what;
}

class WholeOutputs : public ::testing::TestWithParam<Damage>
{
};

TEST_P(WholeOutputs, TellsADamagedOutputFromAWholeOne)
{
    mt::Result r = mt::run("selected=Work:Docs/Letter", {"X=100", "Y=50", "UNSELECT", "CLICK"});
    ASSERT_EQ(3u, r.eventLines().size());
    std::string trace = r.trace, events = r.events, error = r.error;
    GetParam().make(trace, events, error);
    outputs::RunOutputs run;
    run.trace = &trace;
    run.events = trace == events ? &trace : &events;
    run.error = &error;
    const std::string problem = outputs::problemWith(run);
    if (*GetParam().problem == 0)
        EXPECT_EQ("", problem);
    else
        EXPECT_NE(std::string::npos, problem.find(GetParam().problem)) << problem;
}

const std::string lost = "Mivora: MIVORA_TRACE: cannot write \"t\": No space left on device\n";

INSTANTIATE_TEST_SUITE_P(
    Outputs, WholeOutputs,
    ::testing::Values(
        Damage{"as the run left them", [](std::string &, std::string &, std::string &) {}, ""},
        Damage{"the trace's last lines gone",
               [](std::string &trace, std::string &, std::string &) { trace = withoutLastLines(trace, 4); },
               "ends before the shutdown"},
        Damage{"the trace cut inside its last line",
               [](std::string &trace, std::string &, std::string &) { trace.resize(trace.size() - 5); },
               "ends inside a line"},
        Damage{"a line cut in the middle of the trace",
               [](std::string &trace, std::string &, std::string &) {
                   trace.erase(trace.find("DoIO(") + 20,
                               trace.find('\n', trace.find("DoIO(")) - trace.find("DoIO(") - 20);
               },
               "is not whole"},
        Damage{"the trace's head gone",
               [](std::string &trace, std::string &, std::string &) { trace.erase(0, trace.find('\n') + 1); },
               "does not start at the boot"},
        Damage{"an empty trace from a run that said nothing",
               [](std::string &trace, std::string &, std::string &) { trace.clear(); }, "the trace is empty"},
        Damage{"an empty trace from a run that ended before its boot",
               [](std::string &trace, std::string &events, std::string &error)
               {
                   trace.clear();
                   events.clear();
                   error = "Mivora: MIVORA_MACHINE: unknown key \"x\"\n";
               },
               ""},
        Damage{"the trace cut where the run said it was lost",
               [](std::string &trace, std::string &, std::string &error)
               {
                   trace = withoutLastLines(trace, 10);
                   error = lost;
               },
               ""},
        Damage{"a lost trace still torn",
               [](std::string &trace, std::string &, std::string &error)
               {
                   trace.resize(trace.size() - 5);
                   error = lost;
               },
               "ends inside a line"},
        Damage{"the journal's last event gone",
               [](std::string &, std::string &events, std::string &)
               { events = withoutLastLines(events, 1); },
               "sent 3 events, the journal holds 2"},
        Damage{"an event more in the journal",
               [](std::string &, std::string &events, std::string &)
               { events += events.substr(0, events.find('\n') + 1); },
               "the journal holds 4"},
        Damage{"an event of another command",
               [](std::string &, std::string &events, std::string &)
               { events.replace(events.rfind("command=") + 8, 2, "99"); },
               "is not the command"},
        Damage{"an event of a command whose number begins with its DoIO's",
               [](std::string &, std::string &events, std::string &)
               {
                   const size_t command = events.rfind("command=") + 8;
                   events.insert(events.find(' ', command), "1");
               },
               "is not the command"},
        Damage{"trace and journal in one file",
               [](std::string &trace, std::string &events, std::string &)
               {
                   /* Each event just before its DoIO's line, as they are written. */
                   std::string both;
                   size_t event = 0;
                   for (const std::string &line : mt::lines(trace))
                   {
                       if (line.rfind("DoIO(", 0) == 0)
                       {
                           const size_t end = events.find('\n', event) + 1;
                           both += events.substr(event, end - event);
                           event = end;
                       }
                       both += line + "\n";
                   }
                   trace = both;
                   events = both;
               },
               ""},
        Damage{"an event written to the file after its DoIO's line",
               [](std::string &trace, std::string &events, std::string &)
               {
                   std::string both;
                   for (const std::string &line : mt::lines(trace))
                       both += line + "\n" + (line.rfind("# main returned", 0) == 0 ? events : "");
                   trace = both;
                   events = both;
               },
               "is not where its DoIO is"},
        Damage{"a second boot",
               [](std::string &trace, std::string &, std::string &)
               { trace.insert(trace.find("\n") + 1, trace.substr(0, trace.find("\n") + 1)); },
               "a second boot"},
        Damage{"a call after the shutdown",
               [](std::string &trace, std::string &, std::string &)
               { trace += "FreeVec(mem#1)\n# shutdown: 0 leaks, 0 misuses\n"; },
               "goes on after its shutdown"},
        Damage{"a stop that calls follow",
               [](std::string &trace, std::string &, std::string &)
               { trace.insert(trace.find("# main"), "# stop: the program touched 0x0\n"); },
               "goes on after its stop"},
        Damage{"a stop after the stop",
               [](std::string &trace, std::string &, std::string &)
               {
                   trace = withoutLastLines(trace, 2);
                   trace += "# stop: a\n# stop: b\n";
               },
               "goes on after its stop"},
        Damage{
            "the loader's own failure after the stop, where the program broke it",
            [](std::string &trace, std::string &, std::string &)
            {
                trace = withoutLastLines(trace, 2);
                trace +=
                    "# stop: a\n# stop: after the program was stopped, the loader itself faulted (a) where "
                    "the program had broken it\n";
            },
            ""},
        Damage{
            "the loader's own failure after the shutdown, where the program broke it",
            [](std::string &trace, std::string &, std::string &) {
                trace +=
                    "# stop: after the program was stopped, the loader itself gave up where it was broken\n";
            },
            ""},
        Damage{"a call after the loader's own failure after the shutdown",
               [](std::string &trace, std::string &, std::string &) {
                   trace +=
                       "# stop: after the program was stopped, the loader itself gave up\nFreeVec(mem#1)\n";
               },
               "ends before the shutdown"},
        Damage{"another stop after the shutdown",
               [](std::string &trace, std::string &, std::string &)
               { trace += "# stop: the program touched 0x0\n"; },
               "goes on after its shutdown"},
        Damage{"a shutdown that counts a leak it has no line for",
               [](std::string &trace, std::string &, std::string &)
               { trace.replace(trace.rfind("0 leaks"), 7, "1 leak"); },
               "counts 1 leaks and 0 misuses, its lines 0 and 0"},
        Damage{"a shutdown with a leak line and its count",
               [](std::string &trace, std::string &, std::string &)
               {
                   trace.replace(trace.rfind("0 leaks"), 7, "1 leak");
                   trace.insert(trace.rfind("# shutdown"),
                                "# leak: memory mem#9 acquired by AllocVecTags(8)\n");
               },
               ""},
        Damage{"a run ended from outside, its journal's last event lost",
               [](std::string &trace, std::string &events, std::string &)
               {
                   trace =
                       withoutLastLines(trace, 2) +
                       "# stop: the program ran for more than 2 seconds (MIVORA_TIME_LIMIT), and was ended "
                       "from outside\n";
                   events = withoutLastLines(events, 1);
               },
               ""},
        Damage{"a run ended from outside, an event more in its journal",
               [](std::string &trace, std::string &events, std::string &)
               {
                   trace =
                       withoutLastLines(trace, 2) +
                       "# stop: the program ran for more than 2 seconds (MIVORA_TIME_LIMIT), and was ended "
                       "from outside\n";
                   events += events.substr(0, events.find('\n') + 1);
               },
               "the journal holds 4"},
        Damage{"the journal cut inside its last line",
               [](std::string &, std::string &events, std::string &) { events.resize(events.size() - 3); },
               "the journal ends inside a line"},
        Damage{"the journal's bytes cut short",
               [](std::string &, std::string &events, std::string &) { events.erase(events.size() - 2, 1); },
               "journal line 3 is not whole"}));

} // namespace
