/* SPDX-License-Identifier: MIT */
/* Holds the AmigaOS 4 SDK to the layout the loader and our headers use (platform/amigaos4/sdk_layout.def,
 * and each method's slot in the table of calls, platform/hosted/machine/calls.def): compiled by
 * ppc-amigaos-gcc, it fails with the record field or interface method that lies elsewhere. */
#include <proto/exec.h>
#include <proto/dos.h>
#include <proto/intuition.h>
#include <proto/utility.h>
#include <proto/wb.h>
#include <exec/execbase.h>
#include <devices/inputevent.h>
#include <intuition/screens.h>
#include <workbench/workbench.h>

#include <stddef.h>

#define RECORD(record, bytes) _Static_assert(sizeof(struct record) == bytes, "struct " #record " is not " #bytes " bytes");
#define FIELD(record, field, offset)                                                                        \
    _Static_assert(offsetof(struct record, field) == offset, #record "." #field " does not lie at " #offset);
#define INTERFACE(interface, bytes)                                                                         \
    _Static_assert(sizeof(struct interface##IFace) == bytes, "struct " #interface "IFace is not " #bytes " bytes");
#define SLOT(interface, method, offset)                                                                     \
    _Static_assert(offsetof(struct interface##IFace, method) == offset,                                     \
                   "I" #interface "->" #method " is not the slot at " #offset);
#define EXECBASE(bytes) RECORD(ExecBase, bytes)
#define EXECBASE_FIELD(field, offset) FIELD(ExecBase, field, offset)
#include "../../platform/amigaos4/sdk_layout.def"

/* The slots of the table of calls' methods. */
#include "../../platform/hosted/machine/calls/columns.h"
#define PROBE_METHOD(interface, method, offset) SLOT(interface, method, offset)
#define PROBE_LOADER PROBE_METHOD
#define PROBE_LINEAR(interface, method, offset, tail, tailOffset, tailRegister)                             \
    SLOT(interface, method, offset) SLOT(interface, tail, tailOffset)
#define PROBE_VARIADIC(interface, method, tail, tailOffset, tailRegister) SLOT(interface, tail, tailOffset)
#define PROBE_C(...)
#define PROBE_C_PRINTF(...)
#define PROBE_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, served, result, amigaos4, morphos) \
    MIVORA_APPLY(MIVORA_JOIN(PROBE_, MIVORA_FIRST amigaos4), (MIVORA_REST amigaos4))
#include "../../platform/hosted/machine/calls.def"
