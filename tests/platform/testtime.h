#pragma once
// Bounds of the tests' waits. A test waits for the thing it waits for; the
// bound only ends a wait that would never end, so it must hold on a machine
// busy with other work. Each bound is the plain build's figure times the
// build's factor (VANDREL_TEST_BUILD_TIME_FACTOR, given by the build:
// cmake/VandrelTest.cmake) times VANDREL_TEST_TIME_FACTOR from the
// environment, as ctest's limits are.

#include <QString>
#include <algorithm>
#include <climits>
#include <cstdlib>

#ifndef VANDREL_TEST_BUILD_TIME_FACTOR
#error "VANDREL_TEST_BUILD_TIME_FACTOR is defined by the build for the tests and their helpers"
#endif

namespace testtime {

// The factor every bound is multiplied by.
inline double factor()
{
    static const double value = [] {
        const char *text = std::getenv("VANDREL_TEST_TIME_FACTOR");
        char *end = nullptr;
        double user = text && *text ? std::strtod(text, &end) : 1.0;
        if (!(user > 0) || (end && *end))
            user = 1.0;
        return user * VANDREL_TEST_BUILD_TIME_FACTOR;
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
