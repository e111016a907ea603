#pragma once
// Field specifications: what a generated layout says of a table field (its
// label and its type, length and decimals), and the label of a server or
// field. Data controls that are given a specification take its type.

#include "platform/core/object.h"
#include "platform/xbase/field.h"

#include <QString>

namespace platform::data {

struct HyperLabel {
    Symbol name;
    QString caption;
    QString description;
    QString helpContext;

    friend bool operator==(const HyperLabel &, const HyperLabel &) = default;
};

class FIELDSPEC : public Object {
public:
    FIELDSPEC(HyperLabel label, char type, int length, int decimals)
        : label_(std::move(label)), def_{label_.name.name(), type, length, decimals}
    {
    }
    Symbol className() const override { return Symbol("FIELDSPEC"); }

    const HyperLabel &label() const { return label_; }
    char ValType() const { return def_.type; }
    int Length() const { return def_.length; }
    int Decimals() const { return def_.decimals; }
    // The field as a table field description (named after the label).
    const xbase::FieldDef &fieldDef() const { return def_; }

private:
    HyperLabel label_;
    xbase::FieldDef def_;
};

}  // namespace platform::data
