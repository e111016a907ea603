// Process entry of the program.

#include "platform/bus/buscall.h"
#include "platform/core/messages.h"
#include "vandrel/shell/installwait.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/shell/programservices.h"
#include "vandrel/shell/vdr2000.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {
bool haveDisplay()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    return (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
           (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
}
}  // namespace

int main(int argc, char **argv)
{
    // Clients that call during the start are told that the program is
    // starting, not that it is not running or that a box may wait (the start
    // ends it: vdr2000.cpp). First of all, since a call may come at any moment
    // after the launch and the rest of the start, the GUI's set-up included,
    // takes a while.
    platform::bus::setStarting(QDBusConnection::sessionBus(), true);
    std::printf("Vandrel %s\n", VANDREL_VERSION);
    std::fflush(stdout);
    if (!haveDisplay()) {
        std::fputs("vandrel: no display: neither DISPLAY nor WAYLAND_DISPLAY is set "
                   "(QT_QPA_PLATFORM=offscreen runs the program without one)\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // Lets the desktop match the window to vandrel.desktop (its icon, its name).
    QGuiApplication::setDesktopFileName(QStringLiteral("vandrel"));
    vandrel::installProgramDialogs();
    // A refusal before the start is printed, and shown in a box only where
    // someone can see it: on a platform without a screen the box would wait
    // for an answer forever.
    const QString platformName = QGuiApplication::platformName();
    const bool visible = platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
    const auto refuse = [visible](const QString &text) {
        std::fprintf(stderr, "vandrel: %s\n", qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
        if (visible)
            platform::errorBox(QStringLiteral("Plandora Vandrel"), text);
        return 1;
    };

    // The program directory: created from the default installation on first start.
    QString error;
    const QString home = vandrel::programHome(QApplication::arguments(), &error);
    if (home.isEmpty())
        return refuse(error);
    if (const QString refusal = vandrel::installProgramHome(home); !refusal.isEmpty())
        return refuse(refusal);
    vandrel::setProgramDirectory(home);

    vandrel::installProgramServices();
    return vandrel::START();
}
