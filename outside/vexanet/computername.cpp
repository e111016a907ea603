#include "computername.h"

#include "platform/core/cp1252.h"

#include <QSysInfo>

namespace outside::vexanet {

QString ComputerNameOf(const QString &hostName)
{
    QString name = hostName.section(QLatin1Char('.'), 0, 0).left(15);
    if (name.isEmpty())
        name = QStringLiteral("localhost");
    return platform::upperCp1252(name);
}

QString ComputerName()
{
    return ComputerNameOf(QSysInfo::machineHostName());
}

}  // namespace outside::vexanet
