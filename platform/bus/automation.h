#pragma once
// Automation objects: members (properties and methods) called by name without
// regard to case, with the system's dynamic values as arguments and results.
// The same objects answer local callers and, through an AutomationServer,
// clients on the bus.

#include "platform/core/value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <vector>

namespace platform::bus {

enum class InvokeKind : uint { Get = 1, Call = 2, Put = 4 };

// A call the object cannot take: unknown member, wrong number or kind of
// arguments, assigning a read-only property. Clients report it as an error of
// the automation client layer.
class DispatchError : public std::exception {
public:
    explicit DispatchError(QString description) : description_(std::move(description)), what_(description_.toUtf8()) {}
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString description_;
    QByteArray what_;
};

// An exception raised by the server's own code; clients receive it with its
// source (the subsystem that raised it) and description.
class AutomationException : public std::exception {
public:
    AutomationException(QString source, QString description)
        : source_(std::move(source)), description_(std::move(description)), what_(description_.toUtf8())
    {
    }
    const QString &source() const { return source_; }
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString source_;
    QString description_;
    QByteArray what_;
};

// What a client sees of a failed call.
class AutomationError : public std::exception {
public:
    enum class Kind {
        Client,  // the automation client layer itself: no server, unknown member, transport
        Server,  // an exception raised by the server
    };
    // The subsystem of client-layer errors.
    static constexpr char kClientSubsystem[] = "OLE Automation Client";

    static AutomationError client(QString description)
    {
        return AutomationError(Kind::Client, QString::fromLatin1(kClientSubsystem), std::move(description));
    }
    static AutomationError server(QString source, QString description)
    {
        return AutomationError(Kind::Server, std::move(source), std::move(description));
    }
    // A client-layer error of a call whose server or object has gone: its
    // process has left the bus or no longer serves the object, so no later
    // call to the object can succeed.
    static AutomationError gone(QString description)
    {
        AutomationError e = client(std::move(description));
        e.gone_ = true;
        return e;
    }

    Kind kind() const { return kind_; }
    bool serverGone() const { return gone_; }
    const QString &subsystem() const { return subsystem_; }
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    AutomationError(Kind kind, QString subsystem, QString description)
        : kind_(kind), subsystem_(std::move(subsystem)), description_(std::move(description)),
          what_((subsystem_ + QStringLiteral(": ") + description_).toUtf8())
    {
    }
    Kind kind_;
    bool gone_ = false;
    QString subsystem_;
    QString description_;
    QByteArray what_;
};

// Anything whose members can be called by name. Implementations throw
// DispatchError or AutomationException.
class Dispatchable {
public:
    virtual ~Dispatchable() = default;
    virtual Value invoke(InvokeKind kind, const QString &member, const std::vector<Value> &args) = 0;
    // The member names, for listings; empty when unknown.
    virtual QStringList memberNames() const { return {}; }
};

// An object with a table of members. A property is read by Get (or Call
// without arguments) and assigned by Put, which answers the value the property
// then holds; a method is run by Call or Get.
class AutomationObject : public Object, public Dispatchable {
public:
    using Getter = std::function<Value()>;
    using Setter = std::function<Value(const Value &value)>;  // answers the stored value
    using Method = std::function<Value(const std::vector<Value> &args)>;

    // Adds or replaces a member (names ignore case).
    void addProperty(const QString &name, Getter get, Setter set = {});
    void addMethod(const QString &name, Method method);
    bool hasMember(const QString &name) const;

    Value invoke(InvokeKind kind, const QString &member, const std::vector<Value> &args) override;
    QStringList memberNames() const override { return order_; }

    // Shorthands for local callers.
    Value get(const QString &member) { return invoke(InvokeKind::Get, member, {}); }
    Value put(const QString &member, const Value &value) { return invoke(InvokeKind::Put, member, {value}); }
    Value call(const QString &member, const std::vector<Value> &args = {})
    {
        return invoke(InvokeKind::Call, member, args);
    }

private:
    struct Member {
        Getter get;
        Setter set;
        Method method;
    };
    void add(const QString &name, Member member);

    QHash<QString, Member> members_;  // keyed by the upper-cased name
    QStringList order_;
};

}  // namespace platform::bus
