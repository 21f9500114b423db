/* SPDX-License-Identifier: MIT */
/* dos.library's basic values: BCPL pointers, truth, return codes, object types and error codes. */
#ifndef DOS_DOS_H
#define DOS_DOS_H

#include <exec/types.h>

/* A BCPL pointer (a lock, a file handle): an address divided by four, in a 32-bit value. */
typedef LONG BPTR;
typedef LONG BSTR;

#define DOSTRUE (-1L)
#define DOSFALSE (0L)

#define RETURN_OK 0
#define RETURN_WARN 5
#define RETURN_ERROR 10
#define RETURN_FAIL 20

#define DOS_FILEHANDLE 0
#define DOS_EXALLCONTROL 1
#define DOS_FIB 2
#define DOS_STDPKT 3
#define DOS_CLI 4
#define DOS_RDARGS 5

#define ERROR_NO_FREE_STORE 103
#define ERROR_BAD_TEMPLATE 114
#define ERROR_BAD_NUMBER 115
#define ERROR_REQUIRED_ARG_MISSING 116
#define ERROR_KEY_NEEDS_ARG 117
#define ERROR_TOO_MANY_ARGS 118
#define ERROR_UNMATCHED_QUOTES 119
#define ERROR_LINE_TOO_LONG 120
#define ERROR_OBJECT_IN_USE 202
#define ERROR_OBJECT_NOT_FOUND 205
#define ERROR_READ_PROTECTED 224

#endif
