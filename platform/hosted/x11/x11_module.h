/* The X11 backend lives in a module (mivora_x11.so) that only a machine asking for display=x11 loads,
 * and with it the X libraries; the programs themselves link no X library. */
#ifndef MIVORA_HOSTED_X11_MODULE_H
#define MIVORA_HOSTED_X11_MODULE_H

#include "../input_backend.h"

#include <memory>
#include <string>

namespace hosted
{

/* The backend on the X server that DISPLAY names; none, with one line in `error`, when the module or
 * the display cannot be had. */
std::unique_ptr<InputBackend> loadX11Backend(std::string &error);

} // namespace hosted

#endif
