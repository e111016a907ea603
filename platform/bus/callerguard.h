#pragma once
// Only the user who owns the session bus can connect to it; our servers check
// once more and refuse every caller whose unix user id differs from their own,
// asking the bus daemon for the caller's id (cached per unique bus name, which
// the daemon never hands out twice). Our clients check the owner of a name they
// call in the same way (buscall.h).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace platform::bus {

class CallerGuard {
public:
    // The caller's unix user id, or nullopt when it cannot be found out.
    using UidLookup = std::function<std::optional<uint>(const QString &sender, const QDBusConnection &connection)>;

    // Asks the bus daemon; compares with the process's effective user id.
    CallerGuard();
    CallerGuard(UidLookup lookup, uint ownUid);

    // True when the message's sender may call us. Messages of our own
    // connection are always allowed; a sender whose id is unknown is refused.
    bool allows(const QDBusMessage &message, const QDBusConnection &connection);
    // The same for a unique bus name (the owner of a name we are about to call).
    bool allowsName(const QString &uniqueName, const QDBusConnection &connection);

    static std::optional<uint> busLookup(const QString &sender, const QDBusConnection &connection);

private:
    UidLookup lookup_;
    uint ownUid_;
    QHash<QString, bool> verdicts_;
};

}  // namespace platform::bus
