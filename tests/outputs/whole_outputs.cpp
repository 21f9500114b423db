/* SPDX-License-Identifier: MIT */
#include "whole_outputs.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace outputs
{

namespace
{

bool startsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string &text, const char *suffix)
{
    const size_t length = strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

/* `  Name(arguments)` or `  Name(arguments) -> result ...`, at any depth of two blanks. */
bool isCallLine(const std::string &line)
{
    size_t at = 0;
    while (at + 1 < line.size() && line[at] == ' ' && line[at + 1] == ' ')
        at += 2;
    const size_t nameStart = at;
    while (at < line.size() && (isalnum((unsigned char)line[at]) || line[at] == '_'))
        ++at;
    if (at == nameStart || isdigit((unsigned char)line[nameStart]) || at >= line.size() || line[at] != '(')
        return false;
    /* A call the program left by jumping out of its hook: its line, marked, with no result. */
    static const char unfinished[] = ") [unfinished: the program jumped out of its hook]";
    if (line.back() == ')' || endsWith(line, unfinished))
        return true;
    const size_t arrow = line.find(") -> ", at);
    return arrow != std::string::npos && arrow + 5 < line.size();
}

bool isHexDigits(const std::string &text, size_t from, size_t to, bool upper)
{
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i)
        if (!isxdigit((unsigned char)text[i]) ||
            (isalpha((unsigned char)text[i]) && !!isupper(text[i]) != upper))
            return false;
    return true;
}

/* `command=11 class=0x13 subclass=0x01 code=0x00FF qualifier=0x0000 [screen=S ]x=X y=Y bytes=HEX`. */
bool isEventLine(const std::string &line)
{
    static const struct
    {
        const char *key;
        size_t digits;
    } fields[] = {{" class=0x", 2}, {" subclass=0x", 2}, {" code=0x", 4}, {" qualifier=0x", 4}};
    if (!startsWith(line, "command="))
        return false;
    size_t at = 8;
    const size_t numberStart = at;
    while (at < line.size() && isdigit((unsigned char)line[at]))
        ++at;
    if (at == numberStart)
        return false;
    for (const auto &field : fields)
    {
        if (line.compare(at, strlen(field.key), field.key) != 0)
            return false;
        at += strlen(field.key);
        if (at + field.digits > line.size() || !isHexDigits(line, at, at + field.digits, true))
            return false;
        at += field.digits;
    }
    const size_t bytes = line.rfind(" bytes=");
    if (bytes == std::string::npos || bytes < at || (line.size() - bytes - 7) % 2 != 0 ||
        !isHexDigits(line, bytes + 7, line.size(), false))
        return false;
    const size_t x = line.rfind(" x=", bytes), y = line.rfind(" y=", bytes);
    return x != std::string::npos && y != std::string::npos && at <= x && x < y;
}

bool isOtherOutputsLine(const std::string &line)
{
    return (startsWith(line, "leak: ") || startsWith(line, "misuse: ") || startsWith(line, "Mivora: ")) &&
           line.size() > 8;
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string::npos ? text.size() : feed;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string shown(const std::string &line)
{
    return "\"" + (line.size() > 120 ? line.substr(0, 120) + "..." : line) + "\"";
}

/* The commands of the events the trace's DoIO lines show input.device took, one per event. */
bool sentCommands(const std::vector<std::string> &trace, std::vector<std::string> &commands,
                  std::string &problem)
{
    unsigned long eventSize = 0;
    for (size_t i = 0; i < trace.size(); ++i)
    {
        const std::string &line = trace[i];
        if (startsWith(line, "# boot "))
        {
            const size_t at = line.find(" InputEvent=");
            eventSize = at == std::string::npos ? 0 : strtoul(line.c_str() + at + 12, nullptr, 10);
        }
        if (!startsWith(line, "DoIO(") || !endsWith(line, "}) -> 0"))
            continue;
        const size_t command = line.find("{io_Command="), length = line.find(", io_Length=");
        if (command == std::string::npos || length == std::string::npos || eventSize == 0)
        {
            problem = "trace line " + std::to_string(i + 1) +
                      " is a DoIO whose events cannot be counted: " + shown(line);
            return false;
        }
        const std::string name = line.substr(command + 12, length - command - 12);
        const unsigned long count = strtoul(line.c_str() + length + 12, nullptr, 10) / eventSize;
        for (unsigned long event = 0; event < count; ++event)
            commands.push_back(name);
    }
    return true;
}

/* The machine's lines in their order: one boot, first; at most one stop, after which only the machine's
 * own lines come; at most one shutdown, last (but for the loader's own failure after it), whose counts
 * are those of the leak and misuse lines. */
std::string orderProblem(const std::vector<std::string> &lines)
{
    size_t leaks = 0, misuses = 0;
    bool stopped = false;
    /* The loader's own failure in what the program left of it may come after the shutdown too, last. */
    const char *const loaderGaveUp = "# stop: after the program was stopped, ";
    const bool gaveUpAfterShutdown = lines.size() > 1 && startsWith(lines.back(), loaderGaveUp) &&
                                     startsWith(lines[lines.size() - 2], "# shutdown: ");
    const size_t end = lines.size() - (gaveUpAfterShutdown ? 1 : 0);
    for (size_t i = 0; i < end; ++i)
    {
        const std::string &line = lines[i];
        if (i > 0 && startsWith(line, "# boot "))
            return "the trace holds a second boot: " + shown(line);
        if (startsWith(line, "# shutdown: ") && i + 1 < end)
            return "the trace goes on after its shutdown: " + shown(lines[i + 1]);
        /* After a stop, the machine's own lines alone: the loader's own failure in what the program left
         * among them (the run's end, said once more). */
        if (stopped &&
            (!startsWith(line, "# ") || (startsWith(line, "# stop: ") && !startsWith(line, loaderGaveUp))))
            return "the trace goes on after its stop: " + shown(line);
        stopped = stopped || startsWith(line, "# stop: ");
        leaks += startsWith(line, "# leak: ");
        misuses += startsWith(line, "# misuse: ");
    }
    const std::string &last = lines[end - 1];
    if (!startsWith(last, "# shutdown: "))
        return "";
    unsigned long saidLeaks = 0, saidMisuses = 0;
    if (sscanf(last.c_str(), "# shutdown: %lu leak%*[s], %lu misuse", &saidLeaks, &saidMisuses) != 2 &&
        sscanf(last.c_str(), "# shutdown: %lu leak, %lu misuse", &saidLeaks, &saidMisuses) != 2)
        return "the trace's shutdown line says no counts: " + shown(last);
    if (saidLeaks != leaks || saidMisuses != misuses)
        return "the trace's shutdown counts " + std::to_string(saidLeaks) + " leaks and " +
               std::to_string(saidMisuses) + " misuses, its lines " + std::to_string(leaks) + " and " +
               std::to_string(misuses);
    return "";
}

} // namespace

std::string problemWith(const RunOutputs &run)
{
    const std::string noError;
    const std::string &error = run.error ? *run.error : noError;
    const bool traceLost = error.find("Mivora: MIVORA_TRACE: cannot write") != std::string::npos;
    const bool eventsLost = error.find("Mivora: MIVORA_EVENTS: cannot write") != std::string::npos;
    const bool sameFile = run.trace && run.events == run.trace;

    std::vector<std::string> traceLines, journalLines;
    if (run.trace)
    {
        const std::string &text = *run.trace;
        if (text.empty())
        {
            /* Nothing was traced: only a run that ended before its machine booted, saying why. */
            if (!traceLost && error.find("Mivora: ") == std::string::npos)
                return "the trace is empty, and the run said nothing of why";
        }
        else if (text.back() != '\n')
            return "the trace ends inside a line: " + shown(text.substr(text.rfind('\n') + 1));
        const std::vector<std::string> all = splitLines(text);
        for (size_t i = 0; i < all.size(); ++i)
        {
            const std::string &line = all[i];
            if ((startsWith(line, "# ") && line.size() > 2) || isCallLine(line))
                traceLines.push_back(line);
            else if (sameFile && isEventLine(line))
            {
                /* input.device journals an event as it takes it, within the DoIO that carries it. */
                const std::string next = i + 1 < all.size() ? all[i + 1] : std::string();
                if (!isEventLine(next) && !startsWith(next, "DoIO("))
                    return "journal line " + std::to_string(i + 1) +
                           " of the file is not where its DoIO is, " + "before " + shown(next);
                journalLines.push_back(line);
            }
            else if (!isOtherOutputsLine(line))
                return "trace line " + std::to_string(i + 1) + " is not whole: " + shown(line);
        }
        if (!traceLost && !traceLines.empty())
        {
            if (!startsWith(traceLines.front(), "# boot "))
                return "the trace does not start at the boot: " + shown(traceLines.front());
            const std::string &last = traceLines.back();
            if (!startsWith(last, "# shutdown: ") && !startsWith(last, "# stop: "))
                return "the trace ends before the shutdown, at " + shown(last);
            const std::string order = orderProblem(traceLines);
            if (!order.empty())
                return order;
        }
    }
    if (run.events && !sameFile)
    {
        const std::string &text = *run.events;
        if (!text.empty() && text.back() != '\n')
            return "the journal ends inside a line: " + shown(text.substr(text.rfind('\n') + 1));
        const std::vector<std::string> all = splitLines(text);
        for (size_t i = 0; i < all.size(); ++i)
            if (isEventLine(all[i]))
                journalLines.push_back(all[i]);
            else if (run.events != run.error) /* standard error's other lines are its own */
                return "journal line " + std::to_string(i + 1) + " is not whole: " + shown(all[i]);
    }
    if (!run.trace || !run.events || traceLost || eventsLost)
        return "";
    std::vector<std::string> commands;
    std::string problem;
    if (!sentCommands(traceLines, commands, problem))
        return problem;
    /* A run ended from outside (scripts/contain.sh) took with it what it had not yet written: its journal
     * may hold fewer of the events its trace sent, never others. */
    const bool endedFromOutside = !traceLines.empty() && startsWith(traceLines.back(), "# stop: ") &&
                                  endsWith(traceLines.back(), ", and was ended from outside");
    if (commands.size() != journalLines.size() &&
        !(endedFromOutside && journalLines.size() < commands.size()))
        return "the trace's DoIO lines sent " + std::to_string(commands.size()) +
               " events, the journal holds " + std::to_string(journalLines.size());
    commands.resize(journalLines.size());
    for (size_t i = 0; i < commands.size(); ++i)
        if (journalLines[i].compare(8, commands[i].size() + 1, commands[i] + " ") != 0)
            return "journal event " + std::to_string(i + 1) + " is not the command " + commands[i] +
                   " that its DoIO sent: " + shown(journalLines[i]);
    return "";
}

} // namespace outputs
