/* SPDX-License-Identifier: MIT */
/* Inside a library's ppcinline/ header: how each of its functions reaches the library, through its vector
 * (LVO_name, which takes the library's base first) with the base the program names; from the library's
 * part of the machine's table of calls, named by MIVORA_LIBRARY_CALLS. Included once for each library. */
#include "../../../hosted/machine/calls/columns.h"

#ifndef MORPHOS_BASE_exec
/* Each library's base: its type, and the name a program knows it by. */
#define MORPHOS_BASE_exec struct ExecBase
#define MORPHOS_BASE_dos struct DosLibrary
#define MORPHOS_BASE_intuition struct IntuitionBase
#define MORPHOS_BASE_NAME_exec SysBase
#define MORPHOS_BASE_NAME_dos DOSBase
#define MORPHOS_BASE_NAME_intuition IntuitionBase
#endif

#define MORPHOS_INLINE_AS(library, name, returns, parameters, arguments)                                     \
    returns LVO_##name MIVORA_PREPEND(MORPHOS_BASE_##library *base, parameters);                             \
    inline returns name parameters                                                                           \
    {                                                                                                        \
        return LVO_##name(MORPHOS_BASE_NAME_##library MIVORA_THEN(arguments));                               \
    }
#define MORPHOS_INLINE_VECTOR(library, name, can_fail, returns, parameters, arguments, shown, served,        \
                              result, ...)                                                                   \
    MORPHOS_INLINE_AS(library, name, returns, parameters, arguments)
#define MORPHOS_INLINE_BYTE_VECTOR(library, name, can_fail, returns, parameters, arguments, shown, served,   \
                                   result, ...)                                                              \
    MORPHOS_INLINE_AS(library, name, BYTE, parameters, arguments)
#define MORPHOS_INLINE_VECTOR_DECLARED(library, name, can_fail, returns, parameters, arguments, shown,       \
                                       served, result, declared, ...)                                        \
    MORPHOS_INLINE_AS(library, name, returns, declared, arguments)
#define MORPHOS_INLINE_C(...)
#define MORPHOS_INLINE_C_PRINTF(...)
#define MORPHOS_INLINE_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, served, result, amigaos4,       \
             morphos)                                                                                        \
    MIVORA_BIND(MORPHOS_INLINE_, morphos, library, name, can_fail, returns, parameters, arguments, shown,    \
                served, result)
#include MIVORA_LIBRARY_CALLS
#undef CALL
#undef MIVORA_LIBRARY_CALLS
