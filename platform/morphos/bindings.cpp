/* SPDX-License-Identifier: MIT */
/* MorphOS library vectors over the hosted machine: each call is one trace line, one fault check, then
 * the machine's service, made from its entry in the table of calls (machine/calls.def). The link
 * library's Printf, which packs its arguments for VPrintf, is here. A call through a base that is not
 * the open library it should be is reported. */
#include <proto/dos.h>
#include <proto/exec.h>
#include <proto/intuition.h>

#include "libraries/argument_parser.h"
#include "libraries/console.h"
#include "libraries/dos.h"
#include "libraries/exec.h"
#include "libraries/intuition.h"
#include "machine/call_table.h"
#include "machine/ledger.h"
#include "machine/records.h"
#include "machine/report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

/* The table's entries name the machine's services and formats as its rooms do. */
using namespace hosted;

namespace
{

void checkBase(const void *base, LibraryIndex library, bool mustBeOpen, Entry entry)
{
    if (!isLibrary((const struct Library *)base, library) || (mustBeOpen && !held("library", base)))
        misuse(std::string(entryName(entry)) + " through " + nameOf(base) +
               ", which is not the open library");
}

void checkThrough(struct ExecBase *base, Entry entry)
{
    checkBase(base, ExecLibraryIndex, false, entry);
}
void checkThrough(struct DosLibrary *base, Entry entry)
{
    checkBase(base, DosLibraryIndex, false, entry);
}
void checkThrough(struct IntuitionBase *base, Entry entry)
{
    checkBase(base, IntuitionLibraryIndex, true, entry);
}

} // namespace

/* The vectors, from the table of calls: each takes its library's base first (MORPHOS_BASE_, as
 * <ppcinline/vectors.h> names the bases). */
#define MORPHOS_VECTOR_AS(library, name, returns, parameters, shown, service, result)                        \
    returns LVO_##name MIVORA_PREPEND(MORPHOS_BASE_##library *base, parameters)                              \
    {                                                                                                        \
        checkThrough(base, Entry::name);                                                                     \
        MIVORA_SERVE(name, shown, service, result)                                                           \
    }
#define MORPHOS_VECTOR(library, name, can_fail, returns, parameters, arguments, shown, service, result, ...) \
    MORPHOS_VECTOR_AS(library, name, returns, parameters, shown, service, result)
/* The platform hands OpenDevice's and DoIO's errors back as signed bytes. */
#define MORPHOS_BYTE_VECTOR(library, name, can_fail, returns, parameters, arguments, shown, service, result, \
                            ...)                                                                             \
    MORPHOS_VECTOR_AS(library, name, BYTE, parameters, shown, service, result)
/* A vector whose parameters the SDK declares otherwise than the other build's. */
#define MORPHOS_VECTOR_DECLARED(library, name, can_fail, returns, parameters, arguments, shown, service,     \
                                result, declared, ...)                                                       \
    MORPHOS_VECTOR_AS(library, name, returns, declared, shown, service, result)
#define MORPHOS_C MIVORA_C_FUNCTION
#define MORPHOS_C_PRINTF MIVORA_C_PRINTF
#define MORPHOS_none(...)
#define CALL(library, name, can_fail, returns, parameters, arguments, shown, service, result, amigaos4,      \
             morphos)                                                                                        \
    MIVORA_BIND(MORPHOS_, morphos, library, name, can_fail, returns, parameters, arguments, shown, service,  \
                result)
#include "machine/calls.def"
#undef CALL

/* The link library's Printf(format, ...): the arguments that the format asks for, packed as a RawDoFmt
 * stream (integers as LONG, addresses as the host has them), for VPrintf through DOSBase. */
LONG Printf(CONST_STRPTR format, ...)
{
    std::vector<unsigned char> stream(1);
    va_list arguments;
    va_start(arguments, format);
    for (const char *c = format; c && *c; ++c)
    {
        if (*c != '%' || *++c == '%')
            continue;
        while (*c && strchr("-0123456789.l", *c))
            ++c;
        if (!*c)
            break;
        if (*c == 's' || *c == 'b')
        {
            const void *address = va_arg(arguments, const void *);
            stream.insert(stream.end() - 1, (const unsigned char *)&address,
                          (const unsigned char *)&address + sizeof address);
        }
        else if (strchr("duxc", *c))
        {
            const LONG number = va_arg(arguments, LONG);
            stream.insert(stream.end() - 1, (const unsigned char *)&number,
                          (const unsigned char *)&number + sizeof number);
        }
    }
    va_end(arguments);
    return LVO_VPrintf(DOSBase, format, stream.data());
}
