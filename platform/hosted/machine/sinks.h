/* SPDX-License-Identifier: MIT */
/* Where the machine's output goes: a host file descriptor, or a string (in-process tests). An output
 * that fails (a full disk, a reader gone, a file that cannot be opened) keeps its first error; the
 * trace and the journal then take nothing more, and the run reports them at its end. The only writes
 * to the host's descriptors are here. */
#ifndef MIVORA_HOSTED_SINKS_H
#define MIVORA_HOSTED_SINKS_H

#include <stdint.h>
#include <sys/types.h>
#include <map>
#include <string>

namespace hosted
{

struct Sink
{
    int fd = -1;
    std::string *text = nullptr;
    /* Which output this is (MIVORA_TRACE) and the file it names, for the report. */
    std::string label, path;
    /* The first failure's errno (or `stalled`); 0 while every write has gone through. */
    mutable int error = 0;
    /* A reader that took nothing for as long as a write waits. */
    static constexpr int stalled = -1;
    /* After a failure, stop writing (the trace and the journal) or try again each time (the console). */
    bool stopsOnFailure = false;
    /* How long a write waits for a reader that takes nothing. */
    int waitMilliseconds = 10000;
    /* The trace and the journal gather their lines into writes of up to 4096 bytes; whatever any other
     * output writes first sends them on, so that outputs sharing a file or a pipe keep their order. */
    bool gathers = false;

    bool enabled() const { return fd >= 0 || text != nullptr; }
    /* Every write ends within the wait, whatever the descriptor is (a pipe, a FIFO, a terminal, a socket,
     * blocking or not): it goes through a non-blocking description of its own of the same file, made at
     * the first write, which release() closes. */
    bool write(const char *data, size_t length) const;
    bool write(const std::string &line) const { return write(line.data(), line.size()); }
    /* `Mivora: MIVORA_TRACE: cannot write "both.txt": No space left on device`, on `to`; false when this
     * output is fine. */
    bool reportFailure(const Sink &to) const;
    /* Sends on what it gathered; the end of a run, and every write of another output, call it. */
    void flush() const;
    void release() const;

  private:
    enum class Way
    {
        Unprepared,
        Write,     /* write(2) on writeFd, which never blocks (or, a file, never waits for a reader) */
        Send,      /* a socket: send(2) without waiting */
        PollFirst, /* no description of its own to be had: a wait for room, then a whole pipe's worth */
    };
    mutable Way way = Way::Unprepared;
    mutable int writeFd = -1;
    mutable std::string gathered;
    /* After a part of a line went into a file: where that line began, and where the file ended. */
    mutable long long tornAt = -1, tornEnd = -1;
    void prepare() const;
    void untear() const;
    int writeAll(const char *data, size_t length) const;
    bool writeLines(const char *data, size_t length) const;
};

/* A run's channels: the console's output and input, standard error, the trace and the journal. */
struct Channels
{
    Sink console;
    Sink error;
    Sink trace;
    Sink events;
    int consoleInputFd = 0;
    std::string *consoleInput = nullptr; /* the console's input, taken from as it is read */
    /* Where shutdown leaves the names it gave, name to address (tests). */
    std::map<std::string, uintptr_t> *namesOut = nullptr;
};

/* Opens `path` for MIVORA_TRACE or MIVORA_EVENTS: "-" is standard error; a file already open as
 * standard output or error, or as `other`, is written through that descriptor, so that the lines land
 * in the order they were written and nothing truncates them; a FIFO with no reader fails at once
 * instead of waiting for one. A file that cannot be opened leaves the sink failed, to be reported. */
void openFileSink(Sink &sink, const char *label, const char *path, bool truncate, int other);
/* Sends on what every gathering output holds (before the run's outputs are checked, and at its end). */
void flushGatheredOutputs();

} // namespace hosted

#endif
