/* SPDX-License-Identifier: MIT */
/* Fuzzing the whole run: the input chooses a machine (icons, up to three injected faults), the command
 * line's words and, after a byte 0x01, the line typed after `?`. Whatever it is, the run returns 0,
 * leaks nothing, misuses nothing, and writes an event only when every acquisition of its action
 * succeeded. */
#include "machine/machine.h"
#include "outputs/whole_outputs.h"
#include "startup/startup.h"

#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

const char *const acquisitions[] = {"AllocSysObjectTags",
                                    "AllocVecTags",
                                    "CreateMsgPort",
                                    "AllocMem",
                                    "CreateIORequest",
                                    "OpenDevice",
                                    "LockPubScreen",
                                    "OpenLibrary",
                                    "GetInterface",
                                    "AllocDosObject",
                                    "ReadArgs",
                                    "WorkbenchControl",
                                    "DoIO",
                                    "ChangeWorkbenchSelection",
                                    "Printf",
                                    "VPrintf",
                                    "puts",
                                    "printf"};
const char *const machines[] = {"",
                                "selected=Work:Docs/A selected=Work:B icon=Work:Docs/C",
                                "pubscreen=none",
                                "input=none",
                                "intuition=38",
                                "workbench=35 screen=64x32 pointer=1,1",
                                "selected=Letter selected=Work:",
                                "intuition.iface=none"};

/* An acquisition that failed; a refused write is not one. */
bool failed(const std::string &line)
{
    if (line.rfind("DoIO(", 0) == 0)
        return false;
    return line.find("[fault injected]") != std::string::npos || line.find("-> NULL") != std::string::npos ||
           (line.rfind("OpenDevice(", 0) == 0 && line.find("-> 0") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    std::string machine = machines[data[0] % (sizeof machines / sizeof machines[0])];
    for (size_t i = 1; i < 4; ++i)
        if (data[i] & 0x80)
            machine += std::string(" fail=") +
                       acquisitions[(data[i] & 0x7F) % (sizeof acquisitions / sizeof acquisitions[0])] + ":" +
                       std::to_string(1 + (data[i] >> 5 & 3));
    hosted::RunOptions options;
    options.machine = machine;
    std::string word, input = "CLICK\n";
    for (size_t i = 4; i < size; ++i)
    {
        if (data[i] == 1)
        {
            input.assign((const char *)data + i + 1, size - i - 1);
            break;
        }
        if (data[i] == 0)
        {
            options.words.push_back(word);
            word.clear();
        }
        else
            word += (char)data[i];
    }
    if (!word.empty())
        options.words.push_back(word);
    std::string console, error, trace, events;
    options.channels.console.text = &console;
    options.channels.error.text = &error;
    options.channels.trace.text = &trace;
    options.channels.events.text = &events;
    options.channels.consoleInput = &input;

    /* Every machine here has both libraries, so the start-up always reaches main. */
    if (hosted::start(hosted::buildStartup, mivora_main, options) != 0)
        abort();
    /* A leak or a misuse is the tool's fault, but for one: when the hand-back of the icon list is
     * itself made to fail, Workbench keeps the list, and the tool does not retry. */
    const bool handBackFailed = trace.find("WorkbenchControl(NULL, WBCTRLA_FreeSelectedIconList, iconlist#1, "
                                           "TAG_END) -> FALSE [fault injected]") != std::string::npos;
    if (!error.empty() && !(handBackFailed && error.rfind("leak: iconlist iconlist#1 ", 0) == 0 &&
                            error.find('\n') == error.size() - 1))
        abort();

    /* Each write: nothing the action acquired before it may have failed. */
    std::vector<std::string> lines;
    size_t start = 0, writes = 0;
    for (size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(trace.substr(start, end - start));
    size_t actionStart = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string &line = lines[i];
        if (line.rfind("CreateMsgPort(", 0) == 0 || line.rfind("AllocSysObjectTags(ASOT_PORT", 0) == 0)
            actionStart = i;
        if (line.rfind("DoIO(", 0) == 0)
        {
            for (size_t j = actionStart; j < i; ++j)
                if (failed(lines[j]))
                    abort();
            if (line.find("[fault injected]") == std::string::npos)
                ++writes;
        }
    }
    size_t eventLines = 0;
    for (char c : events)
        eventLines += c == '\n';
    if (eventLines != writes)
        abort();
    /* And the outputs whole, as every run of the tests must leave them. */
    outputs::RunOutputs run;
    run.trace = &trace;
    run.events = &events;
    run.error = &error;
    if (!outputs::problemWith(run).empty())
        abort();
    return 0;
}
