/* SPDX-License-Identifier: MIT */
/* Each binding of the build hands its call to the machine with the arguments it was given and gives back
 * what the machine returned: a program of the build's own makes every call the bindings forward, and
 * what each gave it is compared with the result the machine's trace shows for it. */
#include "bindings/forwarded.h"
#include "harness.h"

#include <string.h>

namespace
{

/* The trace's result of a call line, after " -> ". */
std::string resultOf(const std::string &line)
{
    const size_t arrow = line.rfind(" -> ");
    return arrow == std::string::npos ? "" : line.substr(arrow + 4);
}

TEST(Bindings, EachGivesBackWhatTheMachineReturnedForTheArgumentsGiven)
{
    const mt::Result r = mt::runProgram(mivora_forwarding_program, "selected=Work:A");
    ASSERT_EQ(0, r.rc) << r.error;
    size_t count = 0;
    const Forwarded *calls = mivora_forwarded(&count);
    ASSERT_GT(count, 10u);
    const std::vector<std::string> lines = r.mainCalls();
    size_t at = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = calls[i].call;
        while (at < lines.size() && lines[at].compare(0, name.size() + 1, name + "(") != 0)
            ++at;
        ASSERT_LT(at, lines.size()) << "no trace line for call " << i << ", " << name;
        const std::string &line = lines[at++];
        const std::string result = resultOf(line);
        SCOPED_TRACE(line);
        if (!calls[i].isAddress && (result == "TRUE" || result == "FALSE"))
            EXPECT_EQ(result == "TRUE", calls[i].value != 0);
        else if (!calls[i].isAddress)
            EXPECT_EQ(result, std::to_string(calls[i].value));
        else if (name == "PathPart")
            EXPECT_EQ("+" + std::to_string((const char *)calls[i].address - mivora_forwarded_path()), result);
        else if (name == "ReadArgs")
            EXPECT_EQ(calls[i].address == nullptr, result.compare(0, 4, "NULL") == 0);
        else
            EXPECT_EQ(calls[i].address == nullptr, result == "NULL");
    }
    /* The arguments as the machine received them, where a binding could change them. */
    const std::string trace = r.trace;
    for (const char *line : {"OpenDevice(\"nosuch.device\", 0, ioreq#1, 0) -> -1\n",
                             "OpenDevice(\"input.device\", 0, ioreq#1, 0) -> 0\n",
                             "ReadArgs(\"X/N/A\", array, rdargs#1) -> NULL, IoErr 116\n",
                             "PathPart(\"Work:Docs/Letter\") -> +9\n", "LockPubScreen(NULL) -> screen#1\n",
                             "UnlockPubScreen(NULL, screen#1)\n", "Delay(50)\n"})
        EXPECT_NE(std::string::npos, trace.find(line)) << line;
    EXPECT_NE(std::string::npos, trace.find("(\"%ld\\n\", args) -> 6\n")) << "VPrintf";
    EXPECT_EQ("abc\n12345\nline\n42\n", r.console);
}

/* Every call of the table that this build's bindings forward, by its column: (none) is not this build's,
 * and a LOADER method only a program file reaches. */
struct TableEntry
{
    const char *name, *amigaos4, *morphos;
};
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, served, result, amigaos4,       \
             morphos)                                                                                        \
    {#name, #amigaos4, #morphos},
const TableEntry table[] = {
#include "machine/calls.def"
};
#undef CALL

std::vector<std::string> forwardedByThisBuild()
{
    std::vector<std::string> names;
    for (const TableEntry &entry : table)
    {
        const std::string column = mt::interfaces ? entry.amigaos4 : entry.morphos;
        const std::string kind = column.substr(1, column.find_first_of(",)") - 1);
        if (kind != "none" && kind != "LOADER")
            names.push_back(entry.name);
    }
    return names;
}

/* The program makes each of them: a call added to the table is held to the machine by the test above
 * once the program makes it, and this fails until it does. */
TEST(Bindings, TheProgramMakesEveryCallOfTheTableThatTheBuildForwards)
{
    const mt::Result r = mt::runProgram(mivora_forwarding_program, "selected=Work:A");
    ASSERT_EQ(0, r.rc) << r.error;
    const std::vector<std::string> names = forwardedByThisBuild();
    ASSERT_GT(names.size(), 10u);
    const std::vector<std::string> lines = r.mainCalls();
    for (const std::string &name : names)
    {
        bool made = false;
        for (const std::string &line : lines)
            made = made || line.compare(0, name.size() + 1, name + "(") == 0;
        EXPECT_TRUE(made) << name
                          << " is forwarded by this build and never made by tests/bindings/forwarding.cpp";
    }
}

} // namespace
