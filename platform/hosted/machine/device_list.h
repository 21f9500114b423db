/* SPDX-License-Identifier: MIT */
/* The devices the machine has, as exec finds them by name: each device's room makes its records and
 * registers the device at its boot, with the calls that serve its requests; exec opens a request on the
 * device named and hands it the requests open on it. */
#ifndef MIVORA_HOSTED_DEVICE_LIST_H
#define MIVORA_HOSTED_DEVICE_LIST_H

#include <exec/io.h>

#include <string>

namespace hosted
{

struct DeviceCalls
{
    const char *name;
    /* OpenDevice: binds the request to the device (io_Device, io_Unit, io_Error); 0, or the error. */
    LONG (*open)(ULONG unit, struct IORequest *request, ULONG flags);
    void (*close)(struct IORequest *request);
    /* Carries the request out; the outcome is in io_Error. */
    void (*beginIO)(struct IORequest *request);
    /* What DoIO is asked to do, as the trace shows it: `ioreq#1{io_Command=11, ...}`. */
    std::string (*describe)(const struct IORequest *request);
};

/* A device's own records, as every device has them: its Device (a library node with the device's name
 * and version) and its Unit, in machine memory, named for the trace; false when they do not fit. */
bool makeDeviceRecords(const char *name, UWORD version, struct Device *&device, struct Unit *&unit);

void registerDevice(const DeviceCalls &calls);
/* The device of that name, or none. */
const DeviceCalls *findDevice(const char *name);
/* A new machine has no devices until their rooms boot. */
void forgetDevices();

} // namespace hosted

#endif
