/* SPDX-License-Identifier: MIT */
/* A program built without the X libraries: display=x11 is one line that says so. */
#include "x11_module.h"

namespace hosted
{

std::unique_ptr<InputBackend> loadX11Backend(std::string &error)
{
    error = noX11Backend;
    return nullptr;
}

} // namespace hosted
