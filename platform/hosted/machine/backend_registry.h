/* SPDX-License-Identifier: MIT */
/* The displays a machine's input stream can go to, by the name `display=` gives: each backend registers
 * itself, as the rooms do, so that the description takes exactly the names of the backends this program
 * has, and the input stream names none of them. */
#ifndef MIVORA_HOSTED_BACKEND_REGISTRY_H
#define MIVORA_HOSTED_BACKEND_REGISTRY_H

#include <memory>
#include <string>
#include <vector>

namespace hosted
{

class InputBackend;
struct Description;

/* The backend the description asks for; none, with one line in `error`, when it cannot be had. */
typedef std::unique_ptr<InputBackend> (*BackendFactory)(const Description &description, std::string &error);

/* A backend's registration, made as the program starts:
 * `static const BackendRegistration r("simulated", makeSimulatedBackend);`. */
struct BackendRegistration
{
    BackendRegistration(const char *name, BackendFactory make);
};

/* The factory registered under `name`, or none. */
BackendFactory backendNamed(const std::string &name);
/* Every name registered, in the order of registration. */
std::vector<std::string> backendNames();

} // namespace hosted

#endif
