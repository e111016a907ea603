#pragma once
// The COM component of a program that serves automation classes: the object
// definitions it serves, whether the program was started by a user or by an
// automation client, and the lock that keeps an interactive program serving
// when its clients leave.
//
// A program started by a client carries the argument "/Automation" (or
// "-Automation", any case); every other start is interactive.

#include "automationserver.h"
#include "classid.h"
#include "platform/core/value.h"

#include <QDBusConnection>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform::bus {

// The definition of an object that clients of a class receive.
class ComObjectDefinition {
public:
    explicit ComObjectDefinition(Value argument = {}) : argument_(std::move(argument)) {}
    virtual ~ComObjectDefinition() = default;
    // The object whose members clients call.
    virtual ObjectRef dispatchObject() = 0;
    const Value &argument() const { return argument_; }

private:
    Value argument_;
};

class ComComponent final : public Object {
public:
    // Flags of an object definition: one object serves every client.
    static constexpr int kMultipleUse = 1;

    explicit ComComponent(QStringList arguments, QDBusConnection connection = QDBusConnection::sessionBus());
    ~ComComponent() override;
    Symbol className() const override;

    void addObjectDefinition(std::shared_ptr<ComObjectDefinition> definition, const ClassId &clsid,
                             int flags = kMultipleUse);

    // serve: publish the classes now; singleUse (one client per server start)
    // is not supported and refused. False when a class could not be published
    // (errorString()).
    bool Startup(bool serve, bool singleUse);
    // Stops serving and releases every object handed out.
    void Shutdown();
    bool isServing() const;
    QString errorString() const { return error_; }

    bool isInteractive() const { return interactive_; }
    void setInteractive(bool interactive);
    void LockComponent();
    void UnlockComponent();
    bool isLocked() const { return lockCount_ > 0; }

    // Clients holding objects of any class.
    int clientCount() const;
    // Called when the last client left a non-interactive, unlocked component:
    // the moment a program started for automation may end.
    void setIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

    AutomationServer *server(const ClassId &clsid) const;

    // Whether the arguments (after the program's own path) mark a start by an
    // automation client.
    static bool isAutomationStart(const QStringList &arguments);

private:
    struct Entry {
        std::shared_ptr<ComObjectDefinition> definition;
        ClassId clsid;
        int flags;
        std::unique_ptr<AutomationServer> server;
    };
    void checkIdle();

    QDBusConnection connection_;
    bool interactive_;
    int lockCount_ = 0;
    bool hadClients_ = false;
    std::vector<Entry> entries_;
    QString error_;
    std::function<void()> idle_;
};

}  // namespace platform::bus
