#include "strarr.h"

namespace vexaclas {

void StrArr::Init(const QString &s, const QString &separator)
{
    separator_ = separator;
    slen_ = static_cast<std::uint32_t>(s.size());
    // An empty separator has nothing to split at: the string is its one part.
    parts_ = separator.isEmpty() ? QStringList{s} : s.split(separator, Qt::KeepEmptyParts);
    count_ = static_cast<std::uint32_t>(parts_.size());
}

}  // namespace vexaclas
