/* SPDX-License-Identifier: MIT */
/* What the machine tells AddressSanitizer and valgrind about its own memory: blocks handed out and freed
 * (poisoned in between), and the process's stack, which is not the host thread's. Without them, each
 * call does nothing. */
#ifndef MIVORA_HOSTED_SANITIZER_H
#define MIVORA_HOSTED_SANITIZER_H

#include <stddef.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIVORA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MIVORA_ASAN 1
#endif

#ifdef MIVORA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define MIVORA_VALGRIND 1
#endif
#endif

namespace hosted
{

inline void poison(const void *address, size_t size)
{
#ifdef MIVORA_ASAN
    ASAN_POISON_MEMORY_REGION(address, size);
#else
    (void)address, (void)size;
#endif
}

inline void unpoison(const void *address, size_t size)
{
#ifdef MIVORA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
    (void)address, (void)size;
#endif
}

/* Switching to another stack and back: `save` keeps what AddressSanitizer needs to come back. */
inline void leavingFor(void **save, const void *bottom, size_t size)
{
#ifdef MIVORA_ASAN
    __sanitizer_start_switch_fiber(save, bottom, size);
#else
    (void)save, (void)bottom, (void)size;
#endif
}

inline void arrived(void *save, const void **oldBottom, size_t *oldSize)
{
#ifdef MIVORA_ASAN
    __sanitizer_finish_switch_fiber(save, oldBottom, oldSize);
#else
    (void)save, (void)oldBottom, (void)oldSize;
#endif
}

/* A stack that is not the host thread's, so that valgrind follows the switch to it. */
inline void registerStack(const void *bottom, size_t size)
{
#ifdef MIVORA_VALGRIND
    VALGRIND_STACK_REGISTER(bottom, (const char *)bottom + size);
#else
    (void)bottom, (void)size;
#endif
}

} // namespace hosted

#endif
