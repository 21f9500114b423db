#include "test_seams.h"

namespace hosted
{

TestSeams &testSeams()
{
    static TestSeams seams;
    return seams;
}

} // namespace hosted
