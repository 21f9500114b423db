/* The machine's input stream: every event that input.device accepts enters it here, and here only.
 * A backend takes the events to a pointer: the simulated one (default), or a real display server. */
#ifndef MIVORA_HOSTED_INPUT_STREAM_H
#define MIVORA_HOSTED_INPUT_STREAM_H

#include "input_backend.h"
#include "machine.h"

#include <memory>
#include <string>

namespace hosted
{

std::unique_ptr<InputBackend> makeSimulatedBackend(Machine &machine);
/* The X11 backend lives in a module loaded only when asked for; false and a line in `error` without it. */
std::unique_ptr<InputBackend> makeX11Backend(std::string &error);

/* Enters one event. A pointer-position event names its screen and position through `pixel`. */
void enterEvent(const struct InputEvent &event, const struct IEPointerPixel *pixel);

} // namespace hosted

#endif
