#pragma once
// The automation client: objects of another process reached over the bus.
// Every failure is thrown as an AutomationError: Kind::Client (subsystem
// "OLE Automation Client") for failures of this layer, the transport and calls
// the server's objects cannot take; Kind::Server for exceptions raised by the
// server's code, with their source and description. A client-layer error
// says serverGone() when the server or the object has gone.

#include "automation.h"
#include "classid.h"
#include "platform/core/clock.h"

#include <QDBusConnection>
#include <chrono>
#include <memory>
#include <optional>

namespace platform::bus {

class ClientSession;

struct ClientOptions {
    QDBusConnection connection = QDBusConnection::sessionBus();
    // How long a call waits for its answer; generous, since the server may wait
    // for the user in a modal box.
    std::chrono::milliseconds callTimeout{std::chrono::minutes(10)};
    // When set, callTimeout bounds all calls of the attachment together,
    // counted from this moment (buscall.h: timeLeft).
    std::optional<platform::Stopwatch> timeoutFrom;
    // How long CreateObject waits for a started server to appear on the bus,
    // measured on the program's clock (platform::appClock()).
    std::chrono::milliseconds startTimeout{std::chrono::seconds(60)};
};

// An object of a server. Copies of the Value share it; the server keeps the
// object until the last RemoteObject for it is gone (or Destroy()ed).
class RemoteObject final : public Object, public Dispatchable {
public:
    ~RemoteObject() override;
    Symbol className() const override;

    Value invoke(InvokeKind kind, const QString &member, const std::vector<Value> &args) override;
    QStringList memberNames() const override;

    Value get(const QString &member, const std::vector<Value> &args = {})
    {
        return invoke(InvokeKind::Get, member, args);
    }
    Value put(const QString &member, const Value &value) { return invoke(InvokeKind::Put, member, {value}); }
    Value call(const QString &member, const std::vector<Value> &args = {})
    {
        return invoke(InvokeKind::Call, member, args);
    }

    // The unique bus name of the serving process.
    QString busName() const;
    // Whether that process has left the bus: no call can reach the object any more.
    bool serverGone() const;
    const QString &path() const { return path_; }

    // Internal: created by the session for a path the server handed out.
    RemoteObject(std::shared_ptr<ClientSession> session, QString path);
    void addReference() { ++references_; }

protected:
    void onDestroy() override;

private:
    void releaseReferences();

    std::shared_ptr<ClientSession> session_;
    QString path_;
    quint32 references_ = 1;
};
using RemoteObjectRef = std::shared_ptr<RemoteObject>;

// The running object of a class registered under the ProgID; never starts a
// server.
RemoteObjectRef GetActiveObject(const QString &progId, const ClientOptions &options = {});
// The object of a class registered under the ProgID; when nobody serves the
// class yet, starts its registered server command (without a shell) and waits
// for it to appear.
RemoteObjectRef CreateObject(const QString &progId, const ClientOptions &options = {});
// The same by class id: the running object only, or starting the server.
RemoteObjectRef attachClass(const ClassId &clsid, const ClientOptions &options = {});
RemoteObjectRef createClass(const ClassId &clsid, const ClientOptions &options = {});

}  // namespace platform::bus
