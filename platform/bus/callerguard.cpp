#include "callerguard.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <unistd.h>

namespace platform::bus {

namespace {
// Unique names are never reused, but a long-running server should not keep
// every caller it ever saw.
constexpr qsizetype kMaxCachedVerdicts = 4096;
}  // namespace

CallerGuard::CallerGuard() : CallerGuard(&CallerGuard::busLookup, uint(::geteuid())) {}

CallerGuard::CallerGuard(UidLookup lookup, uint ownUid) : lookup_(std::move(lookup)), ownUid_(ownUid) {}

std::optional<uint> CallerGuard::busLookup(const QString &sender, const QDBusConnection &connection)
{
    QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return std::nullopt;
    const QDBusReply<uint> reply = bus->serviceUid(sender);
    if (!reply.isValid())
        return std::nullopt;
    return reply.value();
}

bool CallerGuard::allows(const QDBusMessage &message, const QDBusConnection &connection)
{
    return allowsName(message.service(), connection);
}

bool CallerGuard::allowsName(const QString &sender, const QDBusConnection &connection)
{
    if (sender.isEmpty() || sender == connection.baseService())
        return true;
    const auto known = verdicts_.constFind(sender);
    if (known != verdicts_.constEnd())
        return *known;
    const std::optional<uint> uid = lookup_ ? lookup_(sender, connection) : std::nullopt;
    const bool ok = uid && *uid == ownUid_;
    if (verdicts_.size() >= kMaxCachedVerdicts)
        verdicts_.clear();
    verdicts_.insert(sender, ok);
    return ok;
}

}  // namespace platform::bus
