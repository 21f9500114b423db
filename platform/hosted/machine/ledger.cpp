/* SPDX-License-Identifier: MIT */
#include "ledger.h"

#include "service.h"

#include "memory.h"
#include "names.h"
#include "trace.h"
#include "report.h"

#include <string.h>

namespace hosted
{

namespace
{

/* A block written past its end. One the program was handed (it has a name) is the program's misuse; one of
 * the machine's own is the machine's fault. */
void wallBroken(const void *block, size_t size)
{
    const std::string name = nameOf(block);
    if (name == "ptr")
        machineFault("a block of the machine's own, of " + std::to_string(size) +
                     " bytes, was written past its end");
    else
        misuse(name + ", a block of " + std::to_string(size) + " bytes, was written past its end");
}

struct Hold
{
    /* Made in its place in the list: a record is some 400 bytes. */
    Hold(const char *kind, const void *object, const Call &call)
        : kind(kind), object(object), acquiredBy(call)
    {
    }
    const char *kind;
    const void *object;
    CallRecord acquiredBy;
    bool live = true;
};

class Ledger : public Service
{
  public:
    bool boot(Description &, const Channels &channels, std::string &) override
    {
        holds.clear();
        /* A run holds some twenty things (a click 20, a double click with UNSELECT 25): room for them
         * from the start, the list grows past it. */
        holds.reserve(32);
        forgetNames();
        namesOut = channels.namesOut;
        reportBrokenWalls(wallBroken);
        return true;
    }

    /* Every hold still live, then the count of leaks and misuses: the run's last trace line. */
    void shutdown() override
    {
        checkWalls();
        reportBrokenWalls(nullptr);
        leaks = 0;
        for (const Hold &hold : holds)
            if (hold.live)
            {
                ++leaks;
                const std::string line = std::string("leak: ") + hold.kind + " " + nameOf(hold.object) +
                                         " acquired by " + hold.acquiredBy.text();
                if (!wasProgramLeft())
                    errorLine(line);
                traceState(line);
            }
        if (namesOut)
            *namesOut = namedAddresses();
        const unsigned misused = misuses();
        if (tracing())
            traceState("shutdown: " + std::to_string(leaks) + (leaks == 1 ? " leak" : " leaks") + ", " +
                       std::to_string(misused) + (misused == 1 ? " misuse" : " misuses"));
        holds.clear();
    }

    std::vector<Hold> holds;
    std::map<std::string, uintptr_t> *namesOut = nullptr;
    unsigned leaks = 0;
} ledger;

const RoomRegistration registration(Rank::Ledger, ledger);

} // namespace

void hold(const char *kind, const void *object, const Call &acquiredBy)
{
    ledger.holds.emplace_back(kind, object, acquiredBy);
}

bool release(const char *kind, const void *object)
{
    for (auto hold = ledger.holds.rbegin(); hold != ledger.holds.rend(); ++hold)
        if (hold->live && hold->object == object && strcmp(hold->kind, kind) == 0)
        {
            hold->live = false;
            return true;
        }
    return false;
}

bool held(const char *kind, const void *object)
{
    for (const Hold &hold : ledger.holds)
        if (hold.live && hold.object == object && strcmp(hold.kind, kind) == 0)
            return true;
    return false;
}

std::vector<const void *> heldOf(const char *kind)
{
    std::vector<const void *> objects;
    for (const Hold &hold : ledger.holds)
        if (hold.live && strcmp(hold.kind, kind) == 0)
            objects.push_back(hold.object);
    return objects;
}

unsigned lastLeaks()
{
    return ledger.leaks;
}

} // namespace hosted
