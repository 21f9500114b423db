/* Test seams: values that only the test suites change, to reach cases that no description can, and the
 * only way they reach into a service. The machine resets them at each boot. */
#ifndef MIVORA_HOSTED_TEST_SEAMS_H
#define MIVORA_HOSTED_TEST_SEAMS_H

#include <exec/types.h>

namespace hosted
{

struct TestSeams
{
    /* What ReadArgs stores in the slot of a switch that is given (the platform's DOSTRUE). */
    LONG givenSwitch = -1;
    /* Workbench hands out no selected-icon list at all, instead of an empty one. */
    bool noSelectedIconList = false;
    /* The simulated pointer fails, as a display server that went away does, after this many events
     * (-1: never). */
    int simulatedDisplayFailsAfter = -1;
};

TestSeams &testSeams();

} // namespace hosted

#endif
