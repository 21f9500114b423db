/* SPDX-License-Identifier: MIT */
/* Test seams: values that only the test suites set, to reach cases that no description's words can. They
 * come with the description the machine boots from (Description::seams, which no word sets) and reach a
 * service only there, read at its boot: the one door of test code into the machine. */
#ifndef MIVORA_HOSTED_TEST_SEAMS_H
#define MIVORA_HOSTED_TEST_SEAMS_H

#include <stdint.h>

namespace hosted
{

struct TestSeams
{
    /* What ReadArgs stores in the slot of a switch that is given (the platform's DOSTRUE). */
    int32_t givenSwitch = -1;
    /* Workbench hands out no selected-icon list at all, instead of an empty one. */
    bool noSelectedIconList = false;
    /* The simulated pointer fails, as a display server that went away does, after this many events
     * (-1: never). */
    int simulatedDisplayFailsAfter = -1;
};

} // namespace hosted

#endif
