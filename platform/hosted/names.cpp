#include "names.h"

namespace hosted
{

namespace
{

std::map<const void *, std::string> names;
std::map<std::string, unsigned> kindCounts;
std::map<std::string, uintptr_t> addresses;

} // namespace

std::string freshName(const void *object, const std::string &kind)
{
    const std::string name = kind + "#" + std::to_string(++kindCounts[kind]);
    names[object] = name;
    addresses[name] = (uintptr_t)object;
    return name;
}

std::string nameObject(const void *object, const std::string &kind)
{
    auto found = names.find(object);
    return found != names.end() ? found->second : freshName(object, kind);
}

std::string nameOf(const void *object)
{
    if (!object)
        return "NULL";
    auto found = names.find(object);
    return found != names.end() ? found->second : "ptr";
}

void forgetNames()
{
    names.clear();
    kindCounts.clear();
    addresses.clear();
}

const std::map<std::string, uintptr_t> &namedAddresses()
{
    return addresses;
}

} // namespace hosted
