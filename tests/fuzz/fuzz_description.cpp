/* Fuzzing the machine description: a clear one-line error or a machine that boots and shuts down. */
#include "machine.h"

#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    hosted::Description description;
    std::string error;
    if (!hosted::parseDescription(text, description, error))
    {
        if (error.empty() || error.find('\n') != std::string::npos)
            abort();
        return 0;
    }
    if (description.display != "simulated")
        return 0; /* a real display is not the fuzzer's to open */
    std::string trace, errors;
    hosted::Channels channels;
    channels.trace.text = &trace;
    channels.error.text = &errors;
    if (!hosted::boot(description, channels, error))
        abort();
    if (hosted::shutdown() != 0 || !errors.empty())
        abort();
    return 0;
}
