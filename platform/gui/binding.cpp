#include "binding.h"

#include "controls.h"

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform::gui {

namespace {
bool flagSet(const Value &v)
{
    if (v.isLogic())
        return v.toLogic();
    if (v.isNumeric())
        return v.toNumber() != 0;
    const QString s = upperCp1252(AllTrim(v.toString()));
    return s == QLatin1String("1") || s == QLatin1String("T") || s == QLatin1String("J") ||
           s == QLatin1String("Y") || s == QLatin1String(".T.");
}

Value flagValue(bool on, const xbase::FieldDef &def)
{
    switch (def.type) {
    case 'L':
        return on;
    case 'N':
        return on ? 1 : 0;
    default:
        return on ? "1" : "0";
    }
}
}  // namespace

QString formatField(const Value &value, const xbase::FieldDef &def)
{
    switch (def.type) {
    case 'N':
        if (!value.isNumeric())
            return {};
        return def.length > 0 ? AllTrim(Str(value.toNumber(), def.length, def.decimals))
                              : QString::number(value.toNumber(), 'f', def.decimals);
    case 'D':
        return value.isDate() && !value.toDate().isEmpty() ? DToC(value.toDate().date) : QString();
    case 'L':
        return value.isNil() ? QString() : (flagSet(value) ? QStringLiteral("T") : QStringLiteral("F"));
    default:
        return RTrim(value.toString());
    }
}

std::optional<Value> parseField(const QString &text, const xbase::FieldDef &def)
{
    switch (def.type) {
    case 'N':
        return Value(Val(text));
    case 'D': {
        QString digits = text;
        digits.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
        if (digits.isEmpty())
            return Value(Date{});
        const QDate d = CToD(text);
        if (!d.isValid())
            return std::nullopt;
        return Value(d);
    }
    case 'L':
        return Value(flagSet(Value(text)));
    default:
        return Value(text);
    }
}

bool showValue(QWidget *control, const xbase::FieldDef &def, const Value &value)
{
    if (auto *group = qobject_cast<RadioButtonGroup *>(control)) {
        group->SetValue(value);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        if (!button->isCheckable())
            return false;
        button->setChecked(flagSet(value));
    } else if (auto *line = qobject_cast<QLineEdit *>(control)) {
        line->setText(formatField(value, def));
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(control)) {
        plain->setPlainText(formatField(value, def));
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        rich->setPlainText(formatField(value, def));
    } else if (auto *combo = qobject_cast<ComboBox *>(control)) {
        combo->SetValue(value);
    } else if (auto *plainCombo = qobject_cast<QComboBox *>(control)) {
        const QString text = formatField(value, def);
        if (plainCombo->isEditable())
            plainCombo->setEditText(text);
        else
            plainCombo->setCurrentIndex(plainCombo->findText(text));
    } else if (auto *box = qobject_cast<ListBox *>(control)) {
        box->SetValue(value);
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        const auto found = list->findItems(formatField(value, def), Qt::MatchExactly);
        list->setCurrentItem(found.isEmpty() ? nullptr : found.front());
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(formatField(value, def));
    } else {
        return false;
    }
    return true;
}

std::optional<Value> controlValue(QWidget *control, const xbase::FieldDef &def)
{
    if (auto *group = qobject_cast<RadioButtonGroup *>(control))
        return group->GetValue();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->isCheckable() ? std::optional<Value>(flagValue(button->isChecked(), def)) : std::nullopt;
    if (auto *line = qobject_cast<QLineEdit *>(control))
        return parseField(line->text(), def);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        return parseField(plain->toPlainText(), def);
    if (auto *rich = qobject_cast<QTextEdit *>(control))
        return parseField(rich->toPlainText(), def);
    if (auto *combo = qobject_cast<ComboBox *>(control))
        return combo->CurrentValue();
    if (auto *plainCombo = qobject_cast<QComboBox *>(control))
        return parseField(plainCombo->currentText(), def);
    if (auto *box = qobject_cast<ListBox *>(control))
        return box->CurrentValue();
    if (auto *list = qobject_cast<QListWidget *>(control))
        return list->currentItem() ? parseField(list->currentItem()->text(), def) : std::nullopt;
    return std::nullopt;
}

}  // namespace platform::gui
