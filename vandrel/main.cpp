// Process entry of the program.

#include <QApplication>
#include <QMainWindow>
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
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Plandora Vandrel"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
