/* SPDX-License-Identifier: MIT */
#include "x11_module.h"

#include "machine/backend_registry.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

namespace hosted
{

namespace
{

/* Where the module is: MIVORA_X11_MODULE, else lib/ beside the program's folder, else where it was
 * built (none when this build has no X libraries). */
std::string modulePath()
{
    const char *path = getenv("MIVORA_X11_MODULE");
    if (path && *path)
        return path;
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0)
    {
        std::string beside(program, (size_t)length);
        beside = beside.substr(0, beside.rfind('/')) + "/../lib/mivora_x11.so";
        if (access(beside.c_str(), R_OK) == 0)
            return beside;
    }
    return MIVORA_X11_MODULE_PATH;
}

std::unique_ptr<InputBackend> loadX11Backend(const Description &, std::string &error)
{
    typedef InputBackend *(*Factory)(char *error, size_t size);
    const std::string path = modulePath();
    if (path.empty())
    {
        error = noX11Backend;
        return nullptr;
    }
    /* Lazy binding: the X libraries' calls are resolved as they are made, as for a program linked with
     * them. */
    void *module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module)
    {
        error = std::string("display=x11: cannot load the X11 module: ") + dlerror();
        return nullptr;
    }
    auto factory = (Factory)dlsym(module, "mivora_make_x11_backend");
    if (!factory)
    {
        error = "display=x11: the X11 module has no backend";
        return nullptr;
    }
    char problem[512] = ""; /* the longest line: a cut DISPLAY and a cut reason */
    InputBackend *backend = factory(problem, sizeof problem);
    if (!backend)
        error = problem;
    return std::unique_ptr<InputBackend>(backend);
}

const BackendRegistration registration("x11", loadX11Backend);

} // namespace

} // namespace hosted
