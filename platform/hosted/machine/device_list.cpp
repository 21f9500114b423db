/* SPDX-License-Identifier: MIT */
#include "device_list.h"

#include "memory.h"
#include "names.h"

#include <exec/devices.h>

#include <string.h>
#include <vector>

namespace hosted
{

namespace
{

std::vector<DeviceCalls> devices;

} // namespace

bool makeDeviceRecords(const char *name, UWORD version, struct Device *&device, struct Unit *&unit)
{
    device = (struct Device *)allocateMemory(sizeof(struct Device), true);
    unit = (struct Unit *)allocateMemory(sizeof(struct Unit), true);
    if (!device || !unit)
        return false;
    device->dd_Library.lib_Node.ln_Name = (char *)name;
    device->dd_Library.lib_Version = version;
    nameObject(device, "device");
    nameObject(unit, "unit");
    return true;
}

void registerDevice(const DeviceCalls &calls)
{
    devices.push_back(calls);
}

const DeviceCalls *findDevice(const char *name)
{
    for (const DeviceCalls &device : devices)
        if (name && strcmp(device.name, name) == 0)
            return &device;
    return nullptr;
}

void forgetDevices()
{
    devices.clear();
}

} // namespace hosted
