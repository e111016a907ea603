// Process entry of the program.

#include "platform/gui/application.h"
#include "platform/gui/qttexts.h"
#include "vandrel/shell/defaulthome.h"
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
    platform::gui::installMessageBoxes();
    platform::gui::installGermanQtTexts();

    // The program directory: created from the default installation on first start.
    QString error;
    const QString home = vandrel::programHome(QApplication::arguments(), &error);
    if (home.isEmpty()) {
        std::fprintf(stderr, "vandrel: %s\n", qPrintable(error));
        platform::errorBox(QStringLiteral("Plandora Vandrel"), error);
        return 1;
    }
    if (!vandrel::createDefaultHome(home, &error)) {
        platform::errorBox(QStringLiteral("Plandora Vandrel"),
                           QStringLiteral("Das Programmverzeichnis %1 konnte nicht eingerichtet werden:\r\n%2")
                               .arg(home, error));
        return 1;
    }
    vandrel::setProgramDirectory(home);

    return vandrel::START(vandrel::installProgramServices());
}
