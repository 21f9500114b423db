/* SPDX-License-Identifier: MIT */
/* What a program of the build's own got back from each platform call it made through the build's
 * bindings, kept in plain types so that both the program (built against the platform's headers) and
 * the test that reads it (built against the machine's) can include it. */
#ifndef MIVORA_TESTS_FORWARDED_H
#define MIVORA_TESTS_FORWARDED_H

#include <stddef.h>

struct Forwarded
{
    const char *call;
    bool isAddress;
    const void *address; /* what a call that gives an address gave */
    long value;          /* what a call that gives a number gave */
};

extern "C"
{
    /* Makes every call of the build's bindings once or more, in a fixed order, on the machine it runs on. */
    int mivora_forwarding_program(int argc, char **argv);
    /* What each call gave, in the order made. */
    const Forwarded *mivora_forwarded(size_t *count);
    /* The string the program passed to PathPart, so that the part's offset can be told. */
    const char *mivora_forwarded_path(void);
}

#endif
