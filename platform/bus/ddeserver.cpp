#include "dde.h"

#include "endpoint.h"
#include "names.h"
#include "platform/core/cp1252.h"
#include "platform/core/messages.h"

#include <QDBusConnectionInterface>

namespace platform::bus {

namespace {
const char kIntrospection[] = R"xml(  <interface name="org.vandrel.Dde">
    <method name="Connect"><arg name="topic" type="s" direction="in"/><arg type="s" direction="out"/></method>
    <method name="Execute"><arg name="topic" type="s" direction="in"/><arg name="command" type="s" direction="in"/></method>
    <method name="Request"><arg name="topic" type="s" direction="in"/><arg name="item" type="s" direction="in"/><arg type="s" direction="out"/></method>
    <method name="Poke"><arg name="topic" type="s" direction="in"/><arg name="item" type="s" direction="in"/><arg name="data" type="s" direction="in"/></method>
    <method name="Topics"><arg type="as" direction="out"/></method>
    <method name="Items"><arg name="topic" type="s" direction="in"/><arg type="as" direction="out"/></method>
    <method name="Service"><arg type="s" direction="out"/></method>
  </interface>
)xml";

bool argsAre(const QDBusMessage &call, const char *signature)
{
    return call.signature() == QLatin1String(signature);
}
}  // namespace

QString ddeErrorText(DdeError error)
{
    switch (error) {
    case DdeError::None:
        return {};
    case DdeError::ServerNotFound:
        return QStringLiteral("DDE server not found");
    case DdeError::OutOfMemory:
        return QStringLiteral("Out of memory");
    case DdeError::TopicNotFound:
        return QStringLiteral("DDE topic not found");
    case DdeError::ItemNotFound:
        return QStringLiteral("DDE item not found");
    case DdeError::NotProcessed:
        return QStringLiteral("DDE transaction not processed");
    case DdeError::Timeout:
        return QStringLiteral("DDE transaction timed out");
    case DdeError::AccessDenied:
        return QStringLiteral("DDE server refused the caller");
    case DdeError::NotConnected:
        return QStringLiteral("No DDE conversation open");
    case DdeError::Busy:
        return QStringLiteral("DDE server busy");
    }
    return {};
}

bool DdeTopic::hasItem(const QString &item) const
{
    for (const QString &i : items_)
        if (equalsIgnoreCase(i, item))
            return true;
    return false;
}

DdeServer::DdeServer(const QString &service, QDBusConnection connection, QObject *parent)
    : QObject(parent), service_(service), connection_(std::move(connection)), busName_(ddeBusName(service))
{
    if (busName_.isEmpty()) {
        error_ = QStringLiteral("A DDE service needs a name");
        return;
    }
    if (!connection_.isConnected()) {
        error_ = QStringLiteral("No session bus");
        return;
    }
    auto *endpoint = new Endpoint([this](const QDBusMessage &call, const QDBusConnection &c) { handle(call, c); },
                                  QString::fromLatin1(kIntrospection));
    if (!endpoint->registerAt(connection_, ddeObjectPath(service), false)) {
        error_ = QStringLiteral("The DDE service %1 is already served in this process").arg(service);
        endpoint->retire();
        return;
    }
    const auto reply = connection_.interface()->registerService(busName_, QDBusConnectionInterface::DontQueueService,
                                                                QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        error_ = QStringLiteral("The DDE service %1 is already served").arg(service);
        endpoint->retire();
        return;
    }
    endpoint_ = endpoint;
}

DdeServer::~DdeServer()
{
    stop();
}

void DdeServer::stop()
{
    if (!endpoint_)
        return;
    connection_.interface()->unregisterService(busName_);
    endpoint_->retire();
    endpoint_ = nullptr;
}

int DdeServer::topicIndex(const QString &name) const
{
    for (size_t i = 0; i < topics_.size(); ++i)
        if (equalsIgnoreCase(topics_[i].name(), name))
            return int(i);
    return -1;
}

void DdeServer::addTopic(const DdeTopic &topic)
{
    const int i = topicIndex(topic.name());
    if (i >= 0)
        topics_[size_t(i)] = topic;
    else
        topics_.push_back(topic);
}

bool DdeServer::removeTopic(const QString &name)
{
    const int i = topicIndex(name);
    if (i < 0)
        return false;
    topics_.erase(topics_.begin() + i);
    return true;
}

const DdeTopic *DdeServer::topic(const QString &name) const
{
    const int i = topicIndex(name);
    return i < 0 ? nullptr : &topics_[size_t(i)];
}

QStringList DdeServer::topicNames() const
{
    QStringList names;
    for (const DdeTopic &t : topics_)
        names.append(t.name());
    return names;
}

bool DdeServer::executeRequest(const DdeEvent &)
{
    return true;
}

std::optional<QString> DdeServer::dataRequest(const DdeEvent &)
{
    return std::nullopt;
}

bool DdeServer::dataUpdate(const DdeEvent &)
{
    return true;
}

void DdeServer::handle(const QDBusMessage &call, const QDBusConnection &connection)
{
    if (!guard_.allows(call, connection)) {
        replyError(connection, call, QString::fromLatin1(errors::kAccessDenied),
                   QStringLiteral("Caller of another user refused"));
        return;
    }
    const QString method = call.member();
    const QVariantList args = call.arguments();
    if (method == QLatin1String("Topics") && argsAre(call, "")) {
        replyWith(connection, call, {topicNames()});
        return;
    }
    if (method == QLatin1String("Service") && argsAre(call, "")) {
        replyWith(connection, call, {service_});
        return;
    }
    const bool known = (method == QLatin1String("Connect") && argsAre(call, "s")) ||
                       (method == QLatin1String("Items") && argsAre(call, "s")) ||
                       (method == QLatin1String("Execute") && argsAre(call, "ss")) ||
                       (method == QLatin1String("Request") && argsAre(call, "ss")) ||
                       (method == QLatin1String("Poke") && argsAre(call, "sss"));
    if (!known) {
        replyError(connection, call, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                   QStringLiteral("No method %1(%2) in the DDE interface").arg(method, call.signature()));
        return;
    }
    const DdeTopic *t = topic(args.value(0).toString());
    if (!t) {
        replyError(connection, call, QString::fromLatin1(errors::kTopicNotFound),
                   QStringLiteral("No topic %1 in the DDE service %2").arg(args.value(0).toString(), service_));
        return;
    }
    DdeEvent event{t->name(), {}, {}};
    if (method == QLatin1String("Connect")) {
        replyWith(connection, call, {event.topic});
        return;
    }
    if (method == QLatin1String("Items")) {
        replyWith(connection, call, {t->items()});
        return;
    }
    // Executes, requests and pokes run the program's code.
    if (refusedAsBusy(connection, call))
        return;
    const PeerCallScope serving;
    if (method == QLatin1String("Execute")) {
        event.data = args.value(1).toString();
        if (executeRequest(event))
            replyWith(connection, call, {});
        else
            replyError(connection, call, QString::fromLatin1(errors::kNotProcessed),
                       QStringLiteral("The execute was not processed"));
    } else if (method == QLatin1String("Request")) {
        event.item = args.value(1).toString();
        const std::optional<QString> answer = dataRequest(event);
        if (answer)
            replyWith(connection, call, {*answer});
        else
            replyError(connection, call, QString::fromLatin1(errors::kItemNotFound),
                       QStringLiteral("No item %1 in the topic %2").arg(event.item, event.topic));
    } else {
        event.item = args.value(1).toString();
        event.data = args.value(2).toString();
        if (dataUpdate(event))
            replyWith(connection, call, {});
        else
            replyError(connection, call, QString::fromLatin1(errors::kNotProcessed),
                       QStringLiteral("The poke was not processed"));
    }
}

}  // namespace platform::bus
