/* SPDX-License-Identifier: MIT */
#include "input_stream.h"

#include "machine/service.h"

#include "backends/input_backend.h"
#include "machine/backend_registry.h"
#include "machine/report.h"
#include "machine/trace.h"

#include <memory>

namespace hosted
{

namespace
{

class InputStream : public Service
{
  public:
    bool boot(Description &description, const Channels &, std::string &error) override
    {
        const BackendFactory make = backendNamed(description.display);
        backend = make ? make(description, error) : nullptr;
        if (!make)
            error = "display=" + description.display + ": this program has no such display";
        if (!backend)
            return false;
        pointerKnown = backend->position(pointerX, pointerY);
        leftDown = false;
        follower = nullptr;
        buttonFollower = nullptr;
        screenNamer = nullptr;
        failureReported = false;
        return true;
    }

    /* Where the pointer ended and the left button's state. */
    void shutdown() override
    {
        const char *left = backend->finish();
        if (left[0])
            machineFault(left);
        if (tracing())
        {
            traceState("pointer " + pointerText());
            traceState(leftDown ? "button down" : "button up");
        }
        backend.reset();
        follower = nullptr;
        buttonFollower = nullptr;
    }

    std::string pointerText() const
    {
        return pointerKnown ? std::to_string(pointerX) + "," + std::to_string(pointerY) : "unread";
    }

    void moved()
    {
        if (!backend->position(pointerX, pointerY))
            backend->pointer(pointerX, pointerY);
        pointerKnown = true;
        if (follower)
            follower(pointerX, pointerY);
    }

    /* The first failure of a run is reported; the backend fails every call after it at once. */
    bool delivered(bool done)
    {
        if (!done && !failureReported)
        {
            failureReported = true;
            machineFault(backend->failure());
        }
        return done;
    }

    std::unique_ptr<InputBackend> backend;
    WORD pointerX = 0, pointerY = 0;
    bool pointerKnown = false; /* a real display's pointer is read only when needed */
    bool leftDown = false;
    bool failureReported = false;
    std::function<void(WORD, WORD)> follower;
    std::function<void(bool, MachineTime)> buttonFollower;
    const char *(*screenNamer)(const void *screen) = nullptr;
} stream;

const RoomRegistration registration(Rank::InputStream, stream);

} // namespace

bool enterEvent(const struct InputEvent &event, const struct IEPointerPixel *pixel, bool onScreen,
                MachineTime when)
{
    InputBackend &backend = *stream.backend;
    bool moved = false;
    if (pixel)
    {
        /* A position on a screen the machine does not have places nothing. */
        if (onScreen)
        {
            if (!stream.delivered(backend.moveTo(pixel->iepp_Position.X, pixel->iepp_Position.Y)))
                return false;
            moved = true;
        }
    }
    else if (event.ie_Class == IECLASS_RAWMOUSE)
    {
        /* Raw mouse positions are relative movements only when the qualifier says so; absolute raw
         * positions (tablets) are not modelled, and leave the pointer where it is. */
        if ((event.ie_Qualifier & IEQUALIFIER_RELATIVEMOUSE) &&
            (event.ie_position.ie_xy.ie_x || event.ie_position.ie_xy.ie_y))
        {
            if (!stream.delivered(backend.moveBy(event.ie_position.ie_xy.ie_x, event.ie_position.ie_xy.ie_y)))
                return false;
            moved = true;
        }
        const UWORD button = event.ie_Code & (UWORD)~IECODE_UP_PREFIX;
        const bool down = !(event.ie_Code & IECODE_UP_PREFIX);
        if (event.ie_Code != IECODE_NOBUTTON && button >= IECODE_LBUTTON && button <= IECODE_MBUTTON)
        {
            static const int buttons[] = {1, 3, 2};
            if (!stream.delivered(backend.button(buttons[button - IECODE_LBUTTON], down)))
                return false;
            if (button == IECODE_LBUTTON)
            {
                stream.leftDown = down;
                if (stream.buttonFollower)
                    stream.buttonFollower(down, when);
            }
        }
    }
    if (moved)
        stream.moved();
    return true;
}

void inputScreenSize(WORD &width, WORD &height)
{
    stream.backend->screenSize(width, height);
}

bool readPointer(WORD &x, WORD &y)
{
    WORD readX, readY;
    const bool read = stream.delivered(stream.backend->pointer(readX, readY));
    if (read)
    {
        stream.pointerX = readX;
        stream.pointerY = readY;
        stream.pointerKnown = true;
    }
    x = stream.pointerX;
    y = stream.pointerY;
    return read;
}

bool knownPointer(WORD &x, WORD &y)
{
    x = stream.pointerX;
    y = stream.pointerY;
    return stream.pointerKnown;
}

bool leftButtonDown()
{
    return stream.leftDown;
}

const char *backendName()
{
    return stream.backend->name();
}

void followPointer(const std::function<void(WORD x, WORD y)> &follower)
{
    stream.follower = follower;
}

void followLeftButton(const std::function<void(bool down, MachineTime when)> &follower)
{
    stream.buttonFollower = follower;
}

void nameScreensWith(const char *(*namer)(const void *screen))
{
    stream.screenNamer = namer;
}

const char *screenNamed(const void *screen)
{
    return screen && stream.screenNamer ? stream.screenNamer(screen) : nullptr;
}

} // namespace hosted
