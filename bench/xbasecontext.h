#pragma once
// The table engine's benchmarks name in their context whether the record
// state checks of the test builds are compiled in: such figures are not the
// program's.
#include "platform/xbase/table.h"

#include <benchmark/benchmark.h>

namespace xbasecontext {
inline const bool noted = [] {
    benchmark::AddCustomContext("record_state_checks", platform::xbase::recordStateChecked()
                                                           ? "on (a test build: not the program's figures)"
                                                           : "off");
    return true;
}();
}  // namespace xbasecontext
