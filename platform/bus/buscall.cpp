#include "buscall.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <climits>

namespace platform::bus {

QDBusMessage callAndWait(const QDBusConnection &connection, const QDBusMessage &call,
                         std::chrono::milliseconds timeout)
{
    const int ms = timeout.count() > INT_MAX ? INT_MAX : int(std::max<qint64>(1, timeout.count()));
    QDBusPendingCall pending = connection.asyncCall(call, ms);
    if (!pending.isFinished()) {
        if (QCoreApplication::instance()) {
            QDBusPendingCallWatcher watcher(pending);
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            if (!pending.isFinished())
                loop.exec(QEventLoop::ExcludeUserInputEvents);
        } else {
            pending.waitForFinished();
        }
    }
    return pending.reply();
}

bool hasOwner(const QDBusConnection &connection, const QString &busName)
{
    if (busName.isEmpty() || !connection.isConnected())
        return false;
    const QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return false;
    const QDBusReply<bool> reply = bus->isServiceRegistered(busName);
    return reply.isValid() && reply.value();
}

}  // namespace platform::bus
