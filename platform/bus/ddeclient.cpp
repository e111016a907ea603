#include "buscall.h"
#include "dde.h"
#include "names.h"

#include <QDBusError>

namespace platform::bus {

namespace {
DdeError errorFor(const QString &name)
{
    static const struct {
        const char *name;
        DdeError error;
    } table[] = {
        {errors::kTopicNotFound, DdeError::TopicNotFound},
        {errors::kItemNotFound, DdeError::ItemNotFound},
        {errors::kNotProcessed, DdeError::NotProcessed},
        {errors::kAccessDenied, DdeError::AccessDenied},
        {errors::kBusy, DdeError::Busy},
        {"org.freedesktop.DBus.Error.AccessDenied", DdeError::AccessDenied},
        {"org.freedesktop.DBus.Error.ServiceUnknown", DdeError::ServerNotFound},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", DdeError::ServerNotFound},
        {"org.freedesktop.DBus.Error.UnknownObject", DdeError::ServerNotFound},
        {"org.freedesktop.DBus.Error.UnknownMethod", DdeError::ServerNotFound},
        {"org.freedesktop.DBus.Error.Disconnected", DdeError::ServerNotFound},
        {"org.freedesktop.DBus.Error.NoMemory", DdeError::OutOfMemory},
        {"org.freedesktop.DBus.Error.NoReply", DdeError::Timeout},
        {"org.freedesktop.DBus.Error.Timeout", DdeError::Timeout},
    };
    for (const auto &row : table)
        if (name == QLatin1String(row.name))
            return row.error;
    return DdeError::NotProcessed;
}
}  // namespace

DdeClient::DdeClient(const QString &service, QDBusConnection connection)
    : service_(service), connection_(std::move(connection))
{
}

bool DdeClient::clientError(DdeError)
{
    return false;
}

void DdeClient::fail(DdeError error, const QString &text)
{
    lastError_ = error;
    lastErrorText_ = text.isEmpty() ? ddeErrorText(error) : text;
    clientError(error);
}

bool DdeClient::probe()
{
    return !serverName().isEmpty();
}

QString DdeClient::serverName()
{
    bool foreign = false;
    const QString owner = trustedOwner(connection_, ddeBusName(service_), &foreign);
    if (owner.isEmpty()) {
        QString text = service_.isEmpty() ? QStringLiteral("A DDE service needs a name")
                                          : QStringLiteral("The DDE service %1 is not running").arg(service_);
        // A program serves its services from a step of its start on.
        if (!service_.isEmpty() && !foreign && anotherIsStarting(connection_))
            text += QStringLiteral("; the program is still starting");
        fail(DdeError::ServerNotFound, text);
    }
    return owner;
}

std::optional<QVariantList> DdeClient::transact(const QString &method, const QVariantList &arguments)
{
    lastError_ = DdeError::None;
    lastErrorText_.clear();
    // The call goes to the owner that was checked, not to the name, which may
    // change hands meanwhile.
    const QString owner = serverName();
    if (owner.isEmpty())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(owner, ddeObjectPath(service_), QString::fromLatin1(kDdeInterface), method);
    call.setAutoStartService(false);
    call.setArguments(arguments);
    // A command-line client's time counts from its start: say so when the
    // server's start took it.
    const QDBusMessage reply = since_ ? startWaits_.call(connection_, call, timeLeft(timeout_, since_))
                                      : callAndWait(connection_, call, timeLeft(timeout_, since_));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply.arguments();
    const QString noAnswer =
        noAnswerText(connection_, reply, owner, timeout_, since_ && startWaits_.startTookTheTime());
    fail(errorFor(reply.errorName()), noAnswer.isEmpty() ? reply.errorMessage() : noAnswer);
    return std::nullopt;
}

bool DdeClient::connectTopic(const QString &topic)
{
    topic_.clear();
    const auto reply = transact(QStringLiteral("Connect"), {topic});
    if (!reply)
        return false;
    topic_ = reply->value(0).toString();
    if (topic_.isEmpty())
        topic_ = topic;
    return true;
}

void DdeClient::disconnect()
{
    topic_.clear();
}

bool DdeClient::execute(const QString &command)
{
    if (!isConnected()) {
        fail(DdeError::NotConnected, {});
        return false;
    }
    return transact(QStringLiteral("Execute"), {topic_, command}).has_value();
}

std::optional<QString> DdeClient::request(const QString &item)
{
    if (!isConnected()) {
        fail(DdeError::NotConnected, {});
        return std::nullopt;
    }
    const auto reply = transact(QStringLiteral("Request"), {topic_, item});
    if (!reply)
        return std::nullopt;
    return reply->value(0).toString();
}

bool DdeClient::poke(const QString &item, const QString &data)
{
    if (!isConnected()) {
        fail(DdeError::NotConnected, {});
        return false;
    }
    return transact(QStringLiteral("Poke"), {topic_, item, data}).has_value();
}

}  // namespace platform::bus
