/* SPDX-License-Identifier: MIT */
#include "names.h"

#include "node_pool.h"

#include <string.h>
#include <vector>

namespace hosted
{

namespace
{

/* A name is a kind and a number, written out only when it is shown. */
struct Name
{
    const char *kind;
    unsigned number;
    uintptr_t address;
};

PooledMap<const void *, size_t> names; /* the object's latest name, in `given` */
std::vector<Name> given;
/* How many names of each kind were given; the kinds are few. */
std::vector<std::pair<const char *, unsigned>> kindCounts;

unsigned nextNumber(const char *kind)
{
    /* A kind is mostly the very word it was before: its address is compared first. */
    for (auto &count : kindCounts)
        if (count.first == kind)
            return ++count.second;
    for (auto &count : kindCounts)
        if (strcmp(count.first, kind) == 0)
            return ++count.second;
    kindCounts.push_back({kind, 1});
    return 1;
}

} // namespace

void freshName(const void *object, const char *kind)
{
    names[object] = given.size();
    given.push_back({kind, nextNumber(kind), (uintptr_t)object});
}

void nameObject(const void *object, const char *kind)
{
    if (!names.count(object))
        freshName(object, kind);
}

std::string nameOf(const void *object)
{
    return shown(nameNow(object));
}

NameNow nameNow(const void *object)
{
    auto found = object ? names.find(object) : names.end();
    return {object, found == names.end() ? (size_t)-1 : found->second};
}

std::string shown(const NameNow &name)
{
    if (!name.object)
        return "NULL";
    if (name.index == (size_t)-1)
        return "ptr";
    return std::string(given[name.index].kind) + "#" + std::to_string(given[name.index].number);
}

void forgetNames()
{
    names.clear();
    given.clear();
    kindCounts.clear();
    /* A run names some twenty objects of a dozen kinds: room for them at once, not grown step by step. */
    given.reserve(32);
    kindCounts.reserve(16);
}

std::map<std::string, uintptr_t> namedAddresses()
{
    std::map<std::string, uintptr_t> addresses;
    for (const Name &name : given)
        addresses[std::string(name.kind) + "#" + std::to_string(name.number)] = name.address;
    return addresses;
}

} // namespace hosted
