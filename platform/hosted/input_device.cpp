/* input.device: OpenDevice, CloseDevice and DoIO with IND_WRITEEVENT and IND_ADDEVENT, and the
 * event journal. Like the platform's, the device stamps each event's time and does not leave the
 * caller's record as it was. */
#include "input_stream.h"
#include "services.h"

#include <string.h>

namespace hosted
{

namespace
{

/* What the device leaves in a record's subclass after carrying it out. */
constexpr UBYTE scratchSubClass = 0x5A;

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

std::string hex2(unsigned value)
{
    return hex(value, 2);
}
std::string hex4(unsigned value)
{
    return hex(value, 4);
}

bool isPointerPixel(const struct InputEvent &event)
{
    return event.ie_Class == IECLASS_NEWPOINTERPOS && event.ie_SubClass == IESUBCLASS_PIXEL;
}

LONG refuse(struct IORequest *request, BYTE error)
{
    request->io_Error = error;
    return error;
}

} // namespace

std::string describeRequest(const struct IORequest *request)
{
    if (!request || !readable(request, sizeof(struct IOStdReq)))
        return nameOf(request);
    const auto *std = (const struct IOStdReq *)request;
    return nameOf(request) + "{io_Command=" + decimal(std->io_Command) +
           ", io_Length=" + decimal(std->io_Length) + ", io_Data=" + nameOf(std->io_Data) + "}";
}

/* OpenDevice("input.device", 0, request, 0): 0, the request bound to the device; or IOERR_OPENFAIL,
 * also in io_Error, with io_Device none. */
LONG openDevice(CONST_STRPTR name, ULONG unit, struct IORequest *request, ULONG flags, Call &call)
{
    (void)flags;
    if (!request || !held("ioreq", request))
    {
        misuse("OpenDevice(" + nameOf(request) + "): not a request that exists");
        return IOERR_OPENFAIL;
    }
    if (held("device", request))
    {
        misuse("OpenDevice(" + nameOf(request) + "): the request is already open");
        return IOERR_OPENFAIL;
    }
    Machine &m = machine();
    const bool fits = request->io_Message.mn_Length >= sizeof(struct IOStdReq);
    if (call.injected() || !m.inputDevice || !name || strcmp(name, "input.device") != 0 || unit != 0 || !fits)
    {
        request->io_Device = nullptr;
        request->io_Unit = nullptr;
        return refuse(request, IOERR_OPENFAIL);
    }
    request->io_Device = m.inputDevice;
    request->io_Unit = m.inputUnit;
    request->io_Error = 0;
    ++m.inputDevice->dd_Library.lib_OpenCnt;
    hold("device", request, call.text());
    return 0;
}

void closeDevice(struct IORequest *request)
{
    if (!request || !release("device", request))
    {
        misuse("CloseDevice(" + nameOf(request) + "): the device is not open on it");
        return;
    }
    --machine().inputDevice->dd_Library.lib_OpenCnt;
    /* As on the platform, a closed request points nowhere, so that using it again shows. */
    request->io_Device = (struct Device *)(uintptr_t)-1;
    request->io_Unit = (struct Unit *)(uintptr_t)-1;
}

/* DoIO(request): carries out IND_WRITEEVENT (one event, any class) or IND_ADDEVENT (raw key or raw mouse
 * events, io_Length a multiple of the record's size), and returns io_Error. */
LONG doIO(struct IORequest *request, Call &call)
{
    if (!request || !held("device", request))
    {
        misuse("DoIO(" + nameOf(request) + "): the device is not open on it");
        return IOERR_NOCMD;
    }
    Machine &m = machine();
    auto *std = (struct IOStdReq *)request;
    const UWORD command = std->io_Command;
    if (call.injected())
        return refuse(request, IOERR_ABORTED);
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
        std::string line = "command=" + decimal(command) + " class=" + hex2(event.ie_Class) +
                           " subclass=" + hex2(event.ie_SubClass) + " code=" + hex4(event.ie_Code) +
                           " qualifier=" + hex4(event.ie_Qualifier);
        if (pixel)
        {
            const bool known = pixel->iepp_Screen == m.screen;
            line += " screen=" + (known ? quoted(m.screenName) : nameOf(pixel->iepp_Screen)) +
                    " x=" + decimal(pixel->iepp_Position.X) + " y=" + decimal(pixel->iepp_Position.Y);
        }
        else
            line +=
                " x=" + decimal(event.ie_position.ie_xy.ie_x) + " y=" + decimal(event.ie_position.ie_xy.ie_y);
        journal(line + " bytes=" + bytesOf(&event, size));
        ++m.eventsReceived;
        enterEvent(event, pixel);
        event.ie_TimeStamp.Seconds = m.eventsReceived / 50;
        event.ie_TimeStamp.Microseconds = (m.eventsReceived % 50) * 20000;
        event.ie_SubClass = scratchSubClass;
    }
    std->io_Actual = (ULONG)length;
    request->io_Error = 0;
    return 0;
}

} // namespace hosted
