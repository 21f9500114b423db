/* SPDX-License-Identifier: MIT */
/* input.device: a device of the machine, which exec opens requests on by name and hands them to. Two
 * commands: IND_WRITEEVENT (one event of any class, passed on as given) and IND_ADDEVENT (raw key or raw
 * mouse events, io_Length a multiple of the record's size, one class per request; any other class is
 * IOERR_NOCMD). Like the platform's, the device stamps each event's time and, after each DoIO, overwrites
 * the record's time stamp and subclass, as the platform does not promise to leave it as it was. Every
 * event it takes is journalled and enters the input stream. */
#include "input_stream.h"
#include "machine/call.h"
#include "machine/clock.h"
#include "machine/device_list.h"
#include "machine/journal.h"
#include "machine/memory.h"
#include "machine/service.h"

#include <devices/input.h>
#include <devices/inputevent.h>
#include <exec/devices.h>

namespace hosted
{

namespace
{

/* What the device leaves in a record's subclass after carrying it out. */
constexpr UBYTE scratchSubClass = 0x5A;

LONG openUnit(ULONG unit, struct IORequest *request, ULONG flags);
void closeUnit(struct IORequest *request);
void beginIO(struct IORequest *request);
std::string describe(const struct IORequest *request);

class InputDevice : public Service
{
  public:
    /* The device, unless the description has none. */
    bool boot(Description &d, const Channels &, std::string &) override
    {
        device = nullptr;
        unit = nullptr;
        if (!d.input)
            return true;
        if (!makeDeviceRecords("input.device", 53, device, unit))
            return false;
        registerDevice({"input.device", openUnit, closeUnit, beginIO, describe});
        return true;
    }
    void shutdown() override
    {
        device = nullptr;
        unit = nullptr;
    }

    struct Device *device = nullptr;
    struct Unit *unit = nullptr;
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
    {
        const char *screen = screenNamed(pixel->iepp_Screen);
        line += " screen=" + (screen ? quoted(screen) : nameOf(pixel->iepp_Screen)) +
                " x=" + decimal(pixel->iepp_Position.X) + " y=" + decimal(pixel->iepp_Position.Y);
    }
    else
        line += " x=" + decimal(event.ie_position.ie_xy.ie_x) + " y=" + decimal(event.ie_position.ie_xy.ie_y);
    return line + " bytes=" + bytesOf(&event, sizeof event);
}

/* Binds an open request to the device: 0, or IOERR_OPENFAIL when the unit is not 0 or the request is
 * too small for the device's commands. */
LONG openUnit(ULONG unit, struct IORequest *request, ULONG flags)
{
    (void)flags;
    if (unit != 0 || request->io_Message.mn_Length < sizeof(struct IOStdReq))
        return IOERR_OPENFAIL;
    request->io_Device = input.device;
    request->io_Unit = input.unit;
    request->io_Error = 0;
    ++input.device->dd_Library.lib_OpenCnt;
    return 0;
}

void closeUnit(struct IORequest *)
{
    --input.device->dd_Library.lib_OpenCnt;
}

/* `ioreq#1{io_Command=11, io_Length=22, io_Data=mem#1}`: the request's command and its data. */
std::string describe(const struct IORequest *request)
{
    if (!readable(request, sizeof(struct IOStdReq)))
        return nameOf(request);
    const auto *std = (const struct IOStdReq *)request;
    return nameOf(request) + "{io_Command=" + decimal(std->io_Command) +
           ", io_Length=" + decimal(std->io_Length) + ", io_Data=" + nameOf(std->io_Data) + "}";
}

/* Carries out the request's command; the outcome is in io_Error. */
void beginIO(struct IORequest *request)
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
        const MachineTime now = tick();
        if (!enterEvent(event, pixel, pixel && screenNamed(pixel->iepp_Screen), now))
            return refuse(request, IOERR_ABORTED);
        journal(line);
        event.ie_TimeStamp.Seconds = now.seconds;
        event.ie_TimeStamp.Microseconds = now.microseconds;
        event.ie_SubClass = scratchSubClass;
    }
    std->io_Actual = (ULONG)length;
    request->io_Error = 0;
}

} // namespace

} // namespace hosted
