#pragma once
// VANDREL_TEST_TIME_FACTOR, the factor of every test limit and wait on a
// machine busy with other work. This is its one parser: ctest's limits take
// it through the program vandrel_test_time_factor (cmake/testlimits), the
// tests' own waits through testtime.h, so both scale alike, or stay unscaled
// alike.
//
// The factor is a positive decimal number: digits with at most one point
// ("3", "1.5", ".5", "2."), below a million, taken to thousandths as ctest
// computes with whole numbers. Unset or empty, it is 1. Anything else ("1e1",
// "abc", "0", "-1", " 2") is no factor.

#include <optional>

namespace testtime {

inline constexpr char kFactorVariable[] = "VANDREL_TEST_TIME_FACTOR";

// The factor text gives, in thousandths; nullopt when text is no factor.
inline std::optional<long long> factorPermille(const char *text)
{
    if (!text || !*text)
        return 1000;
    long long whole = 0;
    long long thousandths = 0;
    int digits = 0;
    int decimals = -1;  // -1: no point yet
    for (const char *p = text; *p; ++p) {
        if (*p == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (*p < '0' || *p > '9')
            return std::nullopt;
        ++digits;
        if (decimals < 0) {
            whole = whole * 10 + (*p - '0');
            if (whole >= 1000000)
                return std::nullopt;
        } else if (decimals < 3) {
            thousandths = thousandths * 10 + (*p - '0');
            ++decimals;
        }
    }
    for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d)
        thousandths *= 10;
    const long long permille = whole * 1000 + thousandths;
    if (digits == 0 || permille <= 0)
        return std::nullopt;
    return permille;
}

}  // namespace testtime
