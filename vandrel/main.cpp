// Process entry of the program.

#include "platform/gui/application.h"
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
    if (!haveDisplay())
        return 0;
    QApplication app(argc, argv);
    platform::gui::installMessageBoxes();

    // The program directory: created from the default installation on first start.
    const QString home = vandrel::programHome(QApplication::arguments());
    QString error;
    if (!vandrel::createDefaultHome(home, &error)) {
        platform::errorBox(QStringLiteral("Plandora Vandrel"),
                           QStringLiteral("Das Programmverzeichnis %1 konnte nicht eingerichtet werden:\r\n%2")
                               .arg(home, error));
        return 1;
    }
    vandrel::setProgramDirectory(home);

    return vandrel::START(vandrel::installProgramServices());
}
