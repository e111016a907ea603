#include "startextern.h"

#include "platform/core/filenames.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

namespace outside::vexastd {

namespace {
// Off unless asked for (QT_LOGGING_RULES="vandrel.trace.debug=true"): every
// menu command writes a line.
Q_LOGGING_CATEGORY(lcTrace, "vandrel.trace", QtInfoMsg)
}

bool StartExtern(const QString &program, const QString &workingFolder, const QStringList &arguments, qint64 *pid)
{
    QString path;
    if (program.contains(QLatin1Char('/'))) {
        path = platform::findExisting(program);
    } else if (!program.isEmpty()) {
        path = QStandardPaths::findExecutable(program);
    }
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile() || !fi.isExecutable())
        return false;
    QString folder;
    if (!workingFolder.isEmpty()) {
        folder = platform::resolvePath(workingFolder);
        if (!platform::dirExists(folder))
            return false;
    }
    return QProcess::startDetached(path, arguments, folder, pid);
}

void debug(const QString &text)
{
    qCDebug(lcTrace).noquote() << text;
}

}  // namespace outside::vexastd
