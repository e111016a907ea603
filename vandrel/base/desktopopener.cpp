#include "vandrel/base/desktopopener.h"

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "vandrel/base/programglobals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>
#include <QWidget>

namespace vandrel {

namespace {

// The files that running openers write what they say into, each with the
// opener's name. A file, not a pipe: an opener may run on past the
// program's end (as the program it runs), and a pipe without reader would
// end it with the first line it writes then.
QHash<QString, QString> &outputFiles()
{
    static QHash<QString, QString> files;
    return files;
}

// A file for the opener's output when logging is on; empty when it is off or
// no file can be made (the output then goes nowhere).
QString newOutputFile(const QString &opener)
{
    if (!programGlobals().log)
        return {};
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vandrel-opener-XXXXXX.txt"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    outputFiles().insert(file.fileName(), QFileInfo(opener).fileName());
    return file.fileName();
}

// Writes what an opener said into the log, a line for each of its lines
// after the opener's name, and removes the file.
void logOutput(const QString &file)
{
    const auto it = outputFiles().constFind(file);
    if (it == outputFiles().constEnd())
        return;
    const QString opener = it.value();
    outputFiles().erase(it);
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &bytes : f.readAll().split('\n')) {
            const QString line = QString::fromLocal8Bit(bytes).trimmed();
            if (line.isEmpty())
                continue;
            LOGGING(opener + QStringLiteral(": ") + line);
        }
    }
    f.remove();
}

void sayNotOpened(const QString &path, const QString &caption)
{
    const QString text =
        QFileInfo(path).isDir()
            ? QStringLiteral("Das Verzeichnis\r\n") + path +
                  QStringLiteral("\r\nwurde von keinem Programm geöffnet. Bitte prüfen Sie, ob ein Dateimanager "
                                 "eingerichtet ist.")
            : QStringLiteral("Die Datei\r\n") + path +
                  QStringLiteral("\r\nwurde von keinem Programm geöffnet. Bitte prüfen Sie, ob ein Programm für "
                                 "diesen Dateityp eingerichtet ist.");
    // Over the window the user works in, which may be kept on top.
    platform::warningBox(caption, text, QApplication::activeWindow());
}

}  // namespace

bool openWith(const QString &opener, const QUrl &url, const QString &caption)
{
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    // Without a parent: deleting a running process would end it, and with it
    // the program it started.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({target});
    process->setStandardInputFile(QProcess::nullDevice());
    // What the opener says (xdg-open names every program it tried) goes to
    // the log, never to the program's own output.
    const QString output = newOutputFile(opener);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    const platform::Clock::Duration started = platform::appClock().now();
    process->start();
    // Only the exec: bounded, and long before the opener is done.
    if (!process->waitForStarted()) {
        delete process;
        logOutput(output);
        sayNotOpened(target, caption);
        return false;
    }
    const auto ended = [process, target, caption, started, output](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        // Before the box, which waits for the user.
        logOutput(output);
        const bool failed = status != QProcess::NormalExit || code != 0;
        if (failed && platform::appClock().now() - started <= kOpenerWatch)
            sayNotOpened(target, caption);
    };
    QObject::connect(process, &QProcess::finished, ended);
    return true;
}

void logOpenerOutput()
{
    for (const QString &file : outputFiles().keys())
        logOutput(file);
}

}  // namespace vandrel
