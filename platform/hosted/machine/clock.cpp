/* SPDX-License-Identifier: MIT */
#include "clock.h"

#include "service.h"

#include <stdint.h>

namespace hosted
{

namespace
{

constexpr ULONG ticksPerSecond = machineTicksPerSecond;

class Clock : public Service
{
  public:
    bool boot(Description &, const Channels &, std::string &) override
    {
        ticks = 0;
        return true;
    }
    void shutdown() override {}

    uint64_t ticks = 0; /* wide enough that no wait turns the time back */
} machineClock;

const RoomRegistration registration(Rank::Clock, machineClock);

} // namespace

MachineTime tick()
{
    ++machineClock.ticks;
    return {(ULONG)(machineClock.ticks / ticksPerSecond),
            (ULONG)(machineClock.ticks % ticksPerSecond) * (1000000 / ticksPerSecond)};
}

void passTicks(ULONG ticks)
{
    machineClock.ticks += ticks;
}

unsigned long long ticksSinceBoot()
{
    return machineClock.ticks;
}

} // namespace hosted
