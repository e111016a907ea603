#include "ddeclient.h"

#include "platform/bus/classes.h"

namespace vandrel {

namespace {
const QString kVersion9 = QStringLiteral("Excel.Application.9\\CLSID");
const QString kVersion8 = QStringLiteral("Excel.Application.8\\CLSID");
}  // namespace

ZEMT_DDECLIENT::ZEMT_DDECLIENT(QObject *, const QString &service, QDBusConnection connection)
    : DdeClient(service, std::move(connection))
{
    probe();
}

bool ZEMT_DDECLIENT::CLIENTERROR(platform::bus::DdeError)
{
    invalid_ = true;
    return false;
}

OLECHECK::OLECHECK(const QString &service, QDBusConnection connection) : DdeClient(service, std::move(connection))
{
    probe();
}

bool OLECHECK::CLIENTERROR(platform::bus::DdeError)
{
    error_ = true;
    return false;
}

bool ISEXCELINSTALLED()
{
    QString clsid = platform::bus::classesRootDefault(kVersion9);
    if (clsid.isEmpty())
        clsid = platform::bus::classesRootDefault(kVersion8);
    if (clsid.isEmpty())
        return false;
    const QString command =
        platform::bus::classesRootDefault(QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32"));
    if (command.isEmpty())
        return false;
    // "/" separates folders here, so the program file is found by splitting
    // the command as a server start does, not by cutting at its last "/".
    return platform::bus::isExistingFile(platform::bus::parseServerCommand(command).program);
}

QString GETEXCELVERSION()
{
    if (!platform::bus::classesRootDefault(kVersion9).isEmpty())
        return QStringLiteral("Excel2000");
    if (!platform::bus::classesRootDefault(kVersion8).isEmpty())
        return QStringLiteral("Excel97");
    return {};
}

}  // namespace vandrel
