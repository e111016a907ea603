// The table's conditions given as xBase text (filters, Locate).
#include "table.h"

namespace platform::xbase {

namespace {
// A condition over the current record, or nullptr with the reason in error.
Table::Predicate compileCondition(const Table &table, const QString &text, QString *error)
{
    ExprError e;
    const ExpressionRef expr = Expression::compile(text, &table, &e);
    if (!expr) {
        *error = e.message;
        return nullptr;
    }
    if (expr->type() != Expression::Type::Logic) {
        *error = QStringLiteral("Der Ausdruck ergibt keinen Wahrheitswert.");
        return nullptr;
    }
    return [expr](const Table &t) { return expr->evaluate(t).toLogic(); };
}
}  // namespace

bool Table::SetFilter(const QString &expression)
{
    if (!Used())
        return false;
    QString reason;
    Predicate p = compileCondition(*this, expression, &reason);
    if (!p)
        return fail(
            QStringLiteral("Der Filter \"%1\" für die Datei %2 ist ungültig: %3").arg(expression, FileSpec(), reason));
    SetFilter(std::move(p), expression);
    return true;
}

bool Table::Locate(const QString &expression)
{
    if (!Used())
        return false;
    QString reason;
    Predicate p = compileCondition(*this, expression, &reason);
    if (!p)
        return fail(QStringLiteral("Die Suchbedingung \"%1\" für die Datei %2 ist ungültig: %3")
                        .arg(expression, FileSpec(), reason));
    return Locate(std::move(p));
}

}  // namespace platform::xbase
