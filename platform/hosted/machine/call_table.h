/* SPDX-License-Identifier: MIT */
/* What turns an entry of the table of calls (calls.def) into code: a binding's body (its trace line,
 * its fault, its service) and the pieces of an entry that a build picks out of its own column. */
#ifndef MIVORA_HOSTED_CALL_TABLE_H
#define MIVORA_HOSTED_CALL_TABLE_H

#include "call.h"
#include "calls/columns.h"

#include <stdarg.h>

#include <type_traits>

namespace hosted
{

/* How the trace shows a result: as Call::returns does (`plain`), not at all (`nothing`), or through a
 * function of the result. */
struct PlainResult
{
};
constexpr PlainResult plain;
struct NoResult
{
};
constexpr NoResult nothing;

/* The call's service, then its result as `shown` says; what the service returns is the binding's. */
template <typename Service, typename Shown>
auto served(Call &call, const Service &service, const Shown &shown) -> decltype(service())
{
    if constexpr (std::is_void_v<decltype(service())>)
        service();
    else if constexpr (std::is_same_v<Shown, PlainResult>)
        return call.returns(service());
    else
    {
        const auto result = service();
        return call.returns(result, [&] { return shown(result); });
    }
}

} // namespace hosted

/* The body of a binding: the call as the trace shows it, then its service and its result. */
#define MIVORA_SERVE(name, shown, service, result)                                                           \
    hosted::Call call(hosted::Entry::name, {MIVORA_UNWRAP shown});                                           \
    return hosted::served(                                                                                   \
        call, [&] { return service; }, result);

/* The C library's functions, alike in both builds: (C, function) and (C_PRINTF, function), a printf
 * whose tail is its `arguments`. */
#define MIVORA_C_FUNCTION(library, name, can_fail, returns, parameters, arguments, shown, service, result,   \
                          function)                                                                          \
    extern "C" returns function parameters                                                                   \
    {                                                                                                        \
        MIVORA_SERVE(name, shown, service, result)                                                           \
    }
#define MIVORA_C_PRINTF(library, name, can_fail, returns, parameters, passed, shown, service, result,        \
                        function)                                                                            \
    extern "C" returns function parameters __attribute__((format(printf, 1, 2)));                            \
    extern "C" returns function parameters                                                                   \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start(arguments, format);                                                                         \
        hosted::Call call(hosted::Entry::name, {MIVORA_UNWRAP shown});                                       \
        const returns written = hosted::served(                                                              \
            call, [&] { return service; }, result);                                                          \
        va_end(arguments);                                                                                   \
        return written;                                                                                      \
    }

#endif
