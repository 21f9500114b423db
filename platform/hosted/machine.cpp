#include "machine.h"

#include "input_stream.h"
#include "trace.h"
#include "workbench_model.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace hosted
{

namespace
{

struct EntryInfo
{
    const char *name;
    bool canFail;
};

const EntryInfo entries[] = {
#define ENTRY(name, library, can_fail) {#name, can_fail},
#include "entry_points.h"
#undef ENTRY
};

Machine *current = nullptr;
bool lastOutputsFailed = false;

/* fail=NAME:N counts up to here. */
constexpr long maxFaultCall = 1000000;

/* How long a write waits for a descriptor that takes nothing. */
constexpr int outputWaitMilliseconds = 10000;

/* `Mivora: MIVORA_TRACE: cannot write "both.txt": No space left on device`; false when the output is fine. */
bool reportFailure(const Sink &sink, const Sink &error)
{
    if (!sink.error)
        return false;
    error.write("Mivora: " + (sink.label.empty() ? std::string("output") : sink.label) + ": cannot write" +
                (sink.path.empty() ? std::string() : " " + quoted(sink.path.c_str(), std::string::npos)) +
                ": " + strerror(sink.error) + "\n");
    return true;
}

/* A decimal number within [minimum, maximum], the same on every host: the digits are summed in 64 bits
 * and the sum stops as soon as it passes the range, so no value wraps round. */
bool parseNumber(const std::string &text, long minimum, long maximum, long &value)
{
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return false;
    const long long bound = negative ? -(long long)minimum : (long long)maximum;
    long long number = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
        if (number > bound)
            return false;
    }
    value = (long)(negative ? -number : number);
    return value >= minimum && value <= maximum;
}

bool parsePair(const std::string &text, char separator, long minimum, long maximum, long &first, long &second)
{
    const size_t at = text.find(separator);
    return at != std::string::npos && parseNumber(text.substr(0, at), minimum, maximum, first) &&
           parseNumber(text.substr(at + 1), minimum, maximum, second);
}

bool parseLibrary(const std::string &value, LibrarySpec &library)
{
    long version;
    if (value == "none")
    {
        library.present = false;
        return true;
    }
    if (!parseNumber(value, 0, 65535, version))
        return false;
    library.present = true;
    library.version = (UWORD)version;
    return true;
}

/* The words of a description: blanks separate them, double quotes keep blanks inside one. */
bool splitWords(const std::string &text, std::vector<std::string> &words, std::string &error)
{
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : text)
    {
        if (quoted)
        {
            if (c == '"')
                quoted = false;
            else
                word += c;
        }
        else if (c == '"')
        {
            quoted = inWord = true;
        }
        else if (c == ' ' || c == '\t' || c == '\n')
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
    {
        error = "unclosed double quote";
        return false;
    }
    if (inWord)
        words.push_back(word);
    return true;
}

std::string pointerText(const Machine &m)
{
    return m.pointerKnown ? std::to_string(m.pointerX) + "," + std::to_string(m.pointerY) : "unread";
}

struct Library *makeLibrary(const char *name, UWORD version)
{
    auto *library = (struct Library *)allocateMemory(sizeof(struct Library), true);
    char *copy = (char *)allocateMemory(strlen(name) + 1, true);
    if (!library || !copy)
        return nullptr;
    strcpy(copy, name);
    library->lib_Node.ln_Name = copy;
    library->lib_Node.ln_Type = 9; /* a library node */
    library->lib_Version = version;
    nameObject(library, "lib");
    return library;
}

} // namespace

const char *entryName(Entry entry)
{
    return entries[(int)entry].name;
}
bool entryCanFail(Entry entry)
{
    return entries[(int)entry].canFail;
}
bool entryByName(const std::string &name, Entry &entry)
{
    for (int i = 0; i < (int)Entry::Count; ++i)
        if (name == entries[i].name)
        {
            entry = (Entry)i;
            return true;
        }
    return false;
}

bool parseDescription(const std::string &text, Description &description, std::string &error)
{
    std::vector<std::string> words;
    if (!splitWords(text, words, error))
        return false;
    bool pointerGiven = false;
    for (const std::string &word : words)
    {
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0)
        {
            error = quoted(word.c_str()) + " is not key=value";
            return false;
        }
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        long first, second;
        bool good = true;
        if (key == "screen")
        {
            good = parsePair(value, 'x', 1, 32767, first, second);
            if (good)
            {
                description.screenWidth = (WORD)first;
                description.screenHeight = (WORD)second;
            }
        }
        else if (key == "pointer")
        {
            good = parsePair(value, ',', 0, 32767, first, second);
            if (good)
            {
                description.pointerX = (WORD)first;
                description.pointerY = (WORD)second;
                pointerGiven = true;
            }
        }
        else if (key == "pubscreen")
        {
            good = !value.empty();
            description.pubScreen = value != "none";
            if (description.pubScreen)
                description.pubScreenName = value;
        }
        else if (key == "intuition")
            good = parseLibrary(value, description.intuition);
        else if (key == "workbench")
            good = parseLibrary(value, description.workbench);
        else if (key == "intuition.iface" || key == "workbench.iface")
        {
            good = value == "none" || value == "main";
            (key[0] == 'i' ? description.intuition : description.workbench).mainInterface = value == "main";
        }
        else if (key == "input")
        {
            good = value == "none" || value == "present";
            description.input = value == "present";
        }
        else if (key == "fail")
        {
            const size_t colon = value.find(':');
            const std::string name = value.substr(0, colon);
            FaultSpec fault{Entry::Count, 1};
            long nth = 1;
            if (!entryByName(name, fault.entry))
            {
                error = quoted(word.c_str()) + ": no platform call is named " + quoted(name.c_str());
                return false;
            }
            if (!entryCanFail(fault.entry))
            {
                error = quoted(word.c_str()) + ": " + name + " cannot fail on the platform";
                return false;
            }
            if (colon != std::string::npos && !parseNumber(value.substr(colon + 1), 1, maxFaultCall, nth))
            {
                error = quoted(word.c_str()) + ": the call's number must be from 1 to " +
                        std::to_string(maxFaultCall);
                return false;
            }
            fault.nth = (unsigned)nth;
            description.faults.push_back(fault);
        }
        else if (key == "icon" || key == "selected")
        {
            good = !value.empty() && value.size() < 4096;
            description.icons.push_back({value, key == "selected"});
        }
        else if (key == "display")
        {
            good = value == "x11" || value == "simulated";
            description.display = value;
        }
        else
        {
            error = "unknown key " + quoted(key.c_str());
            return false;
        }
        if (!good)
        {
            error = "bad value in " + quoted(word.c_str());
            return false;
        }
    }
    if (!pointerGiven)
    {
        description.pointerX = description.screenWidth / 2;
        description.pointerY = description.screenHeight / 2;
    }
    if (description.pointerX >= description.screenWidth || description.pointerY >= description.screenHeight)
    {
        error = "the pointer lies outside the screen";
        return false;
    }
    return true;
}

bool Sink::write(const char *data, size_t length) const
{
    if (text)
    {
        text->append(data, length);
        return true;
    }
    if (fd < 0 || (error && stopsOnFailure))
        return false;
    while (length > 0)
    {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            /* A descriptor the process was given non-blocking: wait for room, but not for ever. */
            struct pollfd room = {fd, POLLOUT, 0};
            if (poll(&room, 1, outputWaitMilliseconds) > 0)
                continue;
            errno = ETIMEDOUT;
        }
        if (written <= 0)
        {
            if (!error)
                error = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        length -= (size_t)written;
    }
    return true;
}

bool outputsFailed()
{
    return lastOutputsFailed;
}

Machine &machine()
{
    return *current;
}
bool running()
{
    return current != nullptr;
}

std::string freshName(const void *object, const std::string &kind)
{
    Machine &m = machine();
    const std::string name = kind + "#" + std::to_string(++m.kindCounts[kind]);
    m.names[object] = name;
    m.namedAddresses[name] = (uintptr_t)object;
    return name;
}

std::string nameObject(const void *object, const std::string &kind)
{
    Machine &m = machine();
    auto found = m.names.find(object);
    if (found != m.names.end())
        return found->second;
    return freshName(object, kind);
}

std::string nameOf(const void *object)
{
    if (!object)
        return "NULL";
    if (!current)
        return "ptr";
    auto found = current->names.find(object);
    if (found != current->names.end())
        return found->second;
    return "ptr";
}

void hold(const std::string &kind, const void *object, const std::string &acquiredBy)
{
    machine().holds.push_back({kind, object, acquiredBy, true});
}

bool release(const std::string &kind, const void *object)
{
    auto &holds = machine().holds;
    for (auto hold = holds.rbegin(); hold != holds.rend(); ++hold)
        if (hold->live && hold->object == object && hold->kind == kind)
        {
            hold->live = false;
            return true;
        }
    return false;
}

bool held(const std::string &kind, const void *object)
{
    for (const Hold &hold : machine().holds)
        if (hold.live && hold.object == object && hold.kind == kind)
            return true;
    return false;
}

void misuse(const std::string &what)
{
    Machine &m = machine();
    ++m.misuses;
    m.channels.error.write("misuse: " + what + "\n");
    traceState("misuse: " + what);
}

void traceState(const std::string &line)
{
    if (current && current->channels.trace.enabled())
        current->channels.trace.write("# " + line + "\n");
}

void journal(const std::string &line)
{
    if (current && current->channels.events.enabled())
        current->channels.events.write(line + "\n");
}

bool boot(const Description &description, const Channels &channels, std::string &error)
{
    if (current)
        shutdown();
    if (!resetMemory(error))
        return false;
    current = new Machine;
    Machine &m = *current;
    m.description = description;
    m.channels = channels;

    if (description.display == "x11")
    {
        m.backend = makeX11Backend(error);
        if (!m.backend)
        {
            delete current;
            current = nullptr;
            return false;
        }
    }
    else
        m.backend = makeSimulatedBackend(m);

    WORD width = description.screenWidth, height = description.screenHeight;
    m.backend->screenSize(width, height);
    m.libraries[ExecLibraryIndex] = makeLibrary("exec.library", 53);
    m.libraries[DosLibraryIndex] = makeLibrary("dos.library", 53);
    bool fits = m.libraries[ExecLibraryIndex] && m.libraries[DosLibraryIndex];
    if (description.intuition.present)
        fits = fits && (m.libraries[IntuitionLibraryIndex] =
                            makeLibrary("intuition.library", description.intuition.version));
    if (description.workbench.present)
        fits = fits && (m.libraries[WorkbenchLibraryIndex] =
                            makeLibrary("workbench.library", description.workbench.version));
    if (fits && description.input)
    {
        m.inputDevice = (struct Device *)allocateMemory(sizeof(struct Device), true);
        m.inputUnit = (struct Unit *)allocateMemory(sizeof(struct Unit), true);
        fits = m.inputDevice && m.inputUnit;
        if (fits)
        {
            m.inputDevice->dd_Library.lib_Node.ln_Name = (char *)"input.device";
            m.inputDevice->dd_Library.lib_Version = 53;
            nameObject(m.inputDevice, "device");
            nameObject(m.inputUnit, "unit");
        }
    }
    if (fits)
    {
        m.screen = (struct Screen *)allocateMemory(sizeof(struct Screen), true);
        m.screenName = (char *)allocateMemory(description.pubScreenName.size() + 1, true);
        fits = m.screen && m.screenName;
    }
    if (!fits || !bootWorkbench(m))
    {
        error = "MIVORA_MACHINE: the description does not fit the machine's memory (" +
                std::to_string(arenaCapacity() >> 20) + " MiB)";
        delete m.workbench;
        delete current;
        current = nullptr;
        return false;
    }
    m.screen->Width = width;
    m.screen->Height = height;
    strcpy(m.screenName, description.pubScreenName.c_str());
    m.screen->Title = (UBYTE *)m.screenName;
    m.screen->DefaultTitle = (UBYTE *)m.screenName;
    nameObject(m.screen, "screen");
    m.pointerKnown = m.backend->position(m.pointerX, m.pointerY);
    m.screen->MouseX = m.pointerX;
    m.screen->MouseY = m.pointerY;

    traceState("boot " + std::string(m.backend->name()) +
               " screen=" + quoted(description.pubScreenName.c_str(), std::string::npos) + " " +
               std::to_string(width) + "x" + std::to_string(height) +
               (description.pubScreen ? "" : " not public") + " pointer=" + pointerText(m) +
               " sizes InputEvent=" + std::to_string(sizeof(struct InputEvent)) +
               " IOStdReq=" + std::to_string(sizeof(struct IOStdReq)) +
               " IEPointerPixel=" + std::to_string(sizeof(struct IEPointerPixel)));
    return true;
}

unsigned shutdown()
{
    if (!current)
        return 0;
    Machine &m = *current;
    traceState("pointer " + pointerText(m));
    traceState(m.leftButtonDown ? "button down" : "button up");
    shutdownWorkbench(m);
    unsigned leaks = 0;
    for (const Hold &hold : m.holds)
        if (hold.live)
        {
            ++leaks;
            const std::string line =
                "leak: " + hold.kind + " " + nameOf(hold.object) + " acquired by " + hold.acquiredBy;
            m.channels.error.write(line + "\n");
            traceState(line);
        }
    if (m.channels.namesOut)
        *m.channels.namesOut = m.namedAddresses;
    traceState("shutdown: " + std::to_string(leaks) + (leaks == 1 ? " leak" : " leaks") + ", " +
               std::to_string(m.misuses) + (m.misuses == 1 ? " misuse" : " misuses"));
    const bool traceFailed = reportFailure(m.channels.trace, m.channels.error);
    const bool eventsFailed = reportFailure(m.channels.events, m.channels.error);
    lastOutputsFailed = traceFailed || eventsFailed;
    delete current;
    current = nullptr;
    return leaks;
}

} // namespace hosted
