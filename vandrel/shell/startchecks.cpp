/*
 * Carries out the deferred erase list REORG.TXT and the other start-up checks. CHKREORG reads the
 * list, turns it into patterns with reorgPatterns, and erases every match below the installation
 * folder. It then erases the list itself and calls the catalogue hook. The catalogue and
 * balance-schema steps use optional hooks from services(), and each one is skipped when its hook
 * is unset.
 */
#include "vandrel/shell/startchecks.h"

#include "outside/vexastd/mydir.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/services.h"
#include "vexaclas/strarr.h"

#include <QFile>

namespace vandrel {

QString installationFolder(const QString &dir)
{
    return derivedFolder(dir, QString());
}

QStringList reorgPatterns(const QString &text)
{
    QString joined = text;
    joined.replace(QLatin1String("\r\n"), QLatin1String("|"));
    const vexaclas::StrArr lines(joined);
    QStringList patterns;
    for (QString line : lines.AStrings()) {
        // Only spaces are stripped: "  ;x" is a comment, but a tab followed by ";x" stays a
        // pattern.
        while (line.startsWith(u' '))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        patterns << line;
    }
    return patterns;
}

void CHKREORG()
{
    const QString dir = programDirectory();
    const QString install = installationFolder(dir);
    const QString reorg = platform::findExisting(dir + QLatin1String("REORG.TXT"));
    // Without the list nothing happens, and the catalogue is not reopened either.
    if (!platform::fileExists(reorg))
        return;
    QFile f(reorg);
    QString text;
    // An unreadable file gives empty text and so no patterns, but the file is still erased below.
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromLatin1(f.readAll());
    f.close();
    for (QString pattern : reorgPatterns(text)) {
        // Patterns are written with Windows separators; both kinds are accepted.
        pattern.replace(u'\\', u'/');
        const qsizetype slash = pattern.lastIndexOf(u'/');
        const QString folderPart = slash < 0 ? QString() : pattern.left(slash + 1);
        const platform::ArrayRef files = outside::vexastd::MyDir(install + pattern).toArray();
        // A null listing iterates an empty array, and rows without cells are skipped.
        for (const platform::Value &row : files ? *files : platform::Array()) {
            const platform::ArrayRef cells = row.toArray();
            if (cells && !cells->empty())
                platform::eraseFile(install + folderPart + cells->front().toString());
        }
    }
    // The list is erased after all its patterns ran, so it runs only once.
    platform::eraseFile(reorg);
    if (services().startChecks.openAndCloseCatalogue)
        services().startChecks.openAndCloseCatalogue();
}

void CHKFLBILINDEX()
{
    if (services().startChecks.openAndCloseBalanceSchemas)
        services().startChecks.openAndCloseBalanceSchemas();
    MEMCHECK();
}

bool MEMCHECK()
{
    return true;
}

}  // namespace vandrel
