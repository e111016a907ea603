/*
 * Expands VANDREL_PM_DB_FIELDS once per field in declaration order, setting decimals to 0 and
 * dropping the caption.
 */
#include "projectfields.h"

namespace tolvadb {

platform::xbase::FieldList projectFieldList()
{
    platform::xbase::FieldList fields;
#define VANDREL_PM_DB_FIELD(field, type, length, caption) fields.push_back({QStringLiteral(#field), type, length, 0});
    VANDREL_PM_DB_FIELDS(VANDREL_PM_DB_FIELD)
#undef VANDREL_PM_DB_FIELD
    return fields;
}

}  // namespace tolvadb
