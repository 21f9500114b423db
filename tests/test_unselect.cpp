/* Clearing the Workbench icon selection (AmigaOS 4), the MorphOS build ignoring it, and the hosted
 * Workbench itself. */
#include "harness.h"

#include "services.h"
#include "workbench_model.h"

using mt::amigaos4;

namespace
{

// The start of the trace line for the list request, without its result, so it serves both the
// successful and the failed request.
const std::string getList =
    "WorkbenchControl(NULL, WBCTRLA_AllowLoneIcons, TRUE, WBCTRLA_GetSelectedIconList, ptr, "
    "WBCTRLA_AllowLoneIcons, TRUE, TAG_END)";

/* The Workbench calls of a run, hooks left out: "list", "drawer NAME", "root", "free". */
std::vector<std::string> workbenchCalls(const mt::Result &r)
{
    std::vector<std::string> calls;
    for (const std::string &line : r.mainCalls())
    {
        if (line.rfind(getList, 0) == 0)
            calls.push_back(line.find("-> TRUE") != std::string::npos ? "list" : "list failed");
        else if (line.rfind("WorkbenchControl(NULL, WBCTRLA_FreeSelectedIconList, ", 0) == 0)
            calls.push_back(line.find(", NULL, TAG_END") != std::string::npos ? "free none" : "free");
        else if (line.rfind("ChangeWorkbenchSelection(NULL, ", 0) == 0)
            calls.push_back("root");
        else if (line.rfind("ChangeWorkbenchSelection(\"", 0) == 0)
            calls.push_back("drawer " + line.substr(26, line.find('"', 26) - 26));
        else if (line.rfind("WorkbenchControl(", 0) == 0 || line.rfind("ChangeWorkbenchSelection(", 0) == 0)
            calls.push_back("other: " + line);
    }
    return calls;
}

// Reads the icons that remain selected from the machine's state lines, in the order the machine
// lists them. The prefix "selected " is 9 characters long.
std::vector<std::string> stillSelected(const mt::Result &r)
{
    std::vector<std::string> selected;
    for (const std::string &state : r.stateLines())
        if (state.rfind("selected ", 0) == 0)
            selected.push_back(state.substr(9));
    return selected;
}

// A set of icons, the Workbench calls expected on AmigaOS 4 and the paths still selected
// afterwards. The MorphOS build uses only the machine text, because there the selection must not
// change.
struct UnselectCase
{
    const char *name;
    std::string machine;
    std::vector<std::string> calls;
    std::vector<std::string> selectedAfter;
    // Lets the list request succeed without giving a list, a case that no description word sets
    // up.
    bool listAsNone;
};

void PrintTo(const UnselectCase &c, std::ostream *os)
{
    *os << c.name;
}

class Unselect : public ::testing::TestWithParam<UnselectCase>
{
};

// AmigaOS 4 must ask for the list, go over the drawer of each selected icon, then the root window,
// and hand the list back.
TEST_P(Unselect, GoesOverEachDrawerPerSelectedIconThenTheRoot)
{
    const UnselectCase &c = GetParam();
    const bool none = c.listAsNone;
    const mt::Result r =
        mt::run(c.machine, {"UNSELECT"}, [none](hosted::Machine &m) { m.workbench->listAsNone = none; });
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error) << "the list is handed back, nothing leaks";
    EXPECT_EQ(0, r.rc);
    if (!amigaos4)
    {
        EXPECT_TRUE(workbenchCalls(r).empty()) << "the MorphOS build has no icon selection clearing";
        std::vector<std::string> before;
        // Parses the same description again to learn what was selected at the start, which must
        // equal what is selected at the end.
        hosted::Description d;
        std::string error;
        ASSERT_TRUE(hosted::parseDescription(c.machine, d, error));
        for (const hosted::IconSpec &icon : d.icons)
            if (icon.selected)
                before.push_back(icon.path);
        EXPECT_EQ(before, stillSelected(r));
        return;
    }
    EXPECT_TRUE(mt::sameSequence(c.calls, workbenchCalls(r)));
    EXPECT_EQ(c.selectedAfter, stillSelected(r));
}

// Here the drawer itself is too long for the program's buffer, so no call can name it. In longName
// only the icon's own name is too long and the drawer in front of it, Work:Docs, is still found.
const std::string longDrawer = "Work:" + std::string(1100, 'd');
const std::string longName = "Work:Docs/" + std::string(1100, 'n');

// A drawer is gone over once per selected icon in it, so three icons in Work:Docs give three equal
// calls, in list order and not grouped. The root is always done, even with no icon selected, and
// it clears volume icons and names without a directory. An icon in a drawer too long for the
// buffer is passed over and stays selected, while the others are still cleared. If the list
// request fails, nothing else is called: no root and no free.
INSTANTIATE_TEST_SUITE_P(
    Selections, Unselect,
    ::testing::Values(
        UnselectCase{"NoIcons", "", {"list", "root", "free"}, {}, false},
        UnselectCase{"NothingSelected", "icon=Work:Docs/A icon=Work:", {"list", "root", "free"}, {}, false},
        UnselectCase{
            "NoListAtAll", "selected=Work:Docs/A", {"list", "root", "free none"}, {"Work:Docs/A"}, true},
        UnselectCase{"ThreeInOneDrawer",
                     "selected=Work:Docs/A selected=Work:Docs/B icon=Work:Docs/C selected=Work:Docs/D",
                     {"list", "drawer Work:Docs", "drawer Work:Docs", "drawer Work:Docs", "root", "free"},
                     {},
                     false},
        UnselectCase{"TwoDrawersInListOrder",
                     "selected=Work:B/x selected=Work:A/y selected=Work:B/z icon=Work:A/w",
                     {"list", "drawer Work:B", "drawer Work:A", "drawer Work:B", "root", "free"},
                     {},
                     false},
        UnselectCase{"VolumeAndDrawer",
                     "selected=Work:Docs/A selected=Work:Docs/B icon=Work:Docs/C selected=Work:",
                     {"list", "drawer Work:Docs", "drawer Work:Docs", "drawer Work:", "root", "free"},
                     {},
                     false},
        UnselectCase{"IconInADrawerOfTheVolume",
                     "selected=Work:Letter icon=Work:Other",
                     {"list", "drawer Work:", "root", "free"},
                     {},
                     false},
        UnselectCase{
            "NameWithoutDirectoryPart", "selected=Letter", {"list", "drawer ", "root", "free"}, {}, false},
        UnselectCase{"NameLongerThanTheBuffer",
                     "selected=" + longName + " icon=Work:Docs/short",
                     {"list", "drawer Work:Docs", "root", "free"},
                     {},
                     false},
        UnselectCase{"DrawerLongerThanTheBuffer",
                     "selected=" + longDrawer + "/x selected=Work:Docs/y",
                     {"list", "drawer Work:Docs", "root", "free"},
                     {longDrawer + "/x"},
                     false},
        UnselectCase{"QuotedPathWithBlanks",
                     "selected=\"Work:My Docs/A b\"",
                     {"list", "drawer Work:My Docs", "root", "free"},
                     {},
                     false},
        UnselectCase{"ListRequestFails",
                     "fail=WorkbenchControl selected=Work:Docs/A selected=Work:",
                     {"list failed"},
                     {"Work:Docs/A", "Work:"},
                     false}),
    [](const ::testing::TestParamInfo<UnselectCase> &info) { return info.param.name; });

// The hook is called for each icon in an open window, selected or not: A and B through Work:Docs,
// then the volume icon through the root window.
TEST(Unselect, TheHookAnswersZeroForEveryIcon)
{
    const mt::Result r = mt::run("selected=Work:Docs/A icon=Work:Docs/B selected=Work:", {"UNSELECT"});
    if (!amigaos4)
    {
        EXPECT_EQ(std::string::npos, r.trace.find("h_Entry"));
        return;
    }
    std::vector<std::string> hooks;
    // Hook lines are indented by two blanks under the call that runs them; substr(2) takes the
    // indent off.
    for (const std::string &line : mt::lines(r.trace))
        if (line.rfind("  h_Entry(", 0) == 0)
            hooks.push_back(line.substr(2));
    EXPECT_TRUE(mt::sameSequence({"h_Entry(ptr, NULL, \"Work:Docs/A\" selected) -> 0 (unselect)",
                                  "h_Entry(ptr, NULL, \"Work:Docs/B\" not selected) -> 0 (unselect)",
                                  "h_Entry(ptr, NULL, \"Work:\" selected) -> 0 (unselect)"},
                                 hooks));
    EXPECT_NE(std::string::npos, r.trace.find(getList + " -> TRUE\n"));
    EXPECT_NE(std::string::npos, r.trace.find("ChangeWorkbenchSelection(\"Work:Docs\", ptr, "
                                              "WBSELA_GetFullName, TRUE, TAG_END) -> TRUE"));
    // No icon lies directly in Work:, so that drawer has no window. The failure does not stop the
    // run, and the root window still clears the volume icon.
    EXPECT_NE(
        std::string::npos,
        r.trace.find("ChangeWorkbenchSelection(\"Work:\", ptr, WBSELA_GetFullName, TRUE, TAG_END) -> FALSE"))
        << "a drawer window that is not open calls no hook and fails";
}

// The words are given in the reverse order on purpose, to show that the program's own order
// decides.
TEST(Unselect, RunsAfterTheMoveAndBeforeTheClick)
{
    const mt::Result r = mt::run("selected=Work:Docs/A", {"CLICK", "UNSELECT", "Y=5", "X=5"});
    std::vector<std::string> order;
    std::string previous;
    for (const std::string &line : r.mainCalls())
    {
        /* The move's write comes right after its screen lock; a click's does not. */
        std::string what;
        if (line.rfind("LockPubScreen(", 0) == 0)
            what = "move";
        else if (line.rfind("WorkbenchControl(", 0) == 0)
            what = "unselect";
        else if (line.rfind("DoIO(", 0) == 0 && previous.rfind("LockPubScreen(", 0) != 0)
            what = "click";
        // Calls of one action in a row count once: the press and the release of the click make a
        // single "click".
        if (!what.empty() && (order.empty() || order.back() != what))
            order.push_back(what);
        // Set for every call, also those of no interest here, or a lock further back would count
        // as the call just before.
        previous = line;
    }
    if (amigaos4)
    {
        EXPECT_TRUE(mt::sameSequence({"move", "unselect", "click"}, order));
    }
    else
    {
        EXPECT_TRUE(mt::sameSequence({"move", "click"}, order));
    }
    EXPECT_EQ(3u, r.eventLines().size());
    EXPECT_EQ(amigaos4 ? std::vector<std::string>{} : std::vector<std::string>{"Work:Docs/A"},
              stillSelected(r));
}

/* The hosted Workbench's answers, with a hook of the test's own. */
std::vector<ULONG> answers;
// The hook is a plain function without a pointer to the fixture, so its script and its record are
// kept outside the class.
std::vector<std::string> asked;
// Records the name it was asked about and takes the next answer from the script. Once the script
// is used up it answers 2, which leaves the icon as it is and lets the calls go on.
ULONG scriptedHook(struct Hook *, APTR object, APTR message)
{
    const auto *ism = (const struct IconSelectMsg *)message;
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(sizeof(struct IconSelectMsg), ism->ism_Length);
    asked.push_back(ism->ism_Name);
    const ULONG answer = answers.empty() ? 2 : answers.front();
    if (!answers.empty())
        answers.erase(answers.begin());
    return answer;
}

// Drives the hosted Workbench directly, without the program. A test boots a machine, sets the
// answers it needs and calls change; TearDown shuts the machine down and expects an empty error
// text.
class Workbench : public ::testing::Test
{
  protected:
    void boot(const char *machine)
    {
        hosted::Description d;
        std::string problem;
        ASSERT_TRUE(hosted::parseDescription(machine, d, problem)) << problem;
        hosted::Channels channels;
        // The machine writes into the fixture's strings, which outlive it because TearDown shuts
        // it down before they are destroyed.
        channels.trace.text = &trace;
        channels.error.text = &error;
        ASSERT_TRUE(hosted::boot(d, channels, problem)) << problem;
        hook.h_Entry = (HOOKFUNC)(void (*)(void))scriptedHook;
        asked.clear();
    }
    // Also runs after a test that has called shutdown itself, so a second shutdown must add
    // nothing to the error text.
    void TearDown() override
    {
        hosted::shutdown();
        EXPECT_EQ("", error);
    }
    // A null drawer means the root window. With fullPath the hook sees names such as Work:D/a,
    // without it only a.
    BOOL change(const char *drawer, bool fullPath)
    {
        const struct TagItem tags[] = {{WBSELA_GetFullName, fullPath}, {TAG_END, 0}};
        hosted::Call call(hosted::Entry::ChangeWorkbenchSelection, {});
        return hosted::changeWorkbenchSelection(drawer, &hook, tags, call);
    }
    struct Hook hook = {};
    std::string trace, error;
};

TEST_F(Workbench, AppliesThePlatformsAnswers)
{
    boot("selected=Work:D/a icon=Work:D/b selected=Work:D/c icon=Work:D/d");
    // a is told to be selected, b to be unselected, c to stay as it is and d ends the calls, so a
    // and c remain selected.
    answers = {1, 0, 2, 3};
    EXPECT_TRUE(change("Work:D", false));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), asked);
    // The machine writes the final selection to the trace when it shuts down, so this must come
    // before the searches.
    hosted::shutdown();
    EXPECT_NE(std::string::npos, trace.find("# selected Work:D/a\n# selected Work:D/c\n"));
    EXPECT_EQ(std::string::npos, trace.find("# selected Work:D/b"));
}

TEST_F(Workbench, StopsCallingAfterAnswerThree)
{
    boot("icon=Work:D/a icon=Work:D/b icon=Work:D/c");
    // The second answer, 3, ends the calls, so c is never asked about and the 1 stays unused.
    answers = {2, 3, 1};
    EXPECT_TRUE(change("work:d", true)) << "names match without regard to case";
    EXPECT_EQ((std::vector<std::string>{"Work:D/a", "Work:D/b"}), asked);
}

TEST_F(Workbench, WindowsThatAreNotOpenFail)
{
    boot("icon=Work:D/a icon=Letter");
    EXPECT_FALSE(change("Work:E", true));
    // Read right after the failed call, before another call can replace the error code.
    EXPECT_EQ(ERROR_OBJECT_NOT_FOUND, hosted::ioErr());
    EXPECT_FALSE(change("", true)) << "an empty name is the current directory, which has no window here";
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(change(nullptr, true));
    EXPECT_EQ((std::vector<std::string>{"Letter"}), asked)
        << "the root window holds the icon with no directory";
}

TEST_F(Workbench, TheSelectedIconListIsWorkbenchsUntilHandedBack)
{
    boot("selected=Work:D/a icon=Work:D/b selected=Sys:");
    /* The variable Workbench stores into is named by a 32-bit tag value: it lies in machine memory. */
    auto **variable = (struct List **)hosted::allocateMemory(sizeof(struct List *), true);
    // Tag values are 32 bits wide, so the address goes in as a machine word and not as a host
    // pointer.
    const struct TagItem get[] = {{WBCTRLA_GetSelectedIconList, (ULONG)hosted::addressWord(variable)},
                                  {TAG_END, 0}};
    hosted::Call call(hosted::Entry::WorkbenchControl, {});
    ASSERT_TRUE(hosted::workbenchControl(nullptr, get, call));
    struct List *list = *variable;
    ASSERT_NE(nullptr, list);
    std::vector<std::string> names;
    // The last node of an Exec list is a marker whose ln_Succ is null. Testing ln_Succ leaves that
    // marker out and also handles an empty list.
    for (struct Node *node = list->lh_Head; node->ln_Succ; node = node->ln_Succ)
        names.push_back(node->ln_Name);
    EXPECT_EQ((std::vector<std::string>{"Work:D/a", "Sys:"}), names);
    // The list is not used after this point, since shutdown ends the machine it belongs to. The
    // count is 1, so the variable's own memory is not reported as a leak.
    EXPECT_EQ(1u, hosted::shutdown()) << "a list not handed back is a leak";
    EXPECT_NE(std::string::npos, error.find("leak: iconlist iconlist#1"));
    // The leak was wanted here, and TearDown would otherwise fail on it.
    error.clear();
}

} // namespace
