/* SPDX-License-Identifier: MIT */
/* intuition: the default public screen and its locks, and DoubleClick. The screen's MouseX and MouseY
 * follow the pointer, as Intuition follows the input stream; each press of the left button it sees is
 * judged as Intuition's DoubleClick judges it against the press before, and the trace says so
 * (`# press 100,50 double`; a run's first press is `single`). */
#ifndef MIVORA_HOSTED_INTUITION_H
#define MIVORA_HOSTED_INTUITION_H

#include "machine/call.h"

#include <intuition/screens.h>

#include <string>

namespace hosted
{

struct Screen *lockPubScreen(CONST_STRPTR name, Call &call);
void unlockPubScreen(CONST_STRPTR name, struct Screen *screen);
/* DoubleClick(sSeconds, sMicros, cSeconds, cMicros): TRUE when the two times lie within the double-click
 * interval of the preferences of each other (half a second, the platform's preferences as they start),
 * the second at most 4 seconds after the first. */
BOOL doubleClick(ULONG sSeconds, ULONG sMicros, ULONG cSeconds, ULONG cMicros);
constexpr ULONG doubleClickMicros = 500000;

/* Whether `screen` is the machine's one screen. */
bool isScreen(const struct Screen *screen);
/* The screen's record, name and size, and whether it is public. */
const struct Screen *screen();
const char *screenName();
bool screenIsPublic();

} // namespace hosted

#endif
