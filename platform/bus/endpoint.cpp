#include "endpoint.h"

#include "names.h"
#include "platform/core/messages.h"

namespace platform::bus {

Endpoint::Endpoint(Handler handler, QString introspection)
    : handler_(std::move(handler)), introspection_(std::move(introspection))
{
}

bool Endpoint::registerAt(QDBusConnection connection, const QString &path, bool subtree)
{
    connection_ = connection;
    // Only a path we hold is ours to unregister at retire: a failed
    // registration must not take another endpoint's object off the bus.
    if (!connection_.registerVirtualObject(path, this, subtree ? QDBusConnection::SubPath : QDBusConnection::SingleNode))
        return false;
    path_ = path;
    return true;
}

void Endpoint::retire()
{
    if (retired_)
        return;
    retired_ = true;
    if (!path_.isEmpty())
        connection_.unregisterObject(path_, QDBusConnection::UnregisterTree);
    if (running_ == 0)
        delete this;
}

bool Endpoint::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString iface = message.interface();
    if (iface.startsWith(QLatin1String("org.freedesktop.DBus.")))
        return false;  // introspection and the like: Qt answers them
    if (retired_) {
        replyError(connection, message, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                   QStringLiteral("The server has ended"));
        return true;
    }
    ++running_;
    handler_(message, connection);
    --running_;
    if (retired_ && running_ == 0)
        delete this;
    return true;
}

QString Endpoint::introspect(const QString &) const
{
    return introspection_;
}

void replyError(const QDBusConnection &connection, const QDBusMessage &call, const QString &name,
                const QString &text)
{
    if (call.isReplyRequired())
        connection.send(call.createErrorReply(name, text));
}

bool refusedAsBusy(const QDBusConnection &connection, const QDBusMessage &call)
{
    if (!peersMustWait())
        return false;
    replyError(connection, call, QString::fromLatin1(errors::kBusy),
               QStringLiteral("Server busy: a box waits for the user, try again later"));
    return true;
}

void replyWith(const QDBusConnection &connection, const QDBusMessage &call, const QVariantList &arguments)
{
    if (call.isReplyRequired())
        connection.send(call.createReply(arguments));
}

}  // namespace platform::bus
