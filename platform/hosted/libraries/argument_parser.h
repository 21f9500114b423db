/* SPDX-License-Identifier: MIT */
/* dos's argument parser: a template ("X/N,Y/N,CLICK/S"), the words of a line, and ReadArgs, which fills
 * one slot per template item from the process's command line (or the line typed after `?`). Its line
 * buffer holds 4095 characters before the line feed: a longer line fails the parse with IoErr 120, "line
 * too long". */
#ifndef MIVORA_HOSTED_ARGUMENT_PARSER_H
#define MIVORA_HOSTED_ARGUMENT_PARSER_H

#include "machine/call.h"

#include <dos/rdargs.h>

#include <stddef.h>
#include <vector>

namespace hosted
{

/* The line buffer: a command line, or a line typed after `?`, holds at most this many characters before
 * its line feed. */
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
