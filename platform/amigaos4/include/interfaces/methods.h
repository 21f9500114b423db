/* SPDX-License-Identifier: MIT */
/* Inside an interface's declaration: the methods the machine serves for it, from its library's part of
 * the machine's table of calls, named by MIVORA_INTERFACE_CALLS (each method as the SDK declares it; the
 * variadic forms, which the SDK's headers make of them, stay with their interface). Included once for
 * each interface. */
#include "../../../hosted/machine/calls/columns.h"

#define AMIGAOS4_DECLARE_METHOD(library, name, can_fail, returns, parameters, arguments, shown, served,      \
                                result, interface, method, ...)                                              \
    returns method parameters;
#define AMIGAOS4_DECLARE_LINEAR AMIGAOS4_DECLARE_METHOD
#define AMIGAOS4_DECLARE_VARIADIC AMIGAOS4_DECLARE_METHOD
#define AMIGAOS4_DECLARE_LOADER(...)
#define AMIGAOS4_DECLARE_C(...)
#define AMIGAOS4_DECLARE_C_PRINTF(...)
#define AMIGAOS4_DECLARE_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, served, result, amigaos4,       \
             morphos)                                                                                        \
    MIVORA_BIND(AMIGAOS4_DECLARE_, amigaos4, library, name, can_fail, returns, parameters, arguments, shown, \
                served, result)
#include MIVORA_INTERFACE_CALLS
#undef CALL
#undef MIVORA_INTERFACE_CALLS
