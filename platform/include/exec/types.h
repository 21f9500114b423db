/* SPDX-License-Identifier: MIT */
/* The platform's basic types, with the platform's widths whatever the host: LONG and ULONG 32 bits, WORD
 * and UWORD 16, BYTE and UBYTE 8. An address is 32 bits on the platform; on a 64-bit host, the pointer
 * types widen and the integer types do not. */
#ifndef EXEC_TYPES_H
#define EXEC_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef void *APTR;
typedef const void *CONST_APTR;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t WORD;
typedef uint16_t UWORD;
typedef int8_t BYTE;
typedef uint8_t UBYTE;
typedef int16_t BOOL;
typedef char *STRPTR;
typedef const char *CONST_STRPTR;

/* What the build's SDK declares here is its bindings set's to say (platform/<build>/features.cmake); the
 * machine's own sources see all that a build can have. */
#if defined(MIVORA_MACHINE_HEADERS) && !defined(MIVORA_FEATURE_FIXED_WIDTH_TYPES)
#define MIVORA_FEATURE_FIXED_WIDTH_TYPES 1
#define MIVORA_FEATURE_ADDRESS_INTEGER 0
#endif
#if !defined(MIVORA_FEATURE_FIXED_WIDTH_TYPES)
#error "the build's features.cmake does not say FEATURE_FIXED_WIDTH_TYPES (whether it has int32)"
#endif
#if !defined(MIVORA_FEATURE_ADDRESS_INTEGER)
#error "the build's features.cmake does not say FEATURE_ADDRESS_INTEGER (whether its SDK has IPTR)"
#endif

#if MIVORA_FEATURE_FIXED_WIDTH_TYPES
/* AmigaOS 4 spells the fixed-width types its own way as well. */
typedef int32_t int32;
typedef uint32_t uint32;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int8_t int8;
typedef uint8_t uint8;
#endif

#if MIVORA_FEATURE_ADDRESS_INTEGER
/* MorphOS: an integer that holds an address, as wide as an address on the platform. AmigaOS 4 has none. */
typedef ULONG IPTR;
typedef LONG SIPTR;
#endif

#define VOID void
#define CONST const

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#endif
