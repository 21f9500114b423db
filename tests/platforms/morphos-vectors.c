/* SPDX-License-Identifier: MIT */
/* The MorphOS library vectors of the table of calls, one a line, for check-morphos-vectors.sh:
 *   @vector LIBRARY FUNCTION OFFSET REGISTER, REGISTER...@
 * (cpp -P -DCALLS='"platform/hosted/machine/calls.def"') */
#include "../../platform/hosted/machine/calls/columns.h"
#define LIST_VECTOR(library, name, offset, ...) @vector library name offset __VA_ARGS__ @
#define LIST_BYTE_VECTOR LIST_VECTOR
#define LIST_VECTOR_DECLARED(library, name, declared, offset, ...) LIST_VECTOR(library, name, offset, __VA_ARGS__)
#define LIST_C(...)
#define LIST_C_PRINTF(...)
#define LIST_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, served, result, amigaos4, morphos) \
    MIVORA_APPLY(MIVORA_JOIN(LIST_, MIVORA_FIRST morphos), (library, name, MIVORA_REST morphos))
#include CALLS
