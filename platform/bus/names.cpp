#include "names.h"

#include "platform/core/cp1252.h"

#include <QCryptographicHash>

namespace platform::bus {

namespace {
constexpr qsizetype kMaxBusName = 255;
const QString kDdePrefix = QStringLiteral("org.vandrel.dde.");
}  // namespace

QString ddeServiceElement(const QString &service)
{
    if (service.isEmpty())
        return {};
    const QString upper = upperCp1252(service);
    QString element = QStringLiteral("S");
    element.reserve(upper.size() * 2 + 1);
    for (const QChar c : upper) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            element += c;
        else
            element += QLatin1Char('_') + QStringLiteral("%1").arg(unsigned(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    if (kDdePrefix.size() + element.size() > kMaxBusName)
        element = QStringLiteral("H") +
                  QString::fromLatin1(QCryptographicHash::hash(upper.toUtf8(), QCryptographicHash::Sha1).toHex());
    return element;
}

QString ddeBusName(const QString &service)
{
    const QString element = ddeServiceElement(service);
    return element.isEmpty() ? QString() : kDdePrefix + element;
}

QString ddeObjectPath(const QString &service)
{
    const QString element = ddeServiceElement(service);
    return element.isEmpty() ? QString() : QStringLiteral("/org/vandrel/dde/") + element;
}

}  // namespace platform::bus
