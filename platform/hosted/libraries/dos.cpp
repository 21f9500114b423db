/* SPDX-License-Identifier: MIT */
#include "dos.h"

#include "machine/service.h"

#include "console.h"
#include "machine/clock.h"
#include "machine/ledger.h"
#include "machine/memory.h"
#include "raw_do_fmt.h"
#include "machine/report.h"

#include <dos/dos.h>

#include <map>
#include <string.h>

namespace hosted
{

namespace
{

class Dos : public Service
{
  public:
    bool boot(Description &description, const Channels &, std::string &) override
    {
        givenSwitch = description.seams.givenSwitch;
        ioErr = 0;
        commandLine.clear();
        parses.clear();
        ownRecords.clear();
        return true;
    }
    void shutdown() override
    {
        parses.clear();
        ownRecords.clear();
    }

    LONG ioErr = 0;
    LONG givenSwitch = DOSTRUE;
    std::string commandLine;
    std::map<const struct RDArgs *, std::vector<void *>> parses;
    std::map<const struct RDArgs *, bool> ownRecords; /* parser objects that ReadArgs made itself */
} dos;

const RoomRegistration registration(Rank::Dos, dos);

} // namespace

/* AllocDosObject(DOS_RDARGS, NULL): a cleared parser object. Other types are not modelled (none). */
APTR allocDosObject(ULONG type, Call &call)
{
    if (call.injected())
    {
        setIoErr(ERROR_NO_FREE_STORE);
        return nullptr;
    }
    if (type != DOS_RDARGS)
        return nullptr;
    auto *rdargs = (struct RDArgs *)allocateMemory(sizeof(struct RDArgs), true);
    if (!rdargs)
    {
        setIoErr(ERROR_NO_FREE_STORE);
        return nullptr;
    }
    freshName(rdargs, "rdargs");
    hold("dosobject", rdargs, call);
    return rdargs;
}

void freeDosObject(ULONG type, APTR object)
{
    if (!object)
        return;
    if (type != DOS_RDARGS || !release("dosobject", object))
    {
        misuse("FreeDosObject(" + decimal(type) + ", " + nameOf(object) + "): not an object of that type");
        return;
    }
    releaseMemory(object);
}

/* FreeArgs(rdargs): gives back what the parse allocated, its numbers and texts among them. */
void freeArgs(struct RDArgs *rdargs)
{
    if (!rdargs)
        return;
    auto parse = dos.parses.find(rdargs);
    if (parse == dos.parses.end())
    {
        /* A parser object that was never parsed into has nothing to free, as on the platform; anything
         * else is no parser object at all. */
        if (!held("dosobject", rdargs))
            misuse("FreeArgs(" + nameOf(rdargs) + "): not a parse, nor a parser object");
        return;
    }
    for (void *block : parse->second)
        releaseMemory(block);
    dos.parses.erase(parse);
    release("args", rdargs);
    if (dos.ownRecords.erase(rdargs))
        releaseMemory(rdargs);
}

/* PathPart("SYS:Prefs/Printer") points at the '/', PathPart("SYS:Printer") after the ':',
 * PathPart("Printer") at the start. */
Argument dosObjectType(ULONG type)
{
    return type == DOS_RDARGS ? word("DOS_RDARGS") : number(type);
}

std::string readArgsShown(const struct RDArgs *result)
{
    return result ? nameOf(result) : "NULL, IoErr " + decimal(ioErr());
}

std::string PathPartShown::operator()(STRPTR part) const
{
    return part ? "+" + decimal(part - path) : std::string("NULL");
}

STRPTR pathPart(CONST_STRPTR path)
{
    if (!path)
        return nullptr;
    const char *slash = strrchr(path, '/');
    if (slash)
        return (STRPTR)slash;
    const char *colon = strrchr(path, ':');
    return (STRPTR)(colon ? colon + 1 : path);
}

/* StrToLong(" -12x"): skips blanks and tabs, one sign, decimal digits; the characters used, or -1 (and
 * 0 in the value) when there are no digits. */
LONG strToLong(CONST_STRPTR text, LONG *value)
{
    const char *c = text;
    while (*c == ' ' || *c == '\t')
        ++c;
    bool negative = false;
    if (*c == '-' || *c == '+')
        negative = *c++ == '-';
    if (*c < '0' || *c > '9')
    {
        *value = 0;
        return -1;
    }
    /* No range check, as on the platform: a number too large keeps its low 32 bits. */
    ULONG number = 0;
    while (*c >= '0' && *c <= '9')
        number = number * 10 + (ULONG)(*c++ - '0');
    *value = (LONG)(negative ? 0 - number : number);
    return (LONG)(c - text);
}

namespace
{

/* The console's output, in writes of about 64 KiB, however long the text. */
class ConsoleOutput : public FormatOutput
{
  public:
    void put(const char *text, size_t length) override
    {
        held.append(text, length);
        if (held.size() >= 64u << 10)
            flush();
    }
    void flush()
    {
        if (!held.empty() && !consoleWrite(held.data(), held.size()))
            failed = true;
        held.clear();
    }
    bool failed = false;

  private:
    std::string held;
};

} // namespace

LONG vprintf(CONST_STRPTR format, const void *arguments, Call &call)
{
    if (call.injected() || !format)
        return -1;
    ConsoleOutput out;
    /* The count as a LONG: past 2^31 - 1 bytes, its low 32 bits. */
    const LONG written = (LONG)(ULONG)rawDoFmt(format, arguments, out);
    out.flush();
    /* The bytes written, or -1 when the output failed. */
    return out.failed ? -1 : written;
}

LONG givenSwitchValue()
{
    return dos.givenSwitch;
}

void delay(ULONG ticks)
{
    passTicks(ticks);
}

void delay(LONG ticks)
{
    passTicks(ticks > 0 ? (ULONG)ticks : 0);
}

LONG ioErr()
{
    return dos.ioErr;
}

void setIoErr(LONG error)
{
    dos.ioErr = error;
}

const std::string &commandLine()
{
    return dos.commandLine;
}

void setCommandLine(const std::string &line)
{
    dos.commandLine = line;
}

bool isParserObject(const struct RDArgs *rdargs)
{
    return held("dosobject", rdargs);
}

bool holdsParse(const struct RDArgs *rdargs)
{
    return dos.parses.count(rdargs) != 0;
}

void keepParse(struct RDArgs *rdargs, const std::vector<void *> &storage, bool ownRecord, const Call &call)
{
    dos.parses[rdargs] = storage;
    if (ownRecord)
        dos.ownRecords[rdargs] = true;
    hold("args", rdargs, call);
}

} // namespace hosted
