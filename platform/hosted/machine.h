/* The hosted machine: what one simulated Amiga-family system holds for the length of one run.
 * It knows no program; the bindings call its services, and the start-up boots and shuts it down. */
#ifndef MIVORA_HOSTED_MACHINE_H
#define MIVORA_HOSTED_MACHINE_H

#include "memory.h"
#include "records.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hosted
{

enum class Entry
{
#define ENTRY(name, library, can_fail) name,
#include "entry_points.h"
#undef ENTRY
    Count
};

const char *entryName(Entry entry);
bool entryCanFail(Entry entry);
bool entryByName(const std::string &name, Entry &entry);

struct LibrarySpec
{
    bool present = true;
    UWORD version = 50;
    bool mainInterface = true;
};

struct IconSpec
{
    std::string path;
    bool selected = false;
};

struct FaultSpec
{
    Entry entry;
    unsigned nth;
};

/* What MIVORA_MACHINE describes. */
struct Description
{
    WORD screenWidth = 1024;
    WORD screenHeight = 768;
    WORD pointerX = 512;
    WORD pointerY = 384;
    bool pubScreen = true;
    std::string pubScreenName = "Workbench";
    LibrarySpec intuition;
    LibrarySpec workbench;
    bool input = true;
    std::vector<FaultSpec> faults;
    std::vector<IconSpec> icons;
    std::string display = "simulated";
};

/* Parses a description; on a bad word, returns false with one line of explanation in `error`. */
bool parseDescription(const std::string &text, Description &description, std::string &error);

/* Where the machine's output goes: a host file descriptor, or a string (in-process tests). An output
 * that fails (a full disk, a reader gone, a file that cannot be opened) keeps its first error; the
 * trace and the journal then take nothing more, and the run reports them at its end. */
struct Sink
{
    int fd = -1;
    std::string *text = nullptr;
    /* Which output this is (MIVORA_TRACE) and the file it names, for the report. */
    std::string label, path;
    /* The first failure's errno; 0 while every write has gone through. */
    mutable int error = 0;
    /* After a failure, stop writing (the trace and the journal) or try again each time (the console). */
    bool stopsOnFailure = false;

    bool enabled() const { return fd >= 0 || text != nullptr; }
    bool write(const char *data, size_t length) const;
    bool write(const std::string &line) const { return write(line.data(), line.size()); }
};

struct Channels
{
    Sink console;
    Sink error;
    Sink trace;
    Sink events;
    int consoleInputFd = 0;
    const std::string *consoleInput = nullptr;
    /* Where shutdown leaves the names it gave, name to address (tests). */
    std::map<std::string, uintptr_t> *namesOut = nullptr;
};

/* A resource that a caller holds until it hands it back; what is still held at shutdown is a leak. */
struct Hold
{
    std::string kind;
    const void *object;
    std::string acquiredBy;
    bool live;
};

class InputBackend;

enum LibraryIndex
{
    ExecLibraryIndex,
    DosLibraryIndex,
    IntuitionLibraryIndex,
    WorkbenchLibraryIndex
};

struct Machine
{
    Description description;
    Channels channels;

    /* The simulated system's records, in machine memory. */
    struct Library *libraries[4] = {};
    struct Screen *screen = nullptr;
    char *screenName = nullptr;
    struct Device *inputDevice = nullptr;
    struct Unit *inputUnit = nullptr;

    WORD pointerX = 0, pointerY = 0;
    bool pointerKnown = false; /* a real display's pointer is read only when needed */
    bool leftButtonDown = false;
    unsigned eventsReceived = 0;
    LONG ioErr = 0;
    std::string commandLine;
    LONG dosTrue = DOSTRUE; /* what a given switch stores; tests vary it */

    std::unique_ptr<InputBackend> backend;

    std::vector<Hold> holds;
    std::map<const void *, std::string> names;
    std::map<std::string, uintptr_t> namedAddresses; /* every name given, to the address it named */
    std::map<std::string, unsigned> kindCounts;
    unsigned callCounts[(int)Entry::Count] = {};
    bool faultsArmed = false; /* the start-up's own calls are never faulted */
    unsigned misuses = 0;
    unsigned depth = 0;
    std::vector<std::string> nestedLines;

    struct WorkbenchModel *workbench = nullptr;
    std::map<const void *, bool> allocatedByVec; /* memory blocks: AllocVec (true) or AllocMem */
    UWORD signalsUsed = 0;                       /* the task's 16 signals for ports */
    std::map<const struct RDArgs *, std::vector<void *>> parses;
    std::map<const struct RDArgs *, bool> parserOwned; /* objects ReadArgs made itself */
};

Machine &machine();
bool running();

/* Boot and shutdown. Boot fails (false, one line in `error`) when the display cannot be had. */
bool boot(const Description &description, const Channels &channels, std::string &error);
/* Reports the machine's end state, every leak, and every output that failed; returns the number of
 * leaks. */
unsigned shutdown();
/* Whether the trace or the journal of the last run that shut down failed. */
bool outputsFailed();

/* Objects are named by kind and number in the trace and the leak report. nameObject keeps the name an
 * object already has; freshName gives a new one, for memory handed out again at an address that had a
 * name before. A released object keeps its last name, so that a stale use names what it was. */
std::string nameObject(const void *object, const std::string &kind);
std::string freshName(const void *object, const std::string &kind);
std::string nameOf(const void *object);

void hold(const std::string &kind, const void *object, const std::string &acquiredBy);
bool release(const std::string &kind, const void *object);
bool held(const std::string &kind, const void *object);

/* A call that the platform would not survive (a foreign block freed, a device not open): reported, counted.
 */
void misuse(const std::string &what);

void traceState(const std::string &line);
void journal(const std::string &line);

} // namespace hosted

#endif
