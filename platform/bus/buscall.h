#pragma once
// Calls from a client. The caller waits in a local event loop (user input
// held back), so that calls into this process's own servers, which arrive
// while it waits, are still served: the program may call the CAD host while the
// host's add-on calls back into the program.

#include <QDBusConnection>
#include <QDBusMessage>
#include <chrono>

namespace platform::bus {

// Sends a call and waits for its reply or error (a timeout gives an error
// message "org.freedesktop.DBus.Error.NoReply").
QDBusMessage callAndWait(const QDBusConnection &connection, const QDBusMessage &call,
                         std::chrono::milliseconds timeout);

// True when somebody owns the bus name.
bool hasOwner(const QDBusConnection &connection, const QString &busName);

}  // namespace platform::bus
