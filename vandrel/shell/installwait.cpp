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

static_assert(kInstallWaitLimit == tolvadb::kHeldTableWaitLimit,
              "a start waits as long for a held table as for another start's installation");

// The small window of a wait, centred on the screen, with the program's
// waits' input handling (platform::gui::InputBlockedWait); it has no close
// button, as nothing in it could end the wait. Only in a GUI.
class WaitWindow final : public tolvadb::HeldTableWait {
public:
    // lowered: below the centre, clear of the start's splash (a wait during
    // the start; a window manager may keep the splash above every window).
    WaitWindow(const QString &name, const QString &text, bool lowered = false)
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window_->setObjectName(name);
        window_->setWindowTitle(QStringLiteral("Plandora Vandrel"));
        auto *layout = new QVBoxLayout(window_.get());
        auto *label = new QLabel(text, window_.get());
        label->setObjectName(QStringLiteral("TXTWAIT"));
        layout->addWidget(label);
        window_->adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window_->move(area.center() - window_->rect().center() + QPoint(0, lowered ? area.height() / 3 : 0));
        }
        window_->show();
        window_->repaint();
        blocked_ = std::make_unique<platform::gui::InputBlockedWait>();
    }
    void serve() override
    {
        if (blocked_)
            blocked_->serve();
    }

private:
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<platform::gui::InputBlockedWait> blocked_;  // goes before the window
};

}  // namespace

QString installWaitText(const QString &home)
{
    return QStringLiteral("Ein anderer Arbeitsplatz richtet das Programmverzeichnis %1 ein.\nBitte warten...")
        .arg(home);
}

QString heldTableWaitText(const QString &table)
{
    return QStringLiteral("Die Datei %1 wird gerade von einem anderen Benutzer exklusiv verwendet.\nBitte warten...")
        .arg(table);
}

std::unique_ptr<tolvadb::HeldTableWait> showHeldTableWait(const QString &table)
{
    return std::make_unique<WaitWindow>(QStringLiteral("TABLEWAIT"), heldTableWaitText(table), true);
}

QString installProgramHome(const QString &home)
{
    std::unique_ptr<WaitWindow> window;
    const auto waiting = [&] {
        if (!window)
            window = std::make_unique<WaitWindow>(QStringLiteral("INSTALLWAIT"), installWaitText(home));
        window->serve();
    };
    QString error;
    const bool ok = createDefaultHome(home, &error, waiting);
    window.reset();
    if (ok)
        return {};
    return QStringLiteral("Das Programmverzeichnis %1 konnte nicht eingerichtet werden:\r\n%2").arg(home, error);
}

}  // namespace vandrel
