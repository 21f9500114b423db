/* SPDX-License-Identifier: MIT */
/* Library setup and release: each library and interface asked for, a line for each that is missing, and
 * no action after a setup that failed. */
#include "harness.h"

using mt::interfaces;
using mt::startupOpensLibraries;

namespace
{

const std::string wbLine = "Unable to open 'workbench.library' \n";
const std::string intuitionLine = "Unable to open 'intuition.library' V39\n";
const std::string wbIfaceLine = "Unable to acquire IWorkbench Interface\n";
const std::string intuitionIfaceLine = "Unable to acquire IIntuition Interface\n";

struct SetupCase
{
    const char *machine;
    std::string interfacesConsole; /* the tool's lines where calls go through interfaces */
    std::string basesConsole;
};

void PrintTo(const SetupCase &c, std::ostream *os)
{
    *os << "\"" << c.machine << "\"";
}

class LibrarySetup : public ::testing::TestWithParam<SetupCase>
{
};

TEST_P(LibrarySetup, PrintsItsLinesInOrderAndRunsNoActionWhenItFails)
{
    const SetupCase &c = GetParam();
    const mt::Result r = mt::run(c.machine, {"X=10", "Y=10", "CLICK"});
    const std::string &expected = interfaces ? c.interfacesConsole : c.basesConsole;
    EXPECT_EQ(expected, r.console);
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("", mt::besidesLeaks(r.error, {"library", "interface"}))
        << "no library or interface leaks, no misuse";
    if (expected.empty())
    {
        EXPECT_EQ(3u, r.eventLines().size()) << "the move and the click ran";
    }
    else
    {
        EXPECT_TRUE(r.events.empty()) << "no action runs after a failed setup";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LibrarySetup,
    ::testing::Values(
        SetupCase{"", "", ""}, SetupCase{"intuition=39 workbench=39", "", ""},
        SetupCase{"workbench=38", wbLine + wbIfaceLine, ""},
        SetupCase{"intuition=38", intuitionLine + intuitionIfaceLine, ""},
        SetupCase{"intuition=38 workbench=38", wbLine + intuitionLine + wbIfaceLine + intuitionIfaceLine, ""},
        SetupCase{"intuition=36 workbench=36", wbLine + intuitionLine + wbIfaceLine + intuitionIfaceLine, ""},
        SetupCase{"workbench=35", wbLine + wbIfaceLine, wbLine},
        SetupCase{"intuition=35", intuitionLine + intuitionIfaceLine, intuitionLine},
        SetupCase{"intuition=35 workbench=35", wbLine + intuitionLine + wbIfaceLine + intuitionIfaceLine,
                  wbLine + intuitionLine},
        SetupCase{"workbench.iface=none", wbIfaceLine, ""},
        SetupCase{"intuition.iface=none", intuitionIfaceLine, ""},
        SetupCase{"intuition.iface=none workbench.iface=none", wbIfaceLine + intuitionIfaceLine, ""},
        SetupCase{"fail=OpenLibrary:1", intuitionLine + intuitionIfaceLine, intuitionLine},
        SetupCase{"fail=OpenLibrary:2", wbLine + wbIfaceLine, wbLine},
        SetupCase{"fail=GetInterface:1", wbIfaceLine, ""},
        SetupCase{"fail=GetInterface:2", intuitionIfaceLine, ""}));

TEST(LibrarySetup, OpensBothBeforeTestingAndReleasesInReverse)
{
    const mt::Result r = mt::run("", {});
    std::vector<std::string> expected = {
        "AllocDosObject(DOS_RDARGS, NULL) -> rdargs#1",
        "ReadArgs(\"X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S\", array, rdargs#1) -> rdargs#1",
        "FreeArgs(rdargs#1)", "FreeDosObject(DOS_RDARGS, rdargs#1)"};
    if (interfaces)
        expected.insert(expected.end(),
                        {"OpenLibrary(\"intuition.library\", 39) -> lib#3",
                         "OpenLibrary(\"workbench.library\", 39) -> lib#4",
                         "GetInterface(lib#4, \"main\", 1, NULL) -> iface#4",
                         "GetInterface(lib#3, \"main\", 1, NULL) -> iface#3", "DropInterface(iface#3)",
                         "DropInterface(iface#4)", "CloseLibrary(lib#4)", "CloseLibrary(lib#3)"});
    else
        expected.insert(expected.end(), {"OpenLibrary(\"intuition.library\", 36) -> lib#3",
                                         "OpenLibrary(\"workbench.library\", 36) -> lib#4",
                                         "CloseLibrary(lib#4)", "CloseLibrary(lib#3)"});
    EXPECT_TRUE(mt::sameSequence(expected, r.mainCalls()));
    EXPECT_EQ("", r.console);
    EXPECT_EQ("", r.error);
}

TEST(LibrarySetup, PartialSetupIsReleasedWithoutAnAction)
{
    const mt::Result r = mt::run("workbench=none", {"CLICK"});
    EXPECT_EQ(startupOpensLibraries ? 20 : 0, r.rc);
    if (startupOpensLibraries)
    {
        /* The AmigaOS 4 start-up itself needs workbench.library. */
        EXPECT_EQ("Mivora: the start-up cannot open workbench.library\n", r.error);
        EXPECT_EQ(std::string::npos, r.trace.find("# main"));
        return;
    }
    EXPECT_EQ(wbLine, r.console);
    EXPECT_EQ("", r.error) << "intuition.library is closed again";
    const std::vector<std::string> calls = r.mainCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("CloseLibrary(lib#3)", calls.back());
}

} // namespace
