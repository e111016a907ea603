#include "tolvadb.h"

namespace tolvadb {

const char *libraryName()
{
    return "Tolvadb";
}

}  // namespace tolvadb
