#include "wire.h"

#include "platform/core/xbstring.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <mutex>

QDBusArgument &operator<<(QDBusArgument &arg, const platform::bus::WireValue &v)
{
    arg.beginStructure();
    arg << v.tag << QDBusVariant(v.payload);
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, platform::bus::WireValue &v)
{
    QDBusVariant payload;
    arg.beginStructure();
    arg >> v.tag >> payload;
    arg.endStructure();
    v.payload = payload.variant();
    return arg;
}

namespace platform::bus {

namespace {
// D-Bus itself allows 32 levels of arrays and 64 of containers; an array that
// contains itself must fail here instead of recursing without end.
constexpr int kMaxDepth = 24;

// D-Bus strings are UTF-8 without NUL: a NUL would cut the text short and a
// lone surrogate would be replaced.
bool fitsString(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

WireValue encode(const Value &value, const PathOf &pathOf, int depth)
{
    if (depth > kMaxDepth)
        throw WireError(QStringLiteral("Array nested too deeply to be passed"));
    switch (value.type()) {
    case ValueType::Nil:
        return {'U', QVariant::fromValue(uchar(0))};
    case ValueType::Logic:
        return {'L', QVariant(value.toLogic())};
    case ValueType::Integer:
        return {'I', QVariant(qlonglong(value.toInteger()))};
    case ValueType::Float:
        return {'N', QVariant(value.toNumber())};
    case ValueType::String:
    case ValueType::Symbol: {
        const QString text = value.toString();
        if (fitsString(text))
            return {'C', QVariant(text)};
        QList<ushort> units;
        units.reserve(text.size());
        for (const QChar c : text)
            units.append(c.unicode());
        return {'W', QVariant::fromValue(units)};
    }
    case ValueType::Date: {
        const Date d = value.toDate();
        return {'D', QVariant(d.isEmpty() ? QString() : DToS(d.date))};
    }
    case ValueType::Array: {
        WireList items;
        const ArrayRef a = value.toArray();
        if (a) {
            items.reserve(qsizetype(a->size()));
            for (const Value &item : *a)
                items.append(encode(item, pathOf, depth + 1));
        }
        return {'A', QVariant::fromValue(items)};
    }
    case ValueType::Object: {
        if (!value.toObject())
            return {'U', QVariant::fromValue(uchar(0))};
        if (!pathOf)
            throw WireError(QStringLiteral("Objects cannot be passed here"));
        return {'O', QVariant::fromValue(QDBusObjectPath(pathOf(value.toObject())))};
    }
    case ValueType::CodeBlock:
        break;
    }
    throw WireError(QStringLiteral("A code block cannot be passed"));
}

template <class T>
T payloadAs(const WireValue &w)
{
    if (w.payload.metaType() != QMetaType::fromType<T>())
        throw WireError(QStringLiteral("Malformed value of type '%1'").arg(QChar(w.tag)));
    return w.payload.value<T>();
}

WireList listFrom(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<WireList>())
        return v.value<WireList>();
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        throw WireError(QStringLiteral("Malformed value list"));
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(yv)"))
        throw WireError(QStringLiteral("Malformed value list"));
    WireList list;
    arg >> list;
    return list;
}

Value decode(const WireValue &w, const ObjectAt &objectAt, int depth)
{
    if (depth > kMaxDepth)
        throw WireError(QStringLiteral("Array nested too deeply"));
    switch (w.tag) {
    case 'U':
        payloadAs<uchar>(w);
        return {};
    case 'L':
        return payloadAs<bool>(w);
    case 'I':
        return payloadAs<qlonglong>(w);
    case 'N':
        return payloadAs<double>(w);
    case 'C':
        return payloadAs<QString>(w);
    case 'W': {
        QList<ushort> units;
        if (w.payload.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument arg = w.payload.value<QDBusArgument>();
            if (arg.currentSignature() != QLatin1String("aq"))
                throw WireError(QStringLiteral("Malformed value of type 'W'"));
            arg >> units;
        } else {
            units = payloadAs<QList<ushort>>(w);
        }
        QString text;
        text.reserve(units.size());
        for (const ushort u : units)
            text.append(QChar(u));
        return text;
    }
    case 'D': {
        const QString s = payloadAs<QString>(w);
        if (s.isEmpty())
            return Value(Date{});
        const QDate d = SToD(s);
        if (!d.isValid() || s.size() != 8)
            throw WireError(QStringLiteral("Malformed date '%1'").arg(s));
        return Value(d);
    }
    case 'A': {
        Array items;
        for (const WireValue &item : listFrom(w.payload))
            items.push_back(decode(item, objectAt, depth + 1));
        return Value::array(std::move(items));
    }
    case 'O': {
        const QString path = payloadAs<QDBusObjectPath>(w).path();
        if (!objectAt)
            throw WireError(QStringLiteral("Objects cannot be passed here"));
        return objectAt(path);
    }
    default:
        throw WireError(QStringLiteral("Unknown value type '%1'").arg(QChar(w.tag)));
    }
}

WireValue wireValueFrom(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<WireValue>())
        return v.value<WireValue>();
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        throw WireError(QStringLiteral("Malformed value"));
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("(yv)"))
        throw WireError(QStringLiteral("Malformed value"));
    WireValue w;
    arg >> w;
    return w;
}
}  // namespace

void registerWireTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<WireValue>();
        qDBusRegisterMetaType<WireList>();
    });
}

WireValue toWire(const Value &value, const PathOf &pathOf)
{
    registerWireTypes();
    return encode(value, pathOf, 0);
}

Value fromWire(const WireValue &wire, const ObjectAt &objectAt)
{
    return decode(wire, objectAt, 0);
}

QVariant toWireList(const std::vector<Value> &values, const PathOf &pathOf)
{
    registerWireTypes();
    WireList list;
    list.reserve(qsizetype(values.size()));
    for (const Value &v : values)
        list.append(encode(v, pathOf, 0));
    return QVariant::fromValue(list);
}

std::vector<Value> fromWireList(const QVariant &variant, const ObjectAt &objectAt)
{
    registerWireTypes();
    std::vector<Value> values;
    for (const WireValue &w : listFrom(variant))
        values.push_back(decode(w, objectAt, 0));
    return values;
}

QVariant toWireArgument(const Value &value, const PathOf &pathOf)
{
    return QVariant::fromValue(toWire(value, pathOf));
}

Value fromWireArgument(const QVariant &variant, const ObjectAt &objectAt)
{
    registerWireTypes();
    return decode(wireValueFrom(variant), objectAt, 0);
}

}  // namespace platform::bus
