#pragma once
// The representation pages' trace output.

#include <QLoggingCategory>

namespace vandrel {

Q_DECLARE_LOGGING_CATEGORY(representationLog)

}  // namespace vandrel
