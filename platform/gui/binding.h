#pragma once
// How a control shows a field's value and how its content becomes one.

#include "platform/core/value.h"
#include "platform/xbase/field.h"

#include <QString>
#include <optional>

class QWidget;

namespace platform::gui {

// The field's value as an edit shows it: texts without trailing blanks,
// numbers with the field's decimals, dates as dd.mm.yyyy (empty when empty).
QString formatField(const Value &value, const xbase::FieldDef &def);
// Text typed for a field; nullopt when it is no value of the field's type
// yet (a date typed half-way).
std::optional<Value> parseField(const QString &text, const xbase::FieldDef &def);

// Shows the value in the control; false for a kind of control that cannot.
bool showValue(QWidget *control, const xbase::FieldDef &def, const Value &value);
// The control's content as a value of the field; nullopt when there is none.
std::optional<Value> controlValue(QWidget *control, const xbase::FieldDef &def);

}  // namespace platform::gui
