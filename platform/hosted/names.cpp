#include "names.h"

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

std::map<const void *, size_t> names; /* the object's latest name, in `given` */
std::vector<Name> given;
std::map<std::string, unsigned> kindCounts;

} // namespace

void freshName(const void *object, const char *kind)
{
    names[object] = given.size();
    given.push_back({kind, ++kindCounts[kind], (uintptr_t)object});
}

void nameObject(const void *object, const char *kind)
{
    if (!names.count(object))
        freshName(object, kind);
}

std::string nameOf(const void *object)
{
    if (!object)
        return "NULL";
    auto found = names.find(object);
    if (found == names.end())
        return "ptr";
    const Name &name = given[found->second];
    return std::string(name.kind) + "#" + std::to_string(name.number);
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
}

std::map<std::string, uintptr_t> namedAddresses()
{
    std::map<std::string, uintptr_t> addresses;
    for (const Name &name : given)
        addresses[std::string(name.kind) + "#" + std::to_string(name.number)] = name.address;
    return addresses;
}

} // namespace hosted
