/* SPDX-License-Identifier: MIT */
/* A program built without the X libraries: display=x11 is one line that says so. */
#include "x11_module.h"

#include "machine/backend_registry.h"

namespace hosted
{

namespace
{

std::unique_ptr<InputBackend> loadX11Backend(const Description &, std::string &error)
{
    error = noX11Backend;
    return nullptr;
}

const BackendRegistration registration("x11", loadX11Backend);

} // namespace

} // namespace hosted
