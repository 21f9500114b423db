/* SPDX-License-Identifier: MIT */
#include "journal.h"

namespace hosted
{

namespace
{

const Sink *events = nullptr;

} // namespace

void attachJournal(const Sink &sink)
{
    events = &sink;
}

void detachJournal()
{
    events = nullptr;
}

bool journaling()
{
    return events && events->enabled();
}

void journal(const std::string &line)
{
    if (journaling())
        events->write(line + "\n");
}

} // namespace hosted
