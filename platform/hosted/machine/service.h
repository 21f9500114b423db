/* A service of the hosted machine (exec, dos, intuition, input.device, ...): a room that owns its state,
 * takes it up from the description at boot and gives it up at shutdown, writing its end state. The
 * machine keeps the ordered list of them. */
#ifndef MIVORA_HOSTED_SERVICE_H
#define MIVORA_HOSTED_SERVICE_H

#include "description.h"
#include "sinks.h"

#include <string>

namespace hosted
{

class Service
{
  public:
    virtual ~Service() = default;
    /* False, with one line in `error`, when the machine cannot have what the description asks. */
    virtual bool boot(const Description &description, const Channels &channels, std::string &error) = 0;
    /* Writes the end state (trace lines, leaks) and gives up the state. */
    virtual void shutdown() = 0;
};

} // namespace hosted

#endif
