/* SPDX-License-Identifier: MIT */
/* The console: the process's one output and input, shared by dos and the C library, so that their bytes
 * land in call order. The C library's output calls write through it unbuffered. The line typed after `?`
 * is read one line and no further: up to its line feed, a NUL or the input's end; what a caller has no
 * room for stays unread. An input given non-blocking is waited for; one that cannot be read (not its end)
 * fails the parse with IoErr 224. */
#ifndef MIVORA_HOSTED_CONSOLE_H
#define MIVORA_HOSTED_CONSOLE_H

#include "machine/call.h"

#include <stdarg.h>
#include <stddef.h>
#include <string>

namespace hosted
{

/* Writes to the console; false when the output failed (a full disk, a reader gone). */
bool consoleWrite(const char *data, size_t length);

enum class LineRead
{
    Line,    /* a whole line, ended by a line feed or by the end of the input */
    End,     /* nothing left to read */
    TooLong, /* more than `limit` characters before its end; the rest is left unread */
    Failed   /* the input cannot be read (the host's error, not the end of the input) */
};
/* One line from the console's input, without its line feed (or the NUL that ends it), and nothing after
 * it. A read that would block waits for input. */
LineRead consoleReadLine(std::string &line, size_t limit);

/* The C library's output: puts(text) writes the text and a line feed and returns a non-negative number,
 * or EOF (-1) when the output failed; printf formats as the C library does, writes the text and returns
 * its length, or -1. */
int clibPuts(const char *text, Call &call);
int clibPrintf(const char *format, va_list arguments, Call &call) __attribute__((format(printf, 1, 0)));

} // namespace hosted

#endif
