#pragma once
// The catalogue and auxiliary table servers of the program.

namespace tolvadb {

// Name of the library, for diagnostics.
const char *libraryName();

}  // namespace tolvadb
