/* SPDX-License-Identifier: MIT */
/* The default backend: a simulated pointer on a screen of the description's size, moved and clicked by
 * the events, that the run's trace and journal show. */
#ifndef MIVORA_HOSTED_SIMULATED_BACKEND_H
#define MIVORA_HOSTED_SIMULATED_BACKEND_H

#include "input_backend.h"
#include "machine/description.h"

#include <memory>

namespace hosted
{

std::unique_ptr<InputBackend> makeSimulatedBackend(const Description &description);

} // namespace hosted

#endif
