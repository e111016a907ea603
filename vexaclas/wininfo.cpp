#include "wininfo.h"

#include "platform/core/messages.h"

#include <QRegularExpression>
#include <sys/utsname.h>

namespace vexaclas {

void WinInfo::Init()
{
    struct utsname u;
    InitFrom(::uname(&u) == 0 ? &u : nullptr);
}

void WinInfo::InitFrom(const struct utsname *u)
{
    name_.clear();
    version_.clear();
    build_.clear();
    zusatz_.clear();
    if (!u) {
        platform::warningBox(QStringLiteral("Betriebssystem-Informationen"),
                             QStringLiteral("Die Versioninfo kann nicht gelesen werden!"));
        return;
    }
    name_ = QString::fromUtf8(u->sysname).trimmed();
    const QString release = QString::fromUtf8(u->release).trimmed();
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?[-.+_ ]?(.*)$"));
    const QRegularExpressionMatch m = re.match(release);
    if (!m.hasMatch()) {
        zusatz_ = release;
        return;
    }
    const QString minor = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    version_ = QString::number(m.captured(1).toLongLong()) + QLatin1Char('.') + QString::number(minor.toLongLong());
    build_ = m.captured(3).isEmpty() ? QStringLiteral("0") : QString::number(m.captured(3).toLongLong());
    zusatz_ = m.captured(4).trimmed();
}

}  // namespace vexaclas
