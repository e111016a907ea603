#pragma once
// The system's dynamic values on the wire: each value is the D-Bus struct
// (yv), a type tag and its payload:
//
//   'U' nil      y 0          'C' text     s
//   'L' logic    b            'D' date     s  yyyymmdd, "" for the empty date
//   'I' integer  x            'A' array    a(yv)
//   'N' float    d            'O' object   o  a path of the serving process
//   'W' text     aq  the UTF-16 units of a text that a D-Bus string cannot
//                    hold unchanged (a NUL character, a lone surrogate)
//
// A symbol travels as its name (tag 'C'); code blocks cannot travel.

#include "platform/core/value.h"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace platform::bus {

struct WireValue {
    uchar tag = 'U';
    QVariant payload;
};
using WireList = QList<WireValue>;

// A value that cannot be put on or read from the wire.
class WireError : public std::runtime_error {
public:
    explicit WireError(const QString &what) : std::runtime_error(what.toStdString()), text(what) {}
    QString text;
};

// Registers the D-Bus types once (safe to call often).
void registerWireTypes();

// The object path of an object argument or result; throws WireError when the
// object cannot be passed.
using PathOf = std::function<QString(const ObjectRef &)>;
// The value of an object path read from the wire; throws WireError when the
// path names nothing.
using ObjectAt = std::function<Value(const QString &path)>;

WireValue toWire(const Value &value, const PathOf &pathOf);
Value fromWire(const WireValue &wire, const ObjectAt &objectAt);

// Argument lists.
QVariant toWireList(const std::vector<Value> &values, const PathOf &pathOf);
std::vector<Value> fromWireList(const QVariant &variant, const ObjectAt &objectAt);
// One value as a message argument, and back.
QVariant toWireArgument(const Value &value, const PathOf &pathOf);
Value fromWireArgument(const QVariant &variant, const ObjectAt &objectAt);

}  // namespace platform::bus

Q_DECLARE_METATYPE(platform::bus::WireValue)

QDBusArgument &operator<<(QDBusArgument &arg, const platform::bus::WireValue &v);
const QDBusArgument &operator>>(const QDBusArgument &arg, platform::bus::WireValue &v);
