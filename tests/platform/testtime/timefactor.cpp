// Prints VANDREL_TEST_TIME_FACTOR in thousandths for ctest's limits
// (cmake/testlimits/scale.cmake); fails, printing nothing, when it is no
// factor.

#include "tests/platform/timefactor.h"

#include <cstdio>
#include <cstdlib>

int main()
{
    const std::optional<long long> permille = testtime::factorPermille(std::getenv(testtime::kFactorVariable));
    if (!permille)
        return 1;
    std::printf("%lld\n", *permille);
    return 0;
}
