#pragma once
// Serves one automation class on the bus: its root object (the object every
// client of the class receives) and every object that a call returns.
//
// D-Bus interface org.vandrel.Automation:
//   at the class path (ClassId::objectPath()):
//     Attach() -> o                       the root object's path
//   at an object path (the class path + "/" + a number, "/0" for the root):
//     Invoke(u kind, s member, a(yv) args) -> (yv)   kind: 1 get, 2 call, 4 put
//     Release(u count)
//     Members() -> as
//
// Object lifetime: each path handed to a client (by Attach or inside a result)
// counts one reference for that client. The server keeps an object while any
// client holds a reference to it; a client gives references back with Release
// and loses all of them when it leaves the bus. The root object stays for the
// life of the server. An object keeps its path while it is held, so the same
// object always reaches a client under the same path.
//
// Errors (D-Bus error names in names.h): a DispatchError or a value that cannot
// travel gives errors::kDispatch with its description; an AutomationException
// gives errors::kException with the arguments (description, source); a call on
// a path that is not held gives errors::kUnknownObject.

#include "callerguard.h"
#include "classid.h"
#include "platform/core/object.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <vector>

namespace platform::bus {

class Endpoint;

class AutomationServer : public QObject {
    Q_OBJECT
public:
    AutomationServer(const ClassId &clsid, ObjectRef root,
                     QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~AutomationServer() override;

    // Publishes the class; false when its bus name belongs to somebody else
    // (errorString() says why).
    bool start();
    void stop();
    bool isRunning() const { return endpoint_ != nullptr; }
    QString errorString() const { return error_; }

    const ClassId &classId() const { return clsid_; }
    QString rootPath() const;
    // Clients holding at least one reference, and objects held besides the root.
    int clientCount() const { return int(clients_.size()); }
    int heldObjectCount() const;

    void setCallerGuard(const CallerGuard &guard) { guard_ = guard; }
    // The source reported for failures of the server's code that are not
    // AutomationExceptions.
    void setExceptionSource(const QString &source) { exceptionSource_ = source; }

signals:
    void clientCountChanged(int count);

private:
    struct Held {
        ObjectRef object;
        QHash<QString, quint32> holders;  // client -> references
    };

    void handle(const QDBusMessage &call, const QDBusConnection &connection);
    void invoke(const QDBusMessage &call, const QDBusConnection &connection, const QString &client);
    QString pathFor(const ObjectRef &object, std::vector<QString> &handedOut);
    void hold(const QString &path, const QString &client, quint32 count = 1);
    void release(const QString &path, const QString &client, quint32 count);
    void clientGone(const QString &client);
    void dropUnheld(const QString &path);

    ClassId clsid_;
    ObjectRef root_;
    QDBusConnection connection_;
    Endpoint *endpoint_ = nullptr;
    QString error_;
    QHash<QString, Held> objects_;
    QHash<const Object *, QString> paths_;
    QHash<QString, int> clients_;  // client -> number of paths it holds
    quint64 nextId_ = 1;
    QDBusServiceWatcher watcher_;
    CallerGuard guard_;
    QString exceptionSource_ = QStringLiteral("Automation server");
};

}  // namespace platform::bus
