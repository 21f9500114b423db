/* input.device: the device exec opens a request on and hands each request to. Two commands:
 * IND_WRITEEVENT (one event of any class, passed on as given) and IND_ADDEVENT (raw key or raw mouse
 * events, io_Length a multiple of the record's size, one class per request). Like the platform's, the
 * device stamps each event's time and does not leave the caller's record as it was. Every event it
 * takes is journalled and enters the input stream. */
#ifndef MIVORA_HOSTED_INPUT_DEVICE_H
#define MIVORA_HOSTED_INPUT_DEVICE_H

#include <exec/io.h>

namespace hosted
{

/* Binds an open request to the device: 0, or IOERR_OPENFAIL when the device is missing, the unit is not
 * 0 or the request is too small for the device's commands. */
LONG inputDeviceOpen(ULONG unit, struct IORequest *request, ULONG flags);
void inputDeviceClose(struct IORequest *request);
/* Carries out the request's command; the outcome is in io_Error. */
void inputDeviceBeginIO(struct IORequest *request);

} // namespace hosted

#endif
