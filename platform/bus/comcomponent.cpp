#include "comcomponent.h"

#include "platform/core/cp1252.h"

namespace platform::bus {

ComComponent::ComComponent(QStringList arguments, QDBusConnection connection)
    : connection_(std::move(connection)), interactive_(!isAutomationStart(arguments))
{
}

ComComponent::~ComComponent()
{
    Shutdown();
}

Symbol ComComponent::className() const
{
    static const Symbol name("COMCOMPONENT");
    return name;
}

bool ComComponent::isAutomationStart(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (equalsIgnoreCase(arguments.at(i), QStringLiteral("/Automation")) ||
            equalsIgnoreCase(arguments.at(i), QStringLiteral("-Automation")))
            return true;
    return false;
}

void ComComponent::addObjectDefinition(std::shared_ptr<ComObjectDefinition> definition, const ClassId &clsid,
                                       int flags)
{
    entries_.push_back(Entry{std::move(definition), clsid, flags, nullptr});
}

bool ComComponent::Startup(bool serve, bool singleUse)
{
    error_.clear();
    if (singleUse) {
        error_ = QStringLiteral("Single-use classes are not supported");
        return false;
    }
    if (!serve)
        return true;
    bool ok = true;
    for (Entry &e : entries_) {
        if (e.server && e.server->isRunning())
            continue;
        const ObjectRef object = e.definition ? e.definition->dispatchObject() : nullptr;
        e.server = std::make_unique<AutomationServer>(e.clsid, object, connection_);
        QObject::connect(e.server.get(), &AutomationServer::clientCountChanged, [this](int) { checkIdle(); });
        if (!e.server->start()) {
            error_ = e.server->errorString();
            e.server.reset();
            ok = false;
        }
    }
    return ok;
}

void ComComponent::Shutdown()
{
    for (Entry &e : entries_) {
        if (!e.server)
            continue;
        e.server->disconnect();
        e.server->stop();
        // The server object may be inside one of its own calls; it goes once
        // control is back in the event loop.
        e.server.release()->deleteLater();
    }
}

bool ComComponent::isServing() const
{
    for (const Entry &e : entries_)
        if (e.server && e.server->isRunning())
            return true;
    return false;
}

void ComComponent::setInteractive(bool interactive)
{
    interactive_ = interactive;
    checkIdle();
}

void ComComponent::LockComponent()
{
    ++lockCount_;
}

void ComComponent::UnlockComponent()
{
    if (lockCount_ > 0)
        --lockCount_;
    checkIdle();
}

int ComComponent::clientCount() const
{
    int n = 0;
    for (const Entry &e : entries_)
        if (e.server)
            n += e.server->clientCount();
    return n;
}

AutomationServer *ComComponent::server(const ClassId &clsid) const
{
    for (const Entry &e : entries_)
        if (e.clsid == clsid)
            return e.server.get();
    return nullptr;
}

void ComComponent::checkIdle()
{
    const int clients = clientCount();
    if (clients > 0) {
        hadClients_ = true;
        return;
    }
    // Before the first client came there is nobody to have left.
    if (idle_ && hadClients_ && !interactive_ && !isLocked() && isServing())
        idle_();
}

}  // namespace platform::bus
