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
/* On a 32-bit target every shared record has the platform's layout, written once. */
#include "layout_check.h"
#define RECORD MIVORA_LAYOUT_RECORD
#define FIELD MIVORA_LAYOUT_FIELD
#include <record_layout.def>
#undef RECORD
#undef FIELD
#endif
static_assert(sizeof(struct TagItem) == 8 && sizeof(LONG) == 4 && sizeof(WORD) == 2,
              "tag values and numbers keep the platform's widths on every host");

#endif
