/* SPDX-License-Identifier: MIT */
/* Inside a library's clib/ header: its functions as a C program declares them, from the library's part of
 * the machine's table of calls, named by MIVORA_LIBRARY_CALLS. Included once for each library. */
#include "../../../hosted/machine/calls/columns.h"

#define MORPHOS_FUNCTION_VECTOR(library, name, can_fail, returns, parameters, arguments, shown, served,      \
                                result, ...)                                                                 \
    returns name parameters;
#define MORPHOS_FUNCTION_BYTE_VECTOR(library, name, can_fail, returns, parameters, arguments, shown, served, \
                                     result, ...)                                                            \
    BYTE name parameters;
#define MORPHOS_FUNCTION_VECTOR_DECLARED(library, name, can_fail, returns, parameters, arguments, shown,     \
                                         served, result, declared, ...)                                      \
    returns name declared;
#define MORPHOS_FUNCTION_C(...)
#define MORPHOS_FUNCTION_C_PRINTF(...)
#define MORPHOS_FUNCTION_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, served, result, amigaos4,       \
             morphos)                                                                                        \
    MIVORA_BIND(MORPHOS_FUNCTION_, morphos, library, name, can_fail, returns, parameters, arguments, shown,  \
                served, result)
#include MIVORA_LIBRARY_CALLS
#undef CALL
#undef MIVORA_LIBRARY_CALLS
