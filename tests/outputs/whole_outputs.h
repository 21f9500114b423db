/* SPDX-License-Identifier: MIT */
/* Whether a run's trace and journal are whole: the one check that every run the tests make goes
 * through, in-process (the harness) and as a host process (mivora_check_outputs, which the scripts call).
 *
 * A trace is whole when every line in it is a whole line of the machine's (a call, `# ` state) or of an
 * output that shares its file (the journal's `command=` lines, standard error's `leak: `, `misuse: ` and
 * `Mivora: ` lines), it ends with a line feed, it starts at the boot, and its last line is the shutdown's
 * count (or the stop of a program the machine stopped, when nothing could follow it). A journal is whole
 * when every line is an event's, and it holds one event for each event that the trace's DoIO lines
 * show input.device took, with their commands, in their order (in a file it shares with the trace, each
 * just before its DoIO's line). An output that the run said it lost
 * (`Mivora: MIVORA_TRACE: cannot write ...` on standard error) need only hold whole lines; an empty trace
 * is whole only when the run ended, with a line of its own on standard error, before the machine booted. */
#ifndef MIVORA_TESTS_WHOLE_OUTPUTS_H
#define MIVORA_TESTS_WHOLE_OUTPUTS_H

#include <string>

namespace outputs
{

struct RunOutputs
{
    /* The trace's file as it was left, or nullptr for a run that kept none. It may hold the journal's
     * lines and standard error's too, where they were sent to the same file. */
    const std::string *trace = nullptr;
    /* The journal's, or nullptr; the trace itself when both went to one file. */
    const std::string *events = nullptr;
    /* Standard error, where the run reports what it lost. */
    const std::string *error = nullptr;
};

/* What is not whole, in one line naming the output and the place; empty when everything is. */
std::string problemWith(const RunOutputs &run);

} // namespace outputs

#endif
