/* SPDX-License-Identifier: MIT */
/* How a user of the table of calls (calls.def) picks out what it needs of an entry: the machine's
 * bindings and loaders, and the platform headers that declare the calls a program makes. The
 * preprocessor alone, so that any of them may include it. */
#ifndef MIVORA_CALLS_COLUMNS_H
#define MIVORA_CALLS_COLUMNS_H

#define MIVORA_UNWRAP(...) __VA_ARGS__
#define MIVORA_FIRST(first, ...) first
#define MIVORA_REST(first, ...) __VA_ARGS__
#define MIVORA_JOIN(a, b) MIVORA_JOIN_(a, b)
#define MIVORA_JOIN_(a, b) a##b
/* (first, parameters...) from a parameter list: a binding's base or interface put before the call's own. */
#define MIVORA_PREPEND(first, list) MIVORA_PREPEND_(first, MIVORA_UNWRAP list)
#define MIVORA_PREPEND_(first, ...) (first __VA_OPT__(, ) __VA_ARGS__)
/* ", arguments..." from an argument list, to follow arguments of the binding's own. */
#define MIVORA_THEN(list) MIVORA_THEN_(MIVORA_UNWRAP list)
#define MIVORA_THEN_(...) __VA_OPT__(, ) __VA_ARGS__

/* A build's binding of an entry: `PREFIX##KIND(entry..., column...)` for its column (KIND, ...), where
 * the build defines PREFIX##KIND for each kind it binds and PREFIX##none as nothing. */
#define MIVORA_BIND(prefix, column, library, name, can_fail, returns, parameters, arguments, shown, served,  \
                    result)                                                                                  \
    MIVORA_APPLY(MIVORA_JOIN(prefix, MIVORA_FIRST column),                                                   \
                 (library, name, can_fail, returns, parameters, arguments, shown, served, result,            \
                  MIVORA_REST column))
#define MIVORA_APPLY(macro, arguments) macro arguments

#endif
