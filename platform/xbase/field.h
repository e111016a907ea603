#pragma once
// Field descriptions of dBASE tables.

#include "platform/core/cp1252.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace platform::xbase {

// One field: name (up to 10 characters, kept upper-case), type letter
// C (character), N (numeric), D (date, 8), L (logical, 1), M (memo, 10),
// length and decimals. C fields may be longer than 255 (Clipper's convention).
struct FieldDef {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;

    friend bool operator==(const FieldDef &, const FieldDef &) = default;
};

using FieldList = std::vector<FieldDef>;

// The fields of a that b lacks, in a's order; names compared whole, trimmed
// and without regard to case.
inline FieldList missingFields(const FieldList &a, const FieldList &b)
{
    auto key = [](const QString &name) { return upperCp1252(name.trimmed()); };
    FieldList result;
    for (const auto &f : a)
        if (std::none_of(b.begin(), b.end(), [&](const FieldDef &g) { return key(g.name) == key(f.name); }))
            result.push_back(f);
    return result;
}

}  // namespace platform::xbase
