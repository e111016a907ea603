#pragma once
// One D-Bus object of a server. Its messages go to a handler function, which
// replies itself. A handler may run a nested event loop (a member that shows a
// modal box), during which further calls arrive and the server may even be
// stopped; the endpoint therefore outlives its owner until the last running
// call has returned.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <functional>

namespace platform::bus {

class Endpoint final : public QDBusVirtualObject {
public:
    using Handler = std::function<void(const QDBusMessage &call, const QDBusConnection &connection)>;

    Endpoint(Handler handler, QString introspection);

    // Registers the object at path (with its sub-paths when subtree is set).
    bool registerAt(QDBusConnection connection, const QString &path, bool subtree);
    // Unregisters it; deletes it now or when the last running call returns.
    // The pointer must not be used afterwards.
    void retire();

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    ~Endpoint() override = default;

    Handler handler_;
    QString introspection_;
    QDBusConnection connection_{QString()};
    QString path_;
    int running_ = 0;
    bool retired_ = false;
};

// Sends an error reply unless the call asked for none.
void replyError(const QDBusConnection &connection, const QDBusMessage &call, const QString &name,
                const QString &text);
void replyWith(const QDBusConnection &connection, const QDBusMessage &call, const QVariantList &arguments);
// Replies errors::kBusy while a box opened inside another peer's call waits
// (platform::peersMustWait); true when the call was refused so.
bool refusedAsBusy(const QDBusConnection &connection, const QDBusMessage &call);

}  // namespace platform::bus
