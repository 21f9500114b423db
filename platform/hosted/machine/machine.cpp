/* SPDX-License-Identifier: MIT */
#include "machine.h"

#include "device_list.h"
#include "journal.h"
#include "ledger.h"
#include "memory.h"
#include "report.h"
#include "service.h"
#include "trace.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace hosted
{

namespace
{

struct Registered
{
    Rank rank;
    size_t order;
    Service *room;
};

std::vector<Registered> &registry()
{
    static std::vector<Registered> registered = []
    {
        std::vector<Registered> rooms;
        rooms.reserve(16); /* the machine's rooms are a dozen */
        return rooms;
    }();
    return registered;
}

struct Machine
{
    Description description;
    std::vector<Service *> services = rooms();
    size_t booted = 0;
};

std::unique_ptr<Machine> current;
bool lastRunFailed = false;

void shutDownServices(Machine &machine)
{
    while (machine.booted > 0)
        machine.services[--machine.booted]->shutdown();
}

void detachOutputs()
{
    detachTrace();
    detachJournal();
    detachReport();
    setFaults({});
}

} // namespace

RoomRegistration::RoomRegistration(Rank rank, Service &room)
{
    registry().push_back({rank, registry().size(), &room});
}

std::vector<Service *> rooms()
{
    std::vector<Registered> sorted = registry();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Registered &a, const Registered &b) { return a.rank < b.rank; });
    std::vector<Service *> ordered;
    ordered.reserve(sorted.size());
    for (const Registered &registered : sorted)
        ordered.push_back(registered.room);
    return ordered;
}

bool boot(Description description, const Channels &channels, std::string &error)
{
    if (current)
        shutdown();
    if (!resetMemory(error))
        return false;
    forgetDevices();
    current = std::make_unique<Machine>();
    current->description = std::move(description);
    for (Service *service : current->services)
    {
        if (!service->boot(current->description, channels, error))
        {
            if (error.empty())
                error = current->description.source +
                        ": the description does not fit the machine's memory (" +
                        std::to_string(arenaCapacity() >> 20) + " MiB)";
            /* Nothing is traced yet: what was booted goes without a word. */
            shutDownServices(*current);
            current.reset();
            return false;
        }
        ++current->booted;
    }
    attachTrace(channels.trace);
    attachJournal(channels.events);
    attachReport(channels);
    setFaults(current->description.faults);
    return true;
}

unsigned shutdown()
{
    if (!current)
        return 0;
    shutDownServices(*current);
    lastRunFailed = reportLostOutputs();
    detachOutputs();
    current.reset();
    return lastLeaks();
}

bool runFailed()
{
    return lastRunFailed;
}

} // namespace hosted
