#include "classid.h"

#include <QRegularExpression>

namespace platform::bus {

ClassId ClassId::fromString(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\{?([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\\}?$"));
    const QString t = text.trimmed();
    const auto m = form.match(t);
    if (!m.hasMatch() || t.startsWith(QLatin1Char('{')) != t.endsWith(QLatin1Char('}')))
        return {};
    return ClassId(QUuid::fromString(m.captured(1)));
}

QString ClassId::toString() const
{
    return uuid_.toString(QUuid::WithBraces).toUpper();
}

QString ClassId::hex() const
{
    return uuid_.toString(QUuid::Id128).toUpper();
}

QString ClassId::busName() const
{
    return isNull() ? QString() : QStringLiteral("org.vandrel.automation.CLSID_") + hex();
}

QString ClassId::objectPath() const
{
    return isNull() ? QString() : QStringLiteral("/org/vandrel/automation/CLSID_") + hex();
}

}  // namespace platform::bus
