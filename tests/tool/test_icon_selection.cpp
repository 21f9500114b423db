/* SPDX-License-Identifier: MIT */
/* Clearing the Workbench icon selection (AmigaOS 4), and the MorphOS build ignoring it. */
#include "harness.h"

#include "machine/format.h"

#include "machine/description.h"
#include "machine/test_seams.h"

using mt::iconSelection;

namespace
{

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

std::vector<std::string> stillSelected(const mt::Result &r)
{
    std::vector<std::string> selected;
    for (const std::string &state : r.stateLines())
        if (state.rfind("selected ", 0) == 0)
            selected.push_back(state.substr(9));
    return selected;
}

struct UnselectCase
{
    const char *name;
    std::string machine;
    std::vector<std::string> calls;
    std::vector<std::string> selectedAfter;
    bool listAsNone;
};

void PrintTo(const UnselectCase &c, std::ostream *os)
{
    *os << c.name;
}

class Unselect : public ::testing::TestWithParam<UnselectCase>
{
};

/* Workbench handing out no list at all, instead of an empty one. */
hosted::TestSeams noListAtAll(bool none)
{
    hosted::TestSeams seams;
    seams.noSelectedIconList = none;
    return seams;
}

TEST_P(Unselect, GoesOverEachDrawerPerSelectedIconThenTheRoot)
{
    const UnselectCase &c = GetParam();
    const bool none = c.listAsNone;
    const mt::Result r = mt::run(c.machine, {"UNSELECT"}, noListAtAll(none));
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error) << "the list is handed back, nothing leaks";
    EXPECT_EQ(0, r.rc);
    if (!iconSelection)
    {
        EXPECT_TRUE(workbenchCalls(r).empty()) << "the MorphOS build has no icon selection clearing";
        std::vector<std::string> before;
        hosted::Description d;
        std::string error;
        ASSERT_TRUE(hosted::parseDescription(c.machine, d, error));
        for (size_t i = 0; i < d.icons.size(); ++i)
            if (d.icons.selected(i))
                before.push_back(d.icons.path(i));
        EXPECT_EQ(before, stillSelected(r));
        return;
    }
    EXPECT_TRUE(mt::sameSequence(c.calls, workbenchCalls(r)));
    EXPECT_EQ(c.selectedAfter, stillSelected(r));
}

const std::string longDrawer = "Work:" + std::string(1100, 'd');
const std::string longName = "Work:Docs/" + std::string(1100, 'n');
/* A name as the trace shows it, quoted and cut at its limit (the quotes left off). */
std::string shownInTheTrace(const std::string &name)
{
    const std::string quoted = hosted::quoted(name.c_str());
    return quoted.substr(1, quoted.size() - 2);
}

/* The tool's buffer holds 1023 characters and the NUL: names and drawers at its edge. */
const std::string drawerThatFits = "Work:" + std::string(1018, 'd'), drawerOneTooLong = drawerThatFits + "d";
const std::string nameThatFits = "Work:Docs/" + std::string(1013, 'n'), nameOneTooLong = nameThatFits + "n";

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
        UnselectCase{"NameAsLongAsTheBufferTakes",
                     "selected=" + nameThatFits,
                     {"list", "drawer Work:Docs", "root", "free"},
                     {},
                     false},
        UnselectCase{"NameOneLongerThanTheBufferTakes",
                     "selected=" + nameOneTooLong,
                     {"list", "drawer Work:Docs", "root", "free"},
                     {},
                     false},
        UnselectCase{"DrawerAsLongAsTheBufferTakes",
                     "selected=" + drawerThatFits + "/x",
                     {"list", "drawer " + shownInTheTrace(drawerThatFits), "root", "free"},
                     {},
                     false},
        UnselectCase{"DrawerOneLongerThanTheBufferTakes",
                     "selected=" + drawerOneTooLong + "/x",
                     {"list", "root", "free"},
                     {drawerOneTooLong + "/x"},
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

TEST(Unselect, TheHookAnswersZeroForEveryIcon)
{
    const mt::Result r = mt::run("selected=Work:Docs/A icon=Work:Docs/B selected=Work:", {"UNSELECT"});
    if (!iconSelection)
    {
        EXPECT_EQ(std::string::npos, r.trace.find("h_Entry"));
        return;
    }
    std::vector<std::string> hooks;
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
    EXPECT_NE(
        std::string::npos,
        r.trace.find("ChangeWorkbenchSelection(\"Work:\", ptr, WBSELA_GetFullName, TRUE, TAG_END) -> FALSE"))
        << "a drawer window that is not open calls no hook and fails";
}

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
        if (!what.empty() && (order.empty() || order.back() != what))
            order.push_back(what);
        previous = line;
    }
    if (iconSelection)
    {
        EXPECT_TRUE(mt::sameSequence({"move", "unselect", "click"}, order));
    }
    else
    {
        EXPECT_TRUE(mt::sameSequence({"move", "click"}, order));
    }
    EXPECT_EQ(3u, r.eventLines().size());
    EXPECT_EQ(iconSelection ? std::vector<std::string>{} : std::vector<std::string>{"Work:Docs/A"},
              stillSelected(r));
}

} // namespace
