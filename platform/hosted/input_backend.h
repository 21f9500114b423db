/* What a pointer backend does for the input stream. Free of the platform's records, so that a backend
 * can include the host's own headers (X11 has its own Window and Screen). */
#ifndef MIVORA_HOSTED_INPUT_BACKEND_H
#define MIVORA_HOSTED_INPUT_BACKEND_H

#include <stdint.h>

namespace hosted
{

class InputBackend
{
  public:
    virtual ~InputBackend() = default;
    virtual const char *name() const = 0;
    /* The screen the pointer lives on, read once at boot. */
    virtual void screenSize(int16_t &width, int16_t &height) = 0;
    /* Where the pointer is now, relative to the screen's top-left corner, read from the pointer itself. */
    virtual void pointer(int16_t &x, int16_t &y) = 0;
    /* Where the pointer is after the events this backend delivered, when it knows without asking. */
    virtual bool position(int16_t &x, int16_t &y)
    {
        pointer(x, y);
        return true;
    }
    /* Absolute placement; what happens outside the screen is the backend's (the server's) business. */
    virtual void moveTo(int16_t x, int16_t y) = 0;
    virtual void moveBy(int16_t dx, int16_t dy) = 0;
    /* button: 1 left, 2 middle, 3 right. Returns once the event has been carried out. */
    virtual void button(int button, bool down) = 0;
};

} // namespace hosted

#endif
