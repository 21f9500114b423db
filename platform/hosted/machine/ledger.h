/* SPDX-License-Identifier: MIT */
/* The resource ledger: what each caller holds, from the call that acquired it until it is handed back,
 * and the names objects go by. What is still held at shutdown is a leak: one `leak:` line on standard
 * error and in the trace each. */
#ifndef MIVORA_HOSTED_LEDGER_H
#define MIVORA_HOSTED_LEDGER_H

#include "call.h"

#include <string>
#include <vector>

namespace hosted
{

/* `kind` (a word that lives as long as the program) names what is held ("memory", "port", "ioreq", "device",
 * "library", ...); `acquiredBy` is the call that acquired it, written out only if it leaks. */
void hold(const char *kind, const void *object, const Call &acquiredBy);
/* False when `object` is not held as `kind`. */
bool release(const char *kind, const void *object);
bool held(const char *kind, const void *object);
/* Everything held as `kind` now. */
std::vector<const void *> heldOf(const char *kind);
/* The leaks a shutdown found: the number of `leak:` lines of the last run. */
unsigned lastLeaks();

} // namespace hosted

#endif
