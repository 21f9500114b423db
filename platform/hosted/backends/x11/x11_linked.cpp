/* SPDX-License-Identifier: MIT */
/* The X11 backend linked into the program itself (the static programs): nothing to load, the backend is
 * made at once. */
#include "x11_module.h"

#include "machine/backend_registry.h"

extern "C" hosted::InputBackend *mivora_make_x11_backend(char *error, size_t size);

namespace hosted
{

namespace
{

std::unique_ptr<InputBackend> loadX11Backend(const Description &, std::string &error)
{
    char problem[512] = ""; /* the longest line: a cut DISPLAY and a cut reason */
    InputBackend *backend = mivora_make_x11_backend(problem, sizeof problem);
    if (!backend)
        error = problem;
    return std::unique_ptr<InputBackend>(backend);
}

const BackendRegistration registration("x11", loadX11Backend);

} // namespace

} // namespace hosted
