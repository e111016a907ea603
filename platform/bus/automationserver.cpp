#include "automationserver.h"

#include "automation.h"
#include "buscall.h"
#include "endpoint.h"
#include "names.h"
#include "startlock.h"
#include "platform/core/messages.h"
#include "wire.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QPointer>

namespace platform::bus {

namespace {
const char kIntrospection[] = R"xml(  <interface name="org.vandrel.Automation">
    <method name="Attach"><arg type="o" direction="out"/></method>
    <method name="Invoke"><arg name="kind" type="u" direction="in"/><arg name="member" type="s" direction="in"/><arg name="args" type="a(yv)" direction="in"/><arg type="(yv)" direction="out"/></method>
    <method name="Release"><arg name="count" type="u" direction="in"/></method>
    <method name="Members"><arg type="as" direction="out"/></method>
  </interface>
)xml";
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
}  // namespace

AutomationServer::AutomationServer(const ClassId &clsid, ObjectRef root, QDBusConnection connection,
                                   QObject *parent)
    : QObject(parent), clsid_(clsid), root_(std::move(root)), connection_(std::move(connection))
{
    registerWireTypes();
    watcher_.setConnection(connection_);
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &AutomationServer::clientGone);
}

AutomationServer::~AutomationServer()
{
    stop();
}

QString AutomationServer::rootPath() const
{
    return clsid_.objectPath() + QStringLiteral("/0");
}

int AutomationServer::heldObjectCount() const
{
    return int(objects_.size()) - (objects_.contains(rootPath()) ? 1 : 0);
}

bool AutomationServer::start()
{
    if (endpoint_)
        return true;
    error_.clear();
    if (clsid_.isNull() || !root_) {
        error_ = QStringLiteral("An automation class needs a class id and an object");
        return false;
    }
    if (!connection_.isConnected()) {
        error_ = QStringLiteral("No session bus");
        return false;
    }
    auto *endpoint = new Endpoint([this](const QDBusMessage &call, const QDBusConnection &c) { handle(call, c); },
                                  QString::fromLatin1(kIntrospection));
    if (!endpoint->registerAt(connection_, clsid_.objectPath(), true)) {
        error_ = QStringLiteral("The class %1 is already served in this process").arg(clsid_.toString());
        endpoint->retire();
        return false;
    }
    objects_.insert(rootPath(), Held{root_, {}});
    paths_.insert(root_.get(), rootPath());
    const auto reply = connection_.interface()->registerService(
        clsid_.busName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // A client waiting to start the class finds it served now, by us or by
    // whoever had the name first.
    releaseStartLock(clsid_);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        error_ = QStringLiteral("The class %1 is already served").arg(clsid_.toString());
        endpoint->retire();
        objects_.clear();
        paths_.clear();
        return false;
    }
    endpoint_ = endpoint;
    return true;
}

void AutomationServer::stop()
{
    if (!endpoint_)
        return;
    connection_.interface()->unregisterService(clsid_.busName());
    endpoint_->retire();
    endpoint_ = nullptr;
    const bool hadClients = !clients_.isEmpty();
    for (auto it = clients_.cbegin(); it != clients_.cend(); ++it)
        watcher_.removeWatchedService(it.key());
    clients_.clear();
    // Objects are released after the tables are consistent: their destructors
    // may run code of their own.
    QHash<QString, Held> dropped;
    dropped.swap(objects_);
    paths_.clear();
    dropped.clear();
    if (hadClients)
        emit clientCountChanged(0);
}

void AutomationServer::handle(const QDBusMessage &call, const QDBusConnection &connection)
{
    if (!guard_.allows(call, connection)) {
        replyError(connection, call, QString::fromLatin1(errors::kAccessDenied),
                   QStringLiteral("Caller of another user refused"));
        return;
    }
    const QString client = call.service().isEmpty() ? connection.baseService() : call.service();
    const QString path = call.path();
    const QString member = call.member();
    const QString signature = call.signature();
    if (path == clsid_.objectPath()) {
        if (member == QLatin1String("Attach") && signature.isEmpty()) {
            hold(rootPath(), client);
            replyWith(connection, call, {QVariant::fromValue(QDBusObjectPath(rootPath()))});
        } else {
            replyError(connection, call, kUnknownMethod, QStringLiteral("No method %1 at the class").arg(member));
        }
        return;
    }
    const auto it = objects_.constFind(path);
    if (it == objects_.constEnd()) {
        replyError(connection, call, QString::fromLatin1(errors::kUnknownObject),
                   QStringLiteral("The object %1 does not exist (any more)").arg(path));
        return;
    }
    if (member == QLatin1String("Invoke") && signature == QLatin1String("usa(yv)")) {
        if (refusedAsBusy(connection, call))
            return;
        const PeerCallScope serving;
        invoke(call, connection, client);
    } else if (member == QLatin1String("Release") && signature == QLatin1String("u")) {
        release(path, client, call.arguments().value(0).toUInt());
        replyWith(connection, call, {});
    } else if (member == QLatin1String("Members") && signature.isEmpty()) {
        const auto *d = dynamic_cast<const Dispatchable *>(it->object.get());
        replyWith(connection, call, {d ? d->memberNames() : QStringList()});
    } else {
        replyError(connection, call, kUnknownMethod,
                   QStringLiteral("No method %1(%2) at an automation object").arg(member, signature));
    }
}

void AutomationServer::invoke(const QDBusMessage &call, const QDBusConnection &connection, const QString &client)
{
    const QVariantList args = call.arguments();
    const uint kind = args.value(0).toUInt();
    const QString member = args.value(1).toString();
    // The target stays alive for the call even if a client releases it meanwhile.
    const ObjectRef target = objects_.value(call.path()).object;
    QPointer<AutomationServer> self(this);
    try {
        if (kind != uint(InvokeKind::Get) && kind != uint(InvokeKind::Call) && kind != uint(InvokeKind::Put))
            throw DispatchError(QStringLiteral("Unknown kind of call %1").arg(kind));
        const std::vector<Value> values = fromWireList(args.value(2), [this](const QString &p) -> Value {
            const auto found = objects_.constFind(p);
            if (found == objects_.constEnd())
                throw WireError(QStringLiteral("The object %1 does not exist (any more)").arg(p));
            return Value(found->object);
        });
        auto *dispatch = dynamic_cast<Dispatchable *>(target.get());
        if (!dispatch)
            throw DispatchError(QStringLiteral("Unknown member %1").arg(member));
        const Value result = dispatch->invoke(InvokeKind(kind), member, values);
        // A member may have ended the server (a shutdown in a nested loop).
        if (!self || !self->isRunning()) {
            replyError(connection, call, QString::fromLatin1(errors::kUnknownObject),
                       QStringLiteral("The server has ended"));
            return;
        }
        std::vector<QString> handedOut;
        QVariant wire;
        try {
            wire = toWireArgument(result, [&](const ObjectRef &o) { return pathFor(o, handedOut); });
        } catch (...) {
            for (const QString &p : handedOut)
                dropUnheld(p);
            throw;
        }
        for (const QString &p : handedOut)
            hold(p, client);
        replyWith(connection, call, {wire});
    } catch (const DispatchError &e) {
        replyError(connection, call, QString::fromLatin1(errors::kDispatch), e.description());
    } catch (const WireError &e) {
        replyError(connection, call, QString::fromLatin1(errors::kDispatch), e.text);
    } catch (const AutomationException &e) {
        if (call.isReplyRequired())
            connection.send(call.createErrorReply(QString::fromLatin1(errors::kException), e.description())
                            << e.source());
    } catch (const std::exception &e) {
        const QString source = self ? self->exceptionSource_ : QStringLiteral("Automation server");
        if (call.isReplyRequired())
            connection.send(
                call.createErrorReply(QString::fromLatin1(errors::kException), QString::fromUtf8(e.what()))
                << source);
    }
}

QString AutomationServer::pathFor(const ObjectRef &object, std::vector<QString> &handedOut)
{
    QString path = paths_.value(object.get());
    if (path.isEmpty()) {
        path = clsid_.objectPath() + QLatin1Char('/') + QString::number(nextId_++);
        objects_.insert(path, Held{object, {}});
        paths_.insert(object.get(), path);
    }
    handedOut.push_back(path);
    return path;
}

void AutomationServer::hold(const QString &path, const QString &client, quint32 count)
{
    auto it = objects_.find(path);
    if (it == objects_.end() || count == 0)
        return;
    quint32 &refs = it->holders[client];
    const bool first = refs == 0;
    refs += count;
    if (!first)
        return;
    int &paths = clients_[client];
    if (++paths > 1)
        return;
    watcher_.addWatchedService(client);
    emit clientCountChanged(clientCount());
    // A client that left before the watch began would never be noticed.
    if (client != connection_.baseService() && !hasOwner(connection_, client))
        clientGone(client);
}

void AutomationServer::release(const QString &path, const QString &client, quint32 count)
{
    auto it = objects_.find(path);
    if (it == objects_.end())
        return;
    auto holder = it->holders.find(client);
    if (holder == it->holders.end())
        return;
    if (*holder > count) {
        *holder -= count;
        return;
    }
    it->holders.erase(holder);
    auto c = clients_.find(client);
    if (c != clients_.end() && --*c <= 0) {
        clients_.erase(c);
        watcher_.removeWatchedService(client);
        emit clientCountChanged(clientCount());
    }
    dropUnheld(path);
}

void AutomationServer::clientGone(const QString &client)
{
    if (!clients_.contains(client))
        return;
    QStringList held;
    for (auto it = objects_.begin(); it != objects_.end(); ++it)
        if (it->holders.remove(client))
            held.append(it.key());
    clients_.remove(client);
    watcher_.removeWatchedService(client);
    for (const QString &p : held)
        dropUnheld(p);
    emit clientCountChanged(clientCount());
}

void AutomationServer::dropUnheld(const QString &path)
{
    if (path == rootPath())
        return;
    auto it = objects_.find(path);
    if (it == objects_.end() || !it->holders.isEmpty())
        return;
    const ObjectRef object = it->object;  // released after the tables are updated
    paths_.remove(object.get());
    objects_.erase(it);
}

}  // namespace platform::bus
