/* SPDX-License-Identifier: MIT */
/* The event journal: one line per event input.device received. A run attaches the machine's journal
 * output here for its length. */
#ifndef MIVORA_HOSTED_JOURNAL_H
#define MIVORA_HOSTED_JOURNAL_H

#include "sinks.h"

#include <string>

namespace hosted
{

void attachJournal(const Sink &events);
void detachJournal();
/* Whether a journal is being kept: a line is made only then. */
bool journaling();
void journal(const std::string &line);

} // namespace hosted

#endif
