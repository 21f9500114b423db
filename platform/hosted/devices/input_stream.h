/* SPDX-License-Identifier: MIT */
/* The machine's input stream: every event input.device accepts enters it here, and here only. It keeps
 * the pointer and the left button, and takes the events to a backend: the simulated pointer (default),
 * or a real display server (display=x11).
 * Where the platform leaves a choice: a position outside the screen is clamped to the nearest edge
 * (X=5000 ends at the right edge; the event carries the value as the program wrote it, a WORD, which the
 * tool writes as at most 32767); raw mouse events move the pointer only as relative movements
 * (IEQUALIFIER_RELATIVEMOUSE), and the left button's state follows them. */
#ifndef MIVORA_HOSTED_INPUT_STREAM_H
#define MIVORA_HOSTED_INPUT_STREAM_H

#include "machine/clock.h"

#include <exec/types.h>
#include <devices/inputevent.h>

#include <functional>
#include <string>

namespace hosted
{

/* Enters one event, at the time `when` input.device stamps it with: a pointer-position event places the
 * pointer at `pixel` (when `onScreen`, the position names the machine's screen); a raw mouse event moves
 * it (relative movements only) and presses or releases a button. False when the backend could not carry
 * it out (a display server that went away): the event did not enter the stream, and the failure has
 * been reported, once a run. */
bool enterEvent(const struct InputEvent &event, const struct IEPointerPixel *pixel, bool onScreen,
                MachineTime when);

/* The screen the pointer lives on, as the backend has it. */
void inputScreenSize(WORD &width, WORD &height);
/* Reads where the pointer is now, from the pointer itself; false when it cannot be read (the display
 * gone), with the last position known. */
bool readPointer(WORD &x, WORD &y);
/* Where the pointer is after the events delivered, when that is known without asking; false when not. */
bool knownPointer(WORD &x, WORD &y);
bool leftButtonDown();
const char *backendName();
/* Called with the pointer's position whenever an event has moved it (Intuition follows it). */
void followPointer(const std::function<void(WORD x, WORD y)> &follower);
/* Called with each press and release of the left button that entered the stream, and its time. */
void followLeftButton(const std::function<void(bool down, MachineTime when)> &follower);
/* The screens an event may name are those of the handler above the stream, Intuition, which tells the
 * stream how to name them: the screen's name, or none when the address is no screen. */
void nameScreensWith(const char *(*namer)(const void *screen));
const char *screenNamed(const void *screen);

} // namespace hosted

#endif
