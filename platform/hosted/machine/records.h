/* SPDX-License-Identifier: MIT */
/* The platform's records and values that the machine serves, from the platform's own headers (2-byte
 * packing; LONG and ULONG 32 bits, WORD 16). On a 32-bit target every record has the platform's size,
 * checked here; on a 64-bit host the pointers widen, as on the platform's own 64-bit ports. */
#ifndef MIVORA_HOSTED_RECORDS_H
#define MIVORA_HOSTED_RECORDS_H

#include <exec/types.h>
#include <exec/nodes.h>
#include <exec/lists.h>
#include <exec/libraries.h>
#include <exec/ports.h>
#include <exec/devices.h>
#include <exec/io.h>
#include <exec/memory.h>
#include <exec/execbase.h>
#include <utility/tagitem.h>
#include <utility/hooks.h>
#include <devices/input.h>
#include <devices/inputevent.h>
#include <dos/dos.h>
#include <dos/dosextens.h>
#include <dos/rdargs.h>
#include <intuition/screens.h>
#include <intuition/intuitionbase.h>
#include <workbench/workbench.h>

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(struct Node) == 14, "Node is 14 bytes on the platform");
static_assert(sizeof(struct List) == 14, "List is 14 bytes on the platform");
static_assert(sizeof(struct Message) == 20, "Message is 20 bytes on the platform");
static_assert(sizeof(struct IORequest) == 32, "IORequest is 32 bytes on the platform");
static_assert(sizeof(struct IOStdReq) == 48, "IOStdReq is 48 bytes on the platform");
static_assert(sizeof(struct InputEvent) == 22, "InputEvent is 22 bytes on the platform");
static_assert(sizeof(struct IEPointerPixel) == 8, "IEPointerPixel is 8 bytes on the platform");
static_assert(sizeof(struct IconSelectMsg) == 36, "IconSelectMsg is 36 bytes on the platform");
static_assert(sizeof(struct Hook) == 20, "Hook is 20 bytes on the platform");
static_assert(sizeof(struct TagItem) == 8, "TagItem is 8 bytes on the platform");
static_assert(offsetof(struct InputEvent, ie_Code) == 6 && offsetof(struct InputEvent, ie_position) == 10 &&
                  offsetof(struct InputEvent, ie_TimeStamp) == 14,
              "InputEvent's fields lie where the platform puts them");
static_assert(offsetof(struct IOStdReq, io_Command) == 28 && offsetof(struct IOStdReq, io_Length) == 36 &&
                  offsetof(struct IOStdReq, io_Data) == 40,
              "IOStdReq's fields lie where the platform puts them");
static_assert(offsetof(struct IEPointerPixel, iepp_Position) == 4,
              "IEPointerPixel's position follows the screen");
static_assert(offsetof(struct Screen, MouseY) == 16 && offsetof(struct Screen, MouseX) == 18,
              "the pointer's position lies where the platform puts it in a screen");
#endif
static_assert(sizeof(struct TagItem) == 8 && sizeof(LONG) == 4 && sizeof(WORD) == 2,
              "tag values and numbers keep the platform's widths on every host");

#endif
