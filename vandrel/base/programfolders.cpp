#include "vandrel/base/programfolders.h"

#include "platform/core/filenames.h"

#include <QDir>

namespace vandrel {

QString programHome(const QStringList &arguments)
{
    QString home;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--home")) {
            home = arguments[i + 1];
            break;
        }
    }
    if (home.isEmpty())
        home = qEnvironmentVariable("VANDREL_HOME");
    if (home.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QLatin1String("/.local/share");
        home = data + QLatin1String("/vandrel/ZOD");
    }
    return platform::folderValue(QDir(home).absolutePath());
}

QString derivedFolder(const QString &programDirectory, const QString &name)
{
    QString folder = programDirectory;
    folder.replace(QLatin1String("ZOD"), name);  // case-sensitive, as the installation names it
    return platform::folderValue(folder);
}

const QStringList &siblingFolderNames()
{
    static const QStringList names = {QStringLiteral("SYS"), QStringLiteral("PRG"), QStringLiteral("GFK"),
                                      QStringLiteral("MNU"), QStringLiteral("DGM"), QStringLiteral("USR"),
                                      QStringLiteral("HLP")};
    return names;
}

}  // namespace vandrel
