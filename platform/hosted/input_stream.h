/* The machine's input stream: every event that input.device accepts enters it here, and here only.
 * A backend takes the events to a pointer: the simulated one (default), or a real display server. */
#ifndef MIVORA_HOSTED_INPUT_STREAM_H
#define MIVORA_HOSTED_INPUT_STREAM_H

#include "machine.h"

#include <memory>
#include <string>

namespace hosted
{

class InputBackend
{
  public:
    virtual ~InputBackend() = default;
    virtual const char *name() const = 0;
    /* The screen the pointer lives on, read once at boot. */
    virtual void screenSize(WORD &width, WORD &height) = 0;
    /* Where the pointer is now, relative to the screen's top-left corner. */
    virtual void pointer(WORD &x, WORD &y) = 0;
    /* Absolute placement; what happens outside the screen is the backend's (the server's) business. */
    virtual void moveTo(WORD x, WORD y) = 0;
    virtual void moveBy(WORD dx, WORD dy) = 0;
    /* button: 1 left, 2 middle, 3 right. Returns once the event has been carried out. */
    virtual void button(int button, bool down) = 0;
};

std::unique_ptr<InputBackend> makeSimulatedBackend(Machine &machine);
/* The X11 backend lives in a module loaded only when asked for; false and a line in `error` without it. */
std::unique_ptr<InputBackend> makeX11Backend(std::string &error);

/* Enters one event. A pointer-position event names its screen and position through `pixel`. */
void enterEvent(const struct InputEvent &event, const struct IEPointerPixel *pixel);

} // namespace hosted

#endif
