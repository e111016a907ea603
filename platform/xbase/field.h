#pragma once
// Field descriptions of dBASE tables.

#include <QString>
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

}  // namespace platform::xbase
