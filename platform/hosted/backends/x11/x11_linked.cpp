/* SPDX-License-Identifier: MIT */
/* The X11 backend linked into the program itself (the static programs): nothing to load, the backend is
 * made at once. */
#include "x11_module.h"

extern "C" hosted::InputBackend *mivora_make_x11_backend(char *error, size_t size);

namespace hosted
{

std::unique_ptr<InputBackend> loadX11Backend(std::string &error)
{
    char problem[512] = ""; /* the longest line: a cut DISPLAY and a cut reason */
    InputBackend *backend = mivora_make_x11_backend(problem, sizeof problem);
    if (!backend)
        error = problem;
    return std::unique_ptr<InputBackend>(backend);
}

} // namespace hosted
