/* SPDX-License-Identifier: MIT */
#include "clock.h"

#include "service.h"

namespace hosted
{

namespace
{

constexpr ULONG ticksPerSecond = 50;

class Clock : public Service
{
  public:
    bool boot(const Description &, const Channels &, std::string &) override
    {
        ticks = 0;
        return true;
    }
    void shutdown() override {}

    unsigned ticks = 0;
} machineClock;

const RoomRegistration registration(Rank::Clock, machineClock);

} // namespace

MachineTime tick()
{
    ++machineClock.ticks;
    return {machineClock.ticks / ticksPerSecond,
            (machineClock.ticks % ticksPerSecond) * (1000000 / ticksPerSecond)};
}

} // namespace hosted
