#include "machine.h"

#include "libraries/console.h"
#include "libraries/dos.h"
#include "libraries/exec.h"
#include "devices/input_device.h"
#include "devices/input_stream.h"
#include "libraries/intuition.h"
#include "ledger.h"
#include "memory.h"
#include "records.h"
#include "test_seams.h"
#include "trace.h"
#include "libraries/workbench.h"

#include <memory>
#include <vector>

namespace hosted
{

namespace
{

struct Machine
{
    Description description;
    Channels channels;
    /* Booted in this order and shut down in the reverse one. The ledger comes first, so that it names
     * what the others make and, last down, finds what is still held after them; the Workbench's end
     * state follows the pointer's, which the input stream writes. */
    std::vector<Service *> services = {&ledgerService(),    &workbenchService(),  &inputStreamService(),
                                       &execService(),      &dosService(),        &consoleService(),
                                       &intuitionService(), &inputDeviceService()};
    size_t booted = 0;
};

std::unique_ptr<Machine> current;
bool lastRunFailed = false;

/* `# boot simulated screen="Workbench" 1024x768 pointer=512,384 sizes ...`: the machine as booted. */
std::string bootLine()
{
    const struct Screen *shown = screen();
    WORD x, y;
    const bool known = knownPointer(x, y);
    return std::string("boot ") + backendName() + " screen=" + quoted(screenName(), std::string::npos) + " " +
           std::to_string(shown->Width) + "x" + std::to_string(shown->Height) +
           (screenIsPublic() ? "" : " not public") +
           " pointer=" + (known ? std::to_string(x) + "," + std::to_string(y) : "unread") +
           " sizes InputEvent=" + std::to_string(sizeof(struct InputEvent)) +
           " IOStdReq=" + std::to_string(sizeof(struct IOStdReq)) +
           " IEPointerPixel=" + std::to_string(sizeof(struct IEPointerPixel));
}

void shutDownServices(Machine &machine)
{
    while (machine.booted > 0)
        machine.services[--machine.booted]->shutdown();
}

} // namespace

bool boot(const Description &description, const Channels &channels, std::string &error)
{
    if (current)
        shutdown();
    if (!resetMemory(error))
        return false;
    testSeams() = TestSeams();
    current = std::make_unique<Machine>();
    current->description = description;
    current->channels = channels;
    for (Service *service : current->services)
    {
        if (!service->boot(current->description, current->channels, error))
        {
            if (error.empty())
                error = "MIVORA_MACHINE: the description does not fit the machine's memory (" +
                        std::to_string(arenaCapacity() >> 20) + " MiB)";
            /* Nothing is traced yet: what was booted goes without a word. */
            shutDownServices(*current);
            current.reset();
            return false;
        }
        ++current->booted;
    }
    attachTrace(current->channels, current->description.faults);
    if (tracing())
        traceState(bootLine());
    return true;
}

unsigned shutdown()
{
    if (!current)
        return 0;
    shutDownServices(*current);
    lastRunFailed = reportLostOutputs();
    detachTrace();
    current.reset();
    return lastLeaks();
}

bool runFailed()
{
    return lastRunFailed;
}

} // namespace hosted
