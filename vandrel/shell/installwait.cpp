#include "vandrel/shell/installwait.h"

#include "platform/gui/application.h"
#include "vandrel/install/defaulthome.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace vandrel {

namespace {

// The window of the wait, centred on the screen; it has no close button, as
// nothing in it could end the wait.
std::unique_ptr<QWidget> showWaitWindow(const QString &home)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setObjectName(QStringLiteral("INSTALLWAIT"));
    window->setWindowTitle(QStringLiteral("Plandora Vandrel"));
    auto *layout = new QVBoxLayout(window.get());
    auto *text = new QLabel(installWaitText(home), window.get());
    text->setObjectName(QStringLiteral("TXTWAIT"));
    layout->addWidget(text);
    window->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    window->repaint();
    return window;
}

}  // namespace

QString installWaitText(const QString &home)
{
    return QStringLiteral("Ein anderer Arbeitsplatz richtet das Programmverzeichnis %1 ein.\nBitte warten...")
        .arg(home);
}

QString installProgramHome(const QString &home)
{
    std::unique_ptr<QWidget> window;
    std::unique_ptr<platform::gui::InputBlockedWait> blocked;
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    const auto waiting = [&] {
        if (!gui)
            return;
        if (!window) {
            window = showWaitWindow(home);
            blocked = std::make_unique<platform::gui::InputBlockedWait>();
        }
        blocked->serve();
    };
    QString error;
    const bool ok = createDefaultHome(home, &error, waiting);
    blocked.reset();
    window.reset();
    if (ok)
        return {};
    return QStringLiteral("Das Programmverzeichnis %1 konnte nicht eingerichtet werden:\r\n%2").arg(home, error);
}

}  // namespace vandrel
