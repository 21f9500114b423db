/* SPDX-License-Identifier: MIT */
/* ixemul's <stdio.h> as a program sees it here: the host's, with its output calls going to the
 * process's console like every other output of the program, in call order. */
#ifndef MIVORA_IXEMUL_STDIO_H
#define MIVORA_IXEMUL_STDIO_H

#include_next <stdio.h>

extern "C" int ixemul_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
extern "C" int ixemul_puts(const char *text);
#define printf ixemul_printf
#define puts ixemul_puts

#endif
