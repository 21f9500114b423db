/* SPDX-License-Identifier: MIT */
/* The call trace: one line per platform call, `Name(arguments) -> result` (written by the calls, call.h),
 * a call made within another (a hook Workbench calls) written under it, indented, and the machine's
 * state lines, `# ...`. A run attaches the machine's trace output here for its length. */
#ifndef MIVORA_HOSTED_TRACE_H
#define MIVORA_HOSTED_TRACE_H

#include "sinks.h"

#include <stdint.h>
#include <string>

namespace hosted
{

void attachTrace(const Sink &trace);
void detachTrace();
/* Whether a machine's outputs are attached: its calls are counted and traced from then on. */
bool traceAttached();
/* Whether a trace is being kept: what is written only for it need not be made otherwise. */
bool tracing();

void traceState(const std::string &line);
/* A state line made within a call: written after the call's line (and those of the calls within it made
 * before it); outside a call, at once. */
void traceStateAfterCall(const std::string &line);
/* The line of a call the system makes into the program (a hook), under the call it is made within:
 * written into the trace's own text where it goes, between the two calls, after the hook has returned
 * (nothing of the program's runs while the line is made). */
std::string &beginCallbackLine();
void endCallbackLine();

/* A call begins, and ends with its line: a call's line, with those of the calls made within it after
 * it, is written when the outermost call ends. */
void enterCall();
void leaveCall(const std::string &line);
/* How many calls are under way (0 between the program's calls). */
unsigned callDepth();
/* Called once each outermost call has ended, its line written: where a stop that came during the call
 * (the program's time up) is made, with the machine's state whole. */
void setAfterOutermostCall(void (*check)());

/* Around the machine's call of the program's own code (a hook) within one of its calls: `frame` is the
 * stack frame of the machine's function that calls it, `line` the call's line as it stands. */
void enterCallback(uintptr_t frame, const std::string &line);
void leaveCallback();
/* How the host finds the stack frame of the program's code that made the call now beginning (0 where it
 * cannot tell). A call made from above the frame of a callback under way comes from where the program
 * jumped to out of its hook (a longjmp): the calls it left are ended there, their lines so marked, and
 * the trace goes on from the depth the program is back at. */
void setProgramFrameFinder(uintptr_t (*finder)());
/* The most the lines made within one outermost call may take before they are written with it: past it,
 * the further ones are left out, and a line says so. */
constexpr size_t nestedTraceLimit = 64u << 20;

} // namespace hosted

#endif
