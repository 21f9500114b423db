/* SPDX-License-Identifier: MIT */
/* What a pointer backend does for the input stream. Free of the platform's records, so that a backend
 * can include the host's own headers (X11 has its own Window and Screen). */
#ifndef MIVORA_HOSTED_INPUT_BACKEND_H
#define MIVORA_HOSTED_INPUT_BACKEND_H

#include <stdint.h>

namespace hosted
{

/* Each call that reaches a display server returns once the server has carried it out, and false when
 * it could not be (the connection lost, a request refused, no answer in time): failure() says why, and
 * every later call fails at once. */
class InputBackend
{
  public:
    virtual ~InputBackend() = default;
    virtual const char *name() const = 0;
    /* The screen the pointer lives on, read once at boot. */
    virtual void screenSize(int16_t &width, int16_t &height) = 0;
    /* Where the pointer is now, relative to the screen's top-left corner, read from the pointer itself. */
    virtual bool pointer(int16_t &x, int16_t &y) = 0;
    /* Where the pointer is after the events this backend delivered, when it knows without asking. */
    virtual bool position(int16_t &x, int16_t &y) { return pointer(x, y); }
    /* Absolute placement; what happens outside the screen is the backend's (the server's) business. */
    virtual bool moveTo(int16_t x, int16_t y) = 0;
    virtual bool moveBy(int16_t dx, int16_t dy) = 0;
    /* button: 1 left, 2 middle, 3 right. */
    virtual bool button(int button, bool down) = 0;
    /* Why a call failed, once one has; empty while all is well. */
    virtual const char *failure() const { return ""; }
    /* At the end of the run: puts right what a failure left behind on the display (a button held), if
     * it can; a line that says what was left, or empty. */
    virtual const char *finish() { return ""; }
};

} // namespace hosted

#endif
