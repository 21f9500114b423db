/* SPDX-License-Identifier: MIT */
#include "backend_registry.h"

#include <utility>

namespace hosted
{

namespace
{

/* Made on first use, so that a registration made before any other static is initialised finds it. */
std::vector<std::pair<std::string, BackendFactory>> &registered()
{
    static std::vector<std::pair<std::string, BackendFactory>> backends;
    return backends;
}

} // namespace

BackendRegistration::BackendRegistration(const char *name, BackendFactory make)
{
    registered().emplace_back(name, make);
}

BackendFactory backendNamed(const std::string &name)
{
    for (const auto &backend : registered())
        if (backend.first == name)
            return backend.second;
    return nullptr;
}

std::vector<std::string> backendNames()
{
    std::vector<std::string> names;
    for (const auto &backend : registered())
        names.push_back(backend.first);
    return names;
}

} // namespace hosted
