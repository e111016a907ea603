#pragma once
// Bounds of the tests' waits. A test waits for the thing it waits for; the
// bound only ends a wait that would never end, so it must hold on a machine
// busy with other work. Each bound is the plain build's figure times the
// build's factor (VANDREL_TEST_BUILD_TIME_FACTOR, given by the build:
// cmake/VandrelTest.cmake) times VANDREL_TEST_TIME_FACTOR from the
// environment, read as ctest's limits read it (timefactor.h).

#include "tests/platform/timefactor.h"

#include <QString>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#ifndef VANDREL_TEST_BUILD_TIME_FACTOR
#error "VANDREL_TEST_BUILD_TIME_FACTOR is defined by the build for the tests and their helpers"
#endif

namespace testtime {

// The factor of every bound when VANDREL_TEST_TIME_FACTOR is text: 1 for
// no factor, as ctest's limits then stay unscaled too.
inline double factorOf(const char *text)
{
    const std::optional<long long> permille = factorPermille(text);
    return (permille ? double(*permille) / 1000 : 1.0) * VANDREL_TEST_BUILD_TIME_FACTOR;
}

// The factor every bound is multiplied by.
inline double factor()
{
    static const double value = [] {
        const char *text = std::getenv(kFactorVariable);
        if (!factorPermille(text))
            std::fprintf(stderr, "%s=%s is not a positive number: the waits stay unscaled\n", kFactorVariable, text);
        return factorOf(text);
    }();
    return value;
}

// A bound of milliseconds, scaled.
inline int ms(int plainMs)
{
    return int(std::min(double(INT_MAX), plainMs * factor()));
}

// A client's --timeout of seconds, scaled.
inline QString secondsText(int plainSeconds)
{
    return QString::number((ms(plainSeconds * 1000) + 999) / 1000);
}

}  // namespace testtime
