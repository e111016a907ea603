// The stand-in CAD host: takes the CAD host's place toward Vandrel on Linux,
// where the real host does not run. It only records what it is sent.
//   vandrel-cadhost [--release 14|15] [--no-window] [/Automation]
//   vandrel-cadhost --register [--release 14|15]   registers itself as the host
//   vandrel-cadhost --unregister
// With a display it shows a window listing the commands it received.

#include "hostobjects.h"
#include "journalwindow.h"

#include "platform/bus/comcomponent.h"
#include "tools/cadhost/registration.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

namespace bus = platform::bus;

// Gives the bus component one fixed root object for a class, so every client of that class is
// handed the same shared object.
class Definition final : public bus::ComObjectDefinition {
public:
    explicit Definition(platform::ObjectRef root) : root_(std::move(root)) {}
    platform::ObjectRef dispatchObject() override { return root_; }

private:
    platform::ObjectRef root_;
};

// Returns the argument that follows the first occurrence of name. The loop stops one short of
// argc, so a name given as the last argument yields fallback. For example, "--release 14" gives
// "14", and a trailing "--release" gives "15".
QString optionValue(int argc, char **argv, const char *name, const QString &fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
}

bool hasOption(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

const char kUsage[] =
    "usage: vandrel-cadhost [--release 14|15] [--no-window] [/Automation]\n"
    "       vandrel-cadhost --register [--release 14|15]   registers this program as the CAD host\n"
    "       vandrel-cadhost --unregister\n"
    "The stand-in CAD host: it serves \"AutoCAD.Application\" and the DDE service \"autocad.r14.dde\" on the\n"
    "session bus and records what it is sent; with a display it shows the commands it received.\n";

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char **argv)
{
    if (hasOption(argc, argv, "--help") || hasOption(argc, argv, "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QString release = optionValue(argc, argv, "--release", QStringLiteral("15"));
    const bool registration = hasOption(argc, argv, "--register") || hasOption(argc, argv, "--unregister");
    // A window needs a QApplication, and that needs a display. Registration and --no-window runs
    // use a QCoreApplication instead.
    const bool window = !registration && !hasOption(argc, argv, "--no-window") && displayAvailable();
    std::unique_ptr<QCoreApplication> app;
    if (window)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    // Handled after the application object exists, because applicationFilePath needs a
    // QCoreApplication instance. The exit code is 0 on success and 1 on a failed registry write.
    if (hasOption(argc, argv, "--register"))
        return cadhost::registerStandInHost(QCoreApplication::applicationFilePath(), release) ? 0 : 1;
    if (hasOption(argc, argv, "--unregister"))
        return cadhost::unregisterStandInHost() ? 0 : 1;

    cadhost::HostState state(release);
    const auto application = std::make_shared<cadhost::Application>(state);
    // The quit is deferred through a zero-time timer, so the control call that asked for it can
    // return to its caller before the event loop ends.
    const auto control = std::make_shared<cadhost::Control>(state, *application, [] {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    QObject::connect(&state, &cadhost::HostState::quitRequested, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);

    std::unique_ptr<cadhost::R14DdeServer> dde;
    // The R14 DDE server exists only while the release is "14". It is created once and dropped for
    // any other release. The lambda runs once now and again on every releaseChanged signal.
    const auto applyRelease = [&](const QString &rel) {
        if (rel == QLatin1String("14")) {
            if (!dde)
                dde = std::make_unique<cadhost::R14DdeServer>(state, QDBusConnection::sessionBus());
        } else {
            dde.reset();
        }
    };
    QObject::connect(&state, &cadhost::HostState::releaseChanged, app.get(), applyRelease);
    applyRelease(state.release());

    bus::ComComponent component(app->arguments());
    component.addObjectDefinition(std::make_shared<Definition>(application), cadhost::standInHostClassId());
    component.addObjectDefinition(std::make_shared<Definition>(control), cadhost::standInControlClassId());
    component.setIdleHandler([] { QCoreApplication::quit(); });
    // If startup fails, the program prints the component's error and exits with 3 before any
    // window is shown.
    if (!component.Startup(true, false)) {
        std::fprintf(stderr, "vandrel-cadhost: %s\n", qPrintable(component.errorString()));
        return 3;
    }
    // Sets the exception source that callers of both served classes see on errors.
    for (const auto &clsid : {cadhost::standInHostClassId(), cadhost::standInControlClassId()}) {
        if (auto *server = component.server(clsid))
            server->setExceptionSource(QStringLiteral("AutoCAD"));
    }

    // The host ends with the bus it serves on.
    QTimer busCheck;
    // Polls the session bus once a second and quits once the connection is gone.
    QObject::connect(&busCheck, &QTimer::timeout, app.get(), [] {
        if (!QDBusConnection::sessionBus().isConnected())
            QCoreApplication::quit();
    });
    busCheck.start(1000);

    std::unique_ptr<cadhost::JournalWindow> journal;
    if (window) {
        journal = std::make_unique<cadhost::JournalWindow>(state);
        journal->show();
    }
    const int rc = app->exec();
    // Shutdown runs after the event loop ends, while the served objects and the DDE server still
    // exist.
    component.Shutdown();
    return rc;
}
