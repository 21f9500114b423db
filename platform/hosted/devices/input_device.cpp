#include "input_device.h"

#include "machine/service.h"

#include "input_stream.h"
#include "libraries/intuition.h"
#include "machine/memory.h"
#include "machine/trace.h"
#include "machine/journal.h"

#include <devices/input.h>
#include <devices/inputevent.h>
#include <exec/devices.h>

namespace hosted
{

namespace
{

/* What the device leaves in a record's subclass after carrying it out. */
constexpr UBYTE scratchSubClass = 0x5A;

class InputDevice : public Service
{
  public:
    bool boot(const Description &d, const Channels &, std::string &) override
    {
        device = nullptr;
        unit = nullptr;
        eventsReceived = 0;
        if (!d.input)
            return true;
        device = (struct Device *)allocateMemory(sizeof(struct Device), true);
        unit = (struct Unit *)allocateMemory(sizeof(struct Unit), true);
        if (!device || !unit)
            return false;
        device->dd_Library.lib_Node.ln_Name = (char *)"input.device";
        device->dd_Library.lib_Version = 53;
        nameObject(device, "device");
        nameObject(unit, "unit");
        return true;
    }
    void shutdown() override
    {
        device = nullptr;
        unit = nullptr;
    }

    struct Device *device = nullptr;
    struct Unit *unit = nullptr;
    unsigned eventsReceived = 0;
} input;

const RoomRegistration registration(Rank::Devices, input);

std::string bytesOf(const void *data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto *bytes = (const unsigned char *)data;
    for (size_t i = 0; i < length; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

bool isPointerPixel(const struct InputEvent &event)
{
    return event.ie_Class == IECLASS_NEWPOINTERPOS && event.ie_SubClass == IESUBCLASS_PIXEL;
}

void refuse(struct IORequest *request, BYTE error)
{
    request->io_Error = error;
}

/* `command=11 class=0x13 subclass=0x01 code=0x00FF qualifier=0x0000 screen="Workbench" x=100 y=50
 * bytes=...`: x and y from the pointer-position record, or else from ie_xy. */
std::string journalLine(UWORD command, const struct InputEvent &event, const struct IEPointerPixel *pixel)
{
    std::string line = "command=" + decimal(command) + " class=" + hex(event.ie_Class, 2) +
                       " subclass=" + hex(event.ie_SubClass, 2) + " code=" + hex(event.ie_Code, 4) +
                       " qualifier=" + hex(event.ie_Qualifier, 4);
    if (pixel)
        line +=
            " screen=" + (isScreen(pixel->iepp_Screen) ? quoted(screenName()) : nameOf(pixel->iepp_Screen)) +
            " x=" + decimal(pixel->iepp_Position.X) + " y=" + decimal(pixel->iepp_Position.Y);
    else
        line += " x=" + decimal(event.ie_position.ie_xy.ie_x) + " y=" + decimal(event.ie_position.ie_xy.ie_y);
    return line + " bytes=" + bytesOf(&event, sizeof event);
}

} // namespace

LONG inputDeviceOpen(ULONG unit, struct IORequest *request, ULONG flags)
{
    (void)flags;
    if (!input.device || unit != 0 || request->io_Message.mn_Length < sizeof(struct IOStdReq))
        return IOERR_OPENFAIL;
    request->io_Device = input.device;
    request->io_Unit = input.unit;
    request->io_Error = 0;
    ++input.device->dd_Library.lib_OpenCnt;
    return 0;
}

void inputDeviceClose(struct IORequest *request)
{
    (void)request;
    --input.device->dd_Library.lib_OpenCnt;
}

void inputDeviceBeginIO(struct IORequest *request)
{
    auto *std = (struct IOStdReq *)request;
    const UWORD command = std->io_Command;
    if (command != IND_WRITEEVENT && command != IND_ADDEVENT)
        return refuse(request, IOERR_NOCMD);
    const size_t size = sizeof(struct InputEvent);
    const size_t length = std->io_Length;
    if (length == 0 || length % size != 0 || (command == IND_WRITEEVENT && length != size))
        return refuse(request, IOERR_BADLENGTH);
    if (!readable(std->io_Data, length))
        return refuse(request, IOERR_BADADDRESS);
    auto *events = (struct InputEvent *)std->io_Data;
    const size_t count = length / size;
    if (command == IND_ADDEVENT)
        for (size_t i = 0; i < count; ++i)
            if ((events[i].ie_Class != IECLASS_RAWKEY && events[i].ie_Class != IECLASS_RAWMOUSE) ||
                events[i].ie_Class != events[0].ie_Class)
                return refuse(request, IOERR_NOCMD);
    const struct IEPointerPixel *pixel = nullptr;
    if (isPointerPixel(events[0]))
    {
        pixel = (const struct IEPointerPixel *)events[0].ie_position.ie_addr;
        if (!readable(pixel, sizeof(struct IEPointerPixel)))
            return refuse(request, IOERR_BADADDRESS);
    }
    for (size_t i = 0; i < count; ++i)
    {
        struct InputEvent &event = events[i];
        /* The record as the device received it, before the stream takes the event. */
        const std::string line = journaling() ? journalLine(command, event, pixel) : std::string();
        /* An event the stream could not take (its display gone) did not enter it: the request fails. */
        if (!enterEvent(event, pixel, pixel && isScreen(pixel->iepp_Screen)))
            return refuse(request, IOERR_ABORTED);
        journal(line);
        ++input.eventsReceived;
        event.ie_TimeStamp.Seconds = input.eventsReceived / 50;
        event.ie_TimeStamp.Microseconds = (input.eventsReceived % 50) * 20000;
        event.ie_SubClass = scratchSubClass;
    }
    std->io_Actual = (ULONG)length;
    request->io_Error = 0;
}

} // namespace hosted
