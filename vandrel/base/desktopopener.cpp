#include "vandrel/base/desktopopener.h"

#include "platform/core/clock.h"
#include "platform/core/messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace vandrel {

namespace {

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
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const platform::Clock::Duration started = platform::appClock().now();
    process->start();
    // Only the exec: bounded, and long before the opener is done.
    if (!process->waitForStarted()) {
        delete process;
        sayNotOpened(target, caption);
        return false;
    }
    const auto ended = [process, target, caption, started](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        const bool failed = status != QProcess::NormalExit || code != 0;
        if (failed && platform::appClock().now() - started <= kOpenerWatch)
            sayNotOpened(target, caption);
    };
    QObject::connect(process, &QProcess::finished, ended);
    return true;
}

}  // namespace vandrel
