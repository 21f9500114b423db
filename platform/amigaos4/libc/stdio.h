/* SPDX-License-Identifier: MIT */
/* newlib's <stdio.h> as a program sees it here: the host's, with its output calls going to the process's
 * console like every other output of the program, in call order. */
#ifndef MIVORA_NEWLIB_STDIO_H
#define MIVORA_NEWLIB_STDIO_H

#include_next <stdio.h>

extern "C" int newlib_puts(const char *text);
extern "C" int newlib_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
#define puts newlib_puts
#define printf newlib_printf

#endif
