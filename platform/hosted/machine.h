/* The hosted machine: what one simulated Amiga-family system holds for the length of one run.
 * It knows no program; the bindings call its services, and the start-up boots and shuts it down. */
#ifndef MIVORA_HOSTED_MACHINE_H
#define MIVORA_HOSTED_MACHINE_H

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

/* Where the machine's output goes: a host file descriptor, or a string (in-process tests). */
struct Sink
{
    int fd = -1;
    std::string *text = nullptr;
    bool enabled() const { return fd >= 0 || text != nullptr; }
    void write(const char *data, size_t length) const;
    void write(const std::string &line) const { write(line.data(), line.size()); }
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
/* Reports the machine's end state and every leak; returns the number of leaks. */
unsigned shutdown();

/* Machine memory: blocks from one fixed region, so that addresses (and thus the bytes of records that
 * hold them) are the same from run to run. Blocks not asked to be cleared are filled with 0xA5. */
void *allocateMemory(size_t size, bool clear);
struct MemoryBlock
{
    size_t size;
    bool live;
};
const MemoryBlock *findBlock(const void *address);
/* An address the machine handed out, as the 32-bit value a program keeps it in. */
LONG addressWord(const void *address);
/* The process's stack, in machine memory: its lowest address and its size. */
void processStack(void *&bottom, size_t &size);
bool releaseMemory(void *address);
bool readable(const void *address, size_t length);

/* Objects are named by kind and number in the trace and the leak report. */
std::string nameObject(const void *object, const std::string &kind);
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
