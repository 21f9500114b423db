/* The machine's lines. The trace: one line per platform call, `Name(arguments) -> result`, a call made
 * within another (a hook Workbench calls) written under it, indented, and the machine's state lines,
 * `# ...`. The journal: one line per event input.device received. Lines on standard error: misuse and
 * leaks. A run attaches the machine's channels and the description's faults here for its length. */
#ifndef MIVORA_HOSTED_TRACE_H
#define MIVORA_HOSTED_TRACE_H

#include "description.h"
#include "entries.h"
#include "format.h"
#include "names.h"
#include "sinks.h"

#include <exec/types.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace hosted
{

void attachTrace(const Channels &channels, const std::vector<FaultSpec> &faults);
void detachTrace();
/* Whether a trace is being kept: what is written only for it need not be made otherwise. */
bool tracing();
/* The start-up's own calls are traced but never failed: faults count from main on. */
void armFaults(bool armed);

void traceState(const std::string &line);
void journal(const std::string &line);
void errorLine(const std::string &line);
/* The line of a call the system makes into the program (a hook), under the call it is made within. */
void traceCallback(const std::string &line);

/* A call the platform would not survive (a foreign block freed, a device not open): one line on
 * standard error and in the trace, and counted. */
void misuse(const std::string &what);
unsigned misuses();

/* Writes the line for the trace or the journal if it failed; true when either did. */
bool reportLostOutputs();

/* One platform call: made by a binding, it decides whether the description fails it, and writes its
 * line when it returns. */
class Call
{
  public:
    Call(Entry entry, std::initializer_list<std::string> arguments);
    ~Call();
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    /* True when the description asks for this call to fail. */
    bool injected() const { return injected_; }
    /* The call as written, for the leak report. */
    const std::string &text() const { return text_; }

    template <typename T> T *returns(T *result)
    {
        finish(nameOf(result));
        return result;
    }
    template <typename T> T returns(T result, const std::string &shown)
    {
        finish(shown);
        return result;
    }
    LONG returns(LONG result)
    {
        finish(decimal(result));
        return result;
    }
    void returns() { finish(""); }

  private:
    void finish(const std::string &result);
    std::string text_;
    bool injected_ = false;
    bool counted_ = false;
    bool finished_ = false;
};

} // namespace hosted

#endif
