/* SPDX-License-Identifier: MIT */
/* dos's argument parser: a template ("X/N,Y/N,CLICK/S"), the items of a line as ReadItem reads them, and
 * ReadArgs, which fills one slot per template item from the process's command line (or the caller's
 * source), and for a line that ends with a `?` from the words before it and the line typed then. The
 * command line holds 4095 characters before its line feed: a longer one fails the parse with IoErr 120,
 * "line too long"; a typed line may be as long as the machine's memory takes. */
#ifndef MIVORA_HOSTED_ARGUMENT_PARSER_H
#define MIVORA_HOSTED_ARGUMENT_PARSER_H

#include "machine/call.h"

#include <dos/rdargs.h>

#include <stddef.h>
#include <vector>

namespace hosted
{

/* The command line holds at most this many characters before its line feed. */
constexpr size_t maxLineLength = 4095;

/* A /N slot points at a LONG that lives until FreeArgs, a given /S slot holds DOSTRUE, an absent item's
 * slot keeps what the caller set. None on failure, with IoErr set. */
struct RDArgs *readArgs(CONST_STRPTR templ, LONG *slots, struct RDArgs *rdargs, Call &call);

enum class TemplateItemKind
{
    Number,
    Switch,
    Text
};
bool templateItemKinds(CONST_STRPTR templ, std::vector<TemplateItemKind> &kinds);

} // namespace hosted

#endif
