#pragma once
// Helpers of the bus tests: the Qt application that gtest_main lacks, waits on
// conditions with a bound, and extra bus connections so that a server and a
// client in one test process talk through the bus daemon like two programs.

#include "platform/bus/automationclient.h"
#include "platform/bus/buscall.h"
#include "platform/bus/classes.h"
#include "tests/platform/testtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <unistd.h>

namespace bustest {

inline QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "bustest";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// Runs the event loop until done() holds, asking every tickMs; false when the
// bound (scaled: testtime.h) passed first.
inline bool waitFor(const std::function<bool()> &done, int boundMs = 30000, int tickMs = 5)
{
    app();
    boundMs = testtime::ms(boundMs);
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(tickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    while (!done()) {
        if (elapsed.elapsed() > boundMs)
            return false;
        loop.exec();
    }
    return true;
}

// A bus client's options in a test: each call waits at most callTimeoutMs
// (scaled: testtime.h) for its answer, so a server that never answers ends
// the call, not the test.
inline platform::bus::ClientOptions clientOptions(int callTimeoutMs)
{
    platform::bus::ClientOptions options;
    options.callTimeout = std::chrono::milliseconds(testtime::ms(callTimeoutMs));
    return options;
}

// A connection of its own to the session bus.
inline QDBusConnection connection(const QString &name)
{
    app();
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// Points the registry store at a fresh temporary folder for the test's life.
class TemporaryRegistry {
public:
    TemporaryRegistry() : had_(qEnvironmentVariableIsSet("VANDREL_REGISTRY")), previous_(qgetenv("VANDREL_REGISTRY"))
    {
        qputenv("VANDREL_REGISTRY", dir_.path().toUtf8());
    }
    ~TemporaryRegistry()
    {
        if (had_)
            qputenv("VANDREL_REGISTRY", previous_);
        else
            qunsetenv("VANDREL_REGISTRY");
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray previous_;
};

// Writes the default value of a key under HKEY_CLASSES_ROOT.
inline bool writeClassesRoot(const QString &key, const QString &value)
{
    return platform::bus::setClassesRootDefault(key, value);
}

// While it lives, the owner of every bus name we call looks like a process of
// another user, and the log lines of platform/bus are kept.
class ForeignOwners {
public:
    ForeignOwners()
    {
        platform::bus::setOwnerGuard(
            platform::bus::CallerGuard(&platform::bus::CallerGuard::busLookup, uint(::geteuid()) + 1));
        platform::bus::setLogSink([this](const QString &line) { logged.append(line); });
    }
    ~ForeignOwners()
    {
        platform::bus::setOwnerGuard(platform::bus::CallerGuard());
        platform::bus::setLogSink(nullptr);
    }
    ForeignOwners(const ForeignOwners &) = delete;
    ForeignOwners &operator=(const ForeignOwners &) = delete;

    QStringList logged;
};

}  // namespace bustest
