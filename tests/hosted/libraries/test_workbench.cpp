/* SPDX-License-Identifier: MIT */
/* The hosted Workbench's answers, with a hook of the test's own: each answer applied, windows that are
 * not open, and the selected-icon list Workbench owns until it is handed back. */
#include "harness.h"

#include "libraries/dos.h"
#include "machine/memory.h"
#include "libraries/workbench.h"

namespace
{

/* The hosted Workbench's answers, with a hook of the test's own. */
std::vector<ULONG> answers;
std::vector<std::string> asked;
/* What each message said of its icon besides its name: its type and its place in the window. */
struct Shown
{
    LONG type;
    WORD left, top;
    bool operator==(const Shown &other) const
    {
        return type == other.type && left == other.left && top == other.top;
    }
};
std::vector<Shown> shown;
ULONG scriptedHook(struct Hook *, APTR object, APTR message)
{
    const auto *ism = (const struct IconSelectMsg *)message;
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(sizeof(struct IconSelectMsg), ism->ism_Length);
    /* Workbench's own, in machine memory: a hook that writes past it cannot reach the frames of the
     * calls it is made within. */
    EXPECT_TRUE(hosted::readable(ism, sizeof *ism)) << "the message is not in a block of machine memory";
    /* Nor over the window's record it names (the platform's are larger than the 64 bytes held here). */
    const char *window = (const char *)ism->ism_DrawerWindow, *own = (const char *)ism;
    EXPECT_TRUE(window + 64 <= own || own + sizeof *ism <= window)
        << "the message lies over its window's record";
    asked.push_back(ism->ism_Name);
    shown.push_back({ism->ism_Type, ism->ism_Left, ism->ism_Top});
    const ULONG answer = answers.empty() ? 2 : answers.front();
    if (!answers.empty())
        answers.erase(answers.begin());
    return answer;
}

class Workbench : public ::testing::Test
{
  protected:
    void boot(const char *machine)
    {
        hosted::Description d;
        std::string problem;
        ASSERT_TRUE(hosted::parseDescription(machine, d, problem)) << problem;
        channels = hosted::Channels();
        channels.trace.text = &trace;
        channels.error.text = &error;
        ASSERT_TRUE(hosted::boot(d, channels, problem)) << problem;
        hook.h_Entry = (HOOKFUNC)(void (*)(void))scriptedHook;
        asked.clear();
        shown.clear();
    }
    void TearDown() override
    {
        hosted::shutdown();
        EXPECT_EQ("", error);
    }
    BOOL change(const char *drawer, bool fullPath)
    {
        const struct TagItem tags[] = {{WBSELA_GetFullName, fullPath}, {TAG_END, 0}};
        hosted::Call call(hosted::Entry::ChangeWorkbenchSelection, {});
        return hosted::changeWorkbenchSelection(drawer, &hook, tags, call);
    }
    struct Hook hook = {};
    std::string trace, error;
    hosted::Channels channels; /* the machine writes to these until it shuts down */
};

TEST_F(Workbench, AppliesThePlatformsAnswers)
{
    /* Each answer would change the icon it is given, so that one ignored shows: select a clear icon,
     * unselect a selected one, leave a selected one, stop at a clear one (the last, selected, is not
     * asked). */
    boot("icon=Work:D/a selected=Work:D/b selected=Work:D/c icon=Work:D/d selected=Work:D/e");
    answers = {1, 0, 2, 3};
    EXPECT_TRUE(change("Work:D", false));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), asked);
    EXPECT_EQ((std::vector<std::string>{"Work:D/a", "Work:D/c", "Work:D/e"}), hosted::selectedIcons());
    hosted::shutdown();
    EXPECT_NE(std::string::npos,
              trace.find("# selected Work:D/a\n# selected Work:D/c\n# selected Work:D/e\n"));
}

TEST_F(Workbench, StopsCallingAfterAnswerThree)
{
    boot("icon=Work:D/a icon=Work:D/b icon=Work:D/c");
    answers = {2, 3, 1};
    EXPECT_TRUE(change("work:d", true)) << "names match without regard to case";
    EXPECT_EQ((std::vector<std::string>{"Work:D/a", "Work:D/b"}), asked);
}

TEST_F(Workbench, ADrawerIsFoundByItsWholeName)
{
    /* Drawers whose names begin with one another's: each found by its own name, none by a longer one. */
    std::string machine;
    for (int length = 1; length <= 24; ++length)
        machine += "icon=Work:" + std::string(length, 'D') + "/i" + std::to_string(length) + " ";
    boot(machine.c_str());
    for (int length = 1; length <= 24; ++length)
    {
        asked.clear();
        const std::string drawer = "Work:" + std::string(length, 'D');
        EXPECT_TRUE(change(drawer.c_str(), false)) << drawer;
        EXPECT_EQ((std::vector<std::string>{"i" + std::to_string(length)}), asked) << drawer;
    }
    asked.clear();
    EXPECT_FALSE(change("Work:DDDDDDDDDDDDDDDDDDDDDDDDD", false)) << "one D more than any";
    EXPECT_FALSE(change("Work:", false)) << "shorter than any";
}

TEST_F(Workbench, ManyDrawersOfOneLengthAreEachFoundByTheirOwnName)
{
    /* 300 names of the same length, which share the table's slots: each drawer found by its own name,
     * whatever else lies on its way; in any case, the letters at the alphabet's ends too. */
    std::string machine;
    for (int i = 0; i < 300; ++i)
        machine += "icon=Work:A" + std::to_string(1000 + i) + "Z/i" + std::to_string(i) + " ";
    boot(machine.c_str());
    for (int i = 0; i < 300; ++i)
    {
        asked.clear();
        const std::string drawer = "work:a" + std::to_string(1000 + i) + "z";
        EXPECT_TRUE(change(drawer.c_str(), false)) << drawer;
        EXPECT_EQ((std::vector<std::string>{"i" + std::to_string(i)}), asked) << drawer;
    }
    EXPECT_FALSE(change("Work:A1300Z", false)) << "a name of the same length that is none of them";
    EXPECT_FALSE(change("Work:@1000Z", false)) << "the character before A is not a";
    EXPECT_FALSE(change("Work:A1000[", false)) << "the character after Z is not z";
}

TEST_F(Workbench, WindowsThatAreNotOpenFail)
{
    boot("icon=Work:D/a icon=Letter");
    EXPECT_FALSE(change("Work:E", true));
    EXPECT_EQ(ERROR_OBJECT_NOT_FOUND, hosted::ioErr());
    EXPECT_FALSE(change("", true)) << "an empty name is the current directory, which has no window here";
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(change(nullptr, true));
    EXPECT_EQ((std::vector<std::string>{"Letter"}), asked)
        << "the root window holds the icon with no directory";
}

TEST_F(Workbench, AnIconsOwnNameTypeAndPlace)
{
    /* In the root window: a name without a directory part is its own name; a volume's is its whole name,
     * and it is a disk. */
    boot("icon=Letter icon=Work: selected=RAM: icon=Work:Letter");
    EXPECT_TRUE(change(nullptr, false));
    EXPECT_EQ((std::vector<std::string>{"Letter", "Work:", "RAM:"}), asked);
    EXPECT_EQ(WBPROJECT, shown[0].type);
    EXPECT_EQ(WBDISK, shown[1].type);
    EXPECT_EQ(WBDISK, shown[2].type);
    asked.clear();
    EXPECT_TRUE(change("Work:", false));
    EXPECT_EQ((std::vector<std::string>{"Letter"}), asked) << "the name after the volume's colon";
}

TEST_F(Workbench, IconsLieInRowsOfEight)
{
    std::string machine;
    for (int i = 0; i < 10; ++i)
        machine += "icon=Work:D/i" + std::to_string(i) + " ";
    boot(machine.c_str());
    EXPECT_TRUE(change("Work:D", false));
    ASSERT_EQ(10u, shown.size());
    EXPECT_EQ((Shown{WBPROJECT, 16, 16}), shown[0]);
    EXPECT_EQ((Shown{WBPROJECT, 576, 16}), shown[7]);
    EXPECT_EQ((Shown{WBPROJECT, 16, 80}), shown[8]);
    EXPECT_EQ((Shown{WBPROJECT, 96, 80}), shown[9]);
}

TEST_F(Workbench, EveryTagOfTheListIsRead)
{
    /* The full-name tag after one the call ignores: still read. */
    boot("icon=Work:D/a");
    const struct TagItem tags[] = {{TAG_IGNORE, 0}, {WBSELA_GetFullName, TRUE}, {TAG_END, 0}};
    hosted::Call call(hosted::Entry::ChangeWorkbenchSelection, {});
    EXPECT_TRUE(hosted::changeWorkbenchSelection("Work:D", &hook, tags, call));
    EXPECT_EQ((std::vector<std::string>{"Work:D/a"}), asked);
}

TEST_F(Workbench, WorkbenchControlOfAWindowByItsName)
{
    boot("selected=Work:D/a");
    const struct TagItem none[] = {{TAG_END, 0}};
    hosted::Call call(hosted::Entry::WorkbenchControl, {});
    EXPECT_TRUE(hosted::workbenchControl((CONST_STRPTR) "Work:D", none, call)) << "an open drawer window";
    EXPECT_FALSE(hosted::workbenchControl((CONST_STRPTR) "Work:E", none, call)) << "no such window";
    EXPECT_EQ(ERROR_OBJECT_NOT_FOUND, hosted::ioErr());
}

TEST_F(Workbench, TheSelectedIconListIsWorkbenchsUntilHandedBack)
{
    boot("selected=Work:D/a icon=Work:D/b selected=Sys:");
    /* The variable Workbench stores into is named by a 32-bit tag value: it lies in machine memory. */
    auto **variable = (struct List **)hosted::allocateMemory(sizeof(struct List *), true);
    const struct TagItem get[] = {{WBCTRLA_GetSelectedIconList, (ULONG)hosted::addressWord(variable)},
                                  {TAG_END, 0}};
    hosted::Call call(hosted::Entry::WorkbenchControl, {});
    ASSERT_TRUE(hosted::workbenchControl(nullptr, get, call));
    struct List *list = *variable;
    ASSERT_NE(nullptr, list);
    std::vector<std::string> names;
    for (struct Node *node = list->lh_Head; node->ln_Succ; node = node->ln_Succ)
        names.push_back(node->ln_Name);
    EXPECT_EQ((std::vector<std::string>{"Work:D/a", "Sys:"}), names);
    EXPECT_EQ(1u, hosted::shutdown()) << "a list not handed back is a leak";
    EXPECT_NE(std::string::npos, error.find("leak: iconlist iconlist#1"));
    error.clear();
}

} // namespace
