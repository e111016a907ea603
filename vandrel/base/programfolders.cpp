/*
 * Finds the program directory from the arguments, the environment or a default under the user's
 * data folder, and derives sibling folders from it by replacing its last path component.
 * programHome takes the first source that supplies a value, then requires the cleaned absolute
 * path to end in a folder named kProgramFolderName; derivedFolder makes the same name test before
 * replacing.
 */
#include "vandrel/base/programfolders.h"

#include "platform/core/filenames.h"

#include <QDir>

namespace vandrel {

namespace {

QString withoutTrailingSlashes(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastFolderName(const QString &folder)
{
    const QString path = withoutTrailingSlashes(folder);
    // Example: "/data/x/ZOD/" gives "ZOD"; a path without '/' is returned whole, since lastIndexOf
    // gives -1 and mid starts at 0.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

QString programHome(const QStringList &arguments, QString *error)
{
    QString home;
    QString source;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--home")) {
            // A trailing "--home" with no value leaves home empty but source set, so the empty
            // check below reports it instead of falling through to the environment.
            home = i + 1 < arguments.size() ? arguments[i + 1] : QString();
            source = QStringLiteral("--home");
            break;
        }
    }
    if (source.isEmpty()) {
        home = qEnvironmentVariable("VANDREL_HOME");
        if (!home.isEmpty())
            source = QStringLiteral("$VANDREL_HOME");
    }
    if (source.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QLatin1String("/.local/share");
        home = data + QLatin1String("/vandrel/") + QLatin1String(kProgramFolderName);
    }
    const QString expected =
        QStringLiteral("Das Programmverzeichnis ist ein Ordner namens %1 (in Großbuchstaben), zum Beispiel %2; "
                       "die Ordner SYS, PRG, GFK, MNU, DGM, USR und HLP liegen daneben.");
    if (home.isEmpty()) {
        if (error)
            *error = QStringLiteral("Nach --home fehlt das Programmverzeichnis.\n") +
                     expected.arg(QLatin1String(kProgramFolderName), QStringLiteral("/daten/vandrel/ZOD"));
        return {};
    }
    // Resolves a relative home against the current directory and removes ".", ".." and doubled
    // slashes before the case-sensitive name test.
    const QString absolute = QDir::cleanPath(QDir(home).absolutePath());
    if (lastFolderName(absolute) != QLatin1String(kProgramFolderName)) {
        if (error)
            *error = QStringLiteral("Das mit %1 angegebene Programmverzeichnis %2 endet nicht auf %3.\n")
                         .arg(source, home, QLatin1String(kProgramFolderName)) +
                     expected.arg(QLatin1String(kProgramFolderName), platform::joinPath(absolute, QLatin1String(kProgramFolderName)));
        return {};
    }
    return platform::folderValue(absolute);
}

QString siblingFolder(const QString &folder, const QString &name)
{
    const QString path = withoutTrailingSlashes(folder);
    // Keeps everything up to and including the last '/', so "/data/Z/ZOD/" with "SYS" gives
    // "/data/Z/SYS/", and an empty name gives the parent folder.
    return platform::folderValue(path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + name);
}

QString derivedFolder(const QString &programDirectory, const QString &name)
{
    if (lastFolderName(programDirectory) != QLatin1String(kProgramFolderName))
        return platform::folderValue(programDirectory);
    return siblingFolder(programDirectory, name);
}

const QStringList &siblingFolderNames()
{
    static const QStringList names = {QStringLiteral("SYS"), QStringLiteral("PRG"), QStringLiteral("GFK"),
                                      QStringLiteral("MNU"), QStringLiteral("DGM"), QStringLiteral("USR"),
                                      QStringLiteral("HLP")};
    return names;
}

}  // namespace vandrel
