/* SPDX-License-Identifier: MIT */
/* Every acquisition of a clean run, failed once each: the run prints exactly the line for that failure,
 * the failed action writes nothing, every other action still runs, nothing leaks, and the return code
 * is 0. The cases come from the clean run's trace, so a new acquisition is swept without editing this. */
#include "harness.h"

#include "machine/records.h"

#include <iostream>

using mt::interfaces;

namespace
{

// Searching backwards from position 0 can match only at the very start, so the rest of the line is
// not scanned.
bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A line without a parenthesis comes back whole, because find then returns npos and substr takes
// everything.
std::string callName(const std::string &line)
{
    return line.substr(0, line.find('('));
}

/* The calls that acquire something and can fail. Releases, output and device commands are not swept. */
bool isAcquisition(const std::string &line)
{
    // Names are compared whole, not as prefixes, and a new kind of acquisition has to be added
    // here before the sweep will fail it.
    static const char *const names[] = {"OpenLibrary",     "GetInterface",  "AllocSysObjectTags",
                                        "AllocVecTags",    "CreateMsgPort", "AllocMem",
                                        "CreateIORequest", "OpenDevice",    "LockPubScreen",
                                        "AllocDosObject",  "ReadArgs"};
    for (const char *name : names)
        if (callName(line) == name)
            return true;
    // WorkbenchControl both requests and frees the icon list, so the tag decides: only the request
    // counts as an acquisition.
    return startsWith(line, "WorkbenchControl(") &&
           line.find("WBCTRLA_GetSelectedIconList") != std::string::npos;
}

// How far a failure reaches. After a Parse or Setup failure no event is expected at all; after an
// Action failure only that action's events are missing.
enum class Stage
{
    Parse,
    Setup,
    Action
};

struct Expected
{
    Stage stage;
    std::string console;
};

/* What the tool prints when this call fails. */
Expected expectedFor(const std::string &line)
{
    // The name alone is often not enough, so the branches below also look at the arguments to tell
    // apart calls that share a function.
    const std::string name = callName(line);
    // A failed parse is silent, which is why no text is expected.
    if (name == "AllocDosObject" || name == "ReadArgs")
        return {Stage::Parse, ""};
    if (name == "OpenLibrary")
    {
        // With interfaces, a library that did not open also leaves its interface unavailable, so a
        // single fault prints two lines.
        if (line.find("workbench.library") != std::string::npos)
            return {Stage::Setup,
                    interfaces
                        ? "Unable to open 'workbench.library' \nUnable to acquire IWorkbench Interface\n"
                        : "Unable to open 'workbench.library' \n"};
        return {Stage::Setup,
                interfaces
                    ? "Unable to open 'intuition.library' V39\nUnable to acquire IIntuition Interface\n"
                    : "Unable to open 'intuition.library' V39\n"};
    }
    // lib#4 is the handle of workbench.library in the trace; an interface taken from any other
    // handle counts as intuition's.
    if (name == "GetInterface")
        return {Stage::Setup, startsWith(line, "GetInterface(lib#4")
                                  ? "Unable to acquire IWorkbench Interface\n"
                                  : "Unable to acquire IIntuition Interface\n"};
    // AllocSysObjectTags serves ports and requests alike, and its first argument says which one
    // was wanted.
    if (name == "CreateMsgPort" || startsWith(line, "AllocSysObjectTags(ASOT_PORT"))
        return {Stage::Action, "Error: Could not create message port\n"};
    if (name == "CreateIORequest" || startsWith(line, "AllocSysObjectTags(ASOT_IOREQUEST"))
        return {Stage::Action, "Error: Could not create IORequest\n"};
    if (name == "AllocVecTags" || name == "AllocMem")
    {
        // Tells the two allocations apart by the size in the first argument. The comma ends the
        // number, so a size of 22 would not match 220. This works only while the two structures
        // differ in size.
        const bool event = startsWith(line, name + "(" + std::to_string(sizeof(struct InputEvent)) + ",");
        return {Stage::Action, event ? "Error: Could not allocate memory for FakeEvent\n"
                                     : "Error: Could not allocate memory for NeoPix\n"};
    }
    if (name == "OpenDevice")
        return {Stage::Action, "Error: Could not open input.device\n"};
    if (name == "LockPubScreen")
        return {Stage::Action, "Could not get pointer to screen\n"};
    return {Stage::Action, ""}; /* the Workbench list: clearing the selection prints nothing */
}

/* The action each call belongs to (-1 before the first action), and how many events each action wrote. */
struct Actions
{
    // Runs parallel to the call list: entry i is the action that call i belongs to.
    std::vector<int> ofCall;
    // Indexed by action number; an action that writes nothing keeps its 0.
    std::vector<size_t> events;
};

// Splits a clean trace into actions by looking for the call each one begins with, and counts the
// DoIO calls in between. A double click makes two actions, since each click creates its own port.
Actions actionsOf(const std::vector<std::string> &calls)
{
    Actions actions;
    int current = -1;
    for (const std::string &line : calls)
    {
        // Matching GetSelected keeps the call that frees the icon list from being counted as a new
        // action.
        const bool starts =
            startsWith(line, "CreateMsgPort(") || startsWith(line, "AllocSysObjectTags(ASOT_PORT") ||
            (startsWith(line, "WorkbenchControl(") && line.find("GetSelected") != std::string::npos);
        // The first library or interface release after an action ends the last one. The number
        // becomes the action count plus 1000, for example 1003 after three actions, and stays
        // there on later releases. The test below 1000 then keeps it from indexing events.
        const bool setupOrRelease = startsWith(line, "DropInterface(") || startsWith(line, "CloseLibrary(");
        if (starts)
        {
            ++current;
            actions.events.push_back(0);
        }
        else if (setupOrRelease && current >= 0)
            current = (int)actions.events.size() + 1000; /* after the last action */
        actions.ofCall.push_back(current);
        if (startsWith(line, "DoIO(") && current >= 0 && current < 1000)
            ++actions.events[(size_t)current];
    }
    return actions;
}

// The machine description must give a run without errors, because each fault is added to it one at
// a time.
struct SweepCase
{
    const char *machine;
    std::vector<std::string> words;
};

void PrintTo(const SweepCase &c, std::ostream *os)
{
    *os << "\"" << c.machine << "\" " << mt::joined(c.words);
}

// Summed over all the cases and read once, after the last test, by SweepReport.
unsigned injectedTotal = 0;

class FaultSweep : public ::testing::TestWithParam<SweepCase>
{
};

// Runs the command line once cleanly, then once more for each acquisition in that trace with just
// that call failing.
TEST_P(FaultSweep, EverySingleFailureIsHandled)
{
    const SweepCase &c = GetParam();
    const mt::Result clean = mt::run(c.machine, c.words);
    // The clean run is the baseline for everything that follows, so the sweep stops here if it
    // already reports something.
    ASSERT_EQ("", clean.console);
    ASSERT_EQ("", clean.error);
    const std::vector<std::string> calls = clean.mainCalls();
    const std::vector<std::string> cleanEvents = clean.eventLines();
    const Actions actions = actionsOf(calls);

    std::map<std::string, unsigned> seen;
    unsigned injected = 0;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        const std::string name = callName(calls[i]);
        // Counted before the acquisition check, because the fault number counts every call of that
        // name, skipped ones included. The second AllocSysObjectTags becomes
        // fail=AllocSysObjectTags:2.
        const unsigned nth = ++seen[name];
        if (!isAcquisition(calls[i]))
            continue;
        const std::string fault = "fail=" + name + ":" + std::to_string(nth);
        SCOPED_TRACE(fault + " on " + calls[i]);
        const mt::Result r = mt::run(std::string(c.machine) + " " + fault, c.words);
        ++injected;
        const Expected expected = expectedFor(calls[i]);
        EXPECT_EQ(expected.console, r.console);
        EXPECT_EQ(0, r.rc);
        EXPECT_EQ("", r.error) << "no leak, no misuse";
        // The text is cut at the arrow because the result differs once the call fails; the name
        // and the arguments must still match.
        EXPECT_NE(std::string::npos, r.trace.find(calls[i].substr(0, calls[i].find(" -> ")) + " -> "))
            << "the same call was made";

        // Stays empty for parse and setup failures, which demands that such a run writes nothing.
        std::vector<std::string> events;
        if (expected.stage == Stage::Action)
        {
            /* Every action but the failed one writes what it wrote in the clean run. */
            size_t at = 0;
            // The index runs over all the clean events and also advances past those left out. With
            // counts 1, 0 and 2, a failure in action 2 drops indexes 1 and 2 and keeps index 0.
            for (size_t action = 0; action < actions.events.size(); ++action)
            {
                for (size_t e = 0; e < actions.events[action]; ++e, ++at)
                    if ((int)action != actions.ofCall[i])
                        events.push_back(mt::fieldsOf(cleanEvents[at]));
            }
        }
        std::vector<std::string> actual;
        for (const std::string &line : r.eventLines())
            actual.push_back(mt::fieldsOf(line));
        EXPECT_TRUE(mt::sameSequence(events, actual));
    }
    injectedTotal += injected;
    EXPECT_GE(injected, 4u) << "at least the parse and the library setup";
}

// The empty command line sweeps the parse and the setup alone. The last case has every kind of
// action, so a failure in one is checked against all the others.
INSTANTIATE_TEST_SUITE_P(CommandLines, FaultSweep,
                         ::testing::Values(SweepCase{"", {}}, SweepCase{"", {"X=100", "Y=50"}},
                                           SweepCase{"", {"CLICK"}}, SweepCase{"", {"DOUBLECLICK"}},
                                           SweepCase{"selected=Work:Docs/A selected=Work:B icon=Work:Docs/C",
                                                     {"UNSELECT"}},
                                           SweepCase{"selected=Work:Docs/A icon=Work:C",
                                                     {"X=1", "Y=2", "UNSELECT", "CLICK", "DOUBLECLICK"}}));

class SweepReport : public ::testing::Environment
{
  public:
    void TearDown() override
    {
        // The total stays 0 when a filter leaves out the sweep, and then nothing is printed.
        if (injectedTotal)
            std::cout << "fault sweep: " << injectedTotal << " faults injected" << std::endl;
    }
};

// GoogleTest takes ownership of the environment and deletes it. The variable exists so that the
// registration happens during static initialisation, before the tests start.
const auto *report = ::testing::AddGlobalTestEnvironment(new SweepReport);

} // namespace
