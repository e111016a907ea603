#include "value.h"

#include <cmath>

namespace platform {

Value Value::array(std::initializer_list<Value> items)
{
    return Value(std::make_shared<Array>(items));
}

Value Value::array(Array items)
{
    return Value(std::make_shared<Array>(std::move(items)));
}

Value Value::block(std::function<Value(const std::vector<Value> &)> fn, QString source)
{
    return Value(CodeBlockRef(std::make_shared<const CodeBlock>(CodeBlock{std::move(fn), std::move(source)})));
}

bool Value::toLogic() const
{
    const bool *b = std::get_if<bool>(&v_);
    return b && *b;
}

std::int64_t Value::toInteger() const
{
    if (const auto *i = std::get_if<std::int64_t>(&v_))
        return *i;
    if (const auto *d = std::get_if<double>(&v_))
        return std::isfinite(*d) ? static_cast<std::int64_t>(*d) : 0;
    return 0;
}

double Value::toNumber() const
{
    if (const auto *i = std::get_if<std::int64_t>(&v_))
        return static_cast<double>(*i);
    if (const auto *d = std::get_if<double>(&v_))
        return *d;
    return 0.0;
}

QString Value::toString() const
{
    if (const auto *s = std::get_if<QString>(&v_))
        return *s;
    if (const auto *s = std::get_if<Symbol>(&v_))
        return s->name();
    return {};
}

Date Value::toDate() const
{
    if (const auto *d = std::get_if<Date>(&v_))
        return *d;
    return {};
}

Symbol Value::toSymbol() const
{
    if (const auto *s = std::get_if<Symbol>(&v_))
        return *s;
    return {};
}

ArrayRef Value::toArray() const
{
    if (const auto *a = std::get_if<ArrayRef>(&v_))
        return *a;
    return {};
}

CodeBlockRef Value::toCodeBlock() const
{
    if (const auto *b = std::get_if<CodeBlockRef>(&v_))
        return *b;
    return {};
}

ObjectRef Value::toObject() const
{
    if (const auto *o = std::get_if<ObjectRef>(&v_))
        return *o;
    return {};
}

Value Value::eval(const std::vector<Value> &args) const
{
    const CodeBlockRef b = toCodeBlock();
    if (!b || !b->fn)
        return {};
    return b->fn(args);
}

char Value::typeLetter() const
{
    switch (type()) {
    case ValueType::Nil: return 'U';
    case ValueType::Logic: return 'L';
    case ValueType::Integer:
    case ValueType::Float: return 'N';
    case ValueType::String: return 'C';
    case ValueType::Date: return 'D';
    case ValueType::Symbol: return 'S';
    case ValueType::Array: return 'A';
    case ValueType::CodeBlock: return 'B';
    case ValueType::Object: return 'O';
    }
    return 'U';
}

QString Value::debugString() const
{
    switch (type()) {
    case ValueType::Nil: return QStringLiteral("NIL");
    case ValueType::Logic: return toLogic() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case ValueType::Integer: return QString::number(toInteger());
    case ValueType::Float: return QString::number(toNumber(), 'g', 15);
    case ValueType::String: return QLatin1Char('"') + toString() + QLatin1Char('"');
    case ValueType::Date: {
        const Date d = toDate();
        return d.isEmpty() ? QStringLiteral("  .  .    ") : d.date.toString(QStringLiteral("dd.MM.yyyy"));
    }
    case ValueType::Symbol: return QLatin1Char('#') + toSymbol().name();
    case ValueType::Array: {
        QStringList parts;
        for (const Value &v : *toArray())
            parts << v.debugString();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case ValueType::CodeBlock: return QStringLiteral("{|| ") + toCodeBlock()->source + QStringLiteral(" }");
    case ValueType::Object: {
        const ObjectRef o = toObject();
        return o ? QStringLiteral("<") + o->className().name() + QStringLiteral(">") : QStringLiteral("<null>");
    }
    }
    return {};
}

bool operator==(const Value &a, const Value &b)
{
    if (a.isNumeric() && b.isNumeric()) {
        if (a.isInteger() && b.isInteger())
            return a.toInteger() == b.toInteger();
        return a.toNumber() == b.toNumber();
    }
    return a.v_ == b.v_;
}

}  // namespace platform
