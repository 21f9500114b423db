/* SPDX-License-Identifier: MIT */
/* The X11 backend: linked into the static programs (x11_linked.cpp), or, in the other builds, a module
 * (mivora_x11.so) that only a machine asking for display=x11 loads, and with it the X libraries, so that
 * those programs link no X library (x11_module.cpp); a build without the X libraries has neither
 * (x11_absent.cpp). */
#ifndef MIVORA_HOSTED_X11_MODULE_H
#define MIVORA_HOSTED_X11_MODULE_H

#include "backends/input_backend.h"

#include <memory>
#include <string>

namespace hosted
{

/* What a build without the X libraries says when display=x11 is asked for. */
constexpr const char *noX11Backend =
    "display=x11: this build has no X11 module (it was built without the X libraries)";

/* Each of the three registers the backend `display=x11`: the one on the X server that DISPLAY names;
 * none, with one line in `error`, when the module or the display cannot be had. */

} // namespace hosted

#endif
