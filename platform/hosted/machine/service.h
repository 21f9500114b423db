/* SPDX-License-Identifier: MIT */
/* A service of the hosted machine (exec, dos, intuition, input.device, ...): a room that owns its state,
 * takes it up from the description at boot and gives it up at shutdown, writing its end state. Each
 * room registers itself with the machine, at its place in the machine's order. */
#ifndef MIVORA_HOSTED_SERVICE_H
#define MIVORA_HOSTED_SERVICE_H

#include "description.h"
#include "sinks.h"

#include <string>
#include <vector>

namespace hosted
{

class Service
{
  public:
    virtual ~Service() = default;
    /* False, with one line in `error`, when the machine cannot have what the description asks. A room may
     * take over what it keeps of the description (Workbench takes the icons' paths, so that they are
     * held once). */
    virtual bool boot(Description &description, const Channels &channels, std::string &error) = 0;
    /* Writes the end state (trace lines, leaks) and gives up the state. */
    virtual void shutdown() = 0;
};

/* Where each room stands: the machine boots the rooms in this order and shuts them down in the reverse
 * one. The ledger is first, so that it names what the others make and, last down, finds what is still
 * held after them; the Workbench's end state follows the pointer's, which the input stream writes;
 * a device comes after the libraries that use it. */
enum class Rank
{
    Ledger = 10,
    Clock = 15,
    Workbench = 20,
    InputStream = 30,
    Exec = 40,
    Dos = 50,
    Console = 60,
    Intuition = 70,
    Devices = 80, /* each device, in the order its room registers */
};

/* A room's registration, made as the program starts: `static const RoomRegistration r(Rank::Exec, exec);`. */
struct RoomRegistration
{
    RoomRegistration(Rank rank, Service &room);
};
/* The rooms, in boot order. */
std::vector<Service *> rooms();

} // namespace hosted

#endif
