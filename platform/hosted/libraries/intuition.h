/* SPDX-License-Identifier: MIT */
/* intuition: the default public screen and its locks. The screen's MouseX and MouseY follow the pointer,
 * as Intuition follows the input stream. */
#ifndef MIVORA_HOSTED_INTUITION_H
#define MIVORA_HOSTED_INTUITION_H

#include "machine/call.h"

#include <intuition/screens.h>

#include <string>

namespace hosted
{

struct Screen *lockPubScreen(CONST_STRPTR name, Call &call);
void unlockPubScreen(CONST_STRPTR name, struct Screen *screen);

/* Whether `screen` is the machine's one screen. */
bool isScreen(const struct Screen *screen);
/* The screen's record, name and size, and whether it is public. */
const struct Screen *screen();
const char *screenName();
bool screenIsPublic();

} // namespace hosted

#endif
