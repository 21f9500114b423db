/* SPDX-License-Identifier: MIT */
/* Objects are named by kind and number in the trace and the leak report (`port#1`, `mem#2`), so that a
 * run's trace is the same every time; an address the machine never named is `ptr`. The names belong to
 * the resource ledger, which starts them anew at each boot. */
#ifndef MIVORA_HOSTED_NAMES_H
#define MIVORA_HOSTED_NAMES_H

#include <stdint.h>
#include <map>
#include <string>

namespace hosted
{

/* The name the object has, or a new one of this kind (a word such as "port"). */
void nameObject(const void *object, const char *kind);
/* Always a new name: for memory handed out again at an address that had a name before. A released
 * object keeps its last name, so that a stale use names what it was. */
void freshName(const void *object, const char *kind);
/* "NULL", the object's name, or "ptr". */
std::string nameOf(const void *object);

/* The name an object has now, kept to be written out later: by then the object may be gone, and its
 * address named anew. */
struct NameNow
{
    const void *object;
    size_t index; /* in the names given; none when the object had no name */
};
NameNow nameNow(const void *object);
std::string shown(const NameNow &name);

/* No names, every kind counted from 1 again. */
void forgetNames();
/* Every name given since, to the address it named. */
std::map<std::string, uintptr_t> namedAddresses();

} // namespace hosted

#endif
