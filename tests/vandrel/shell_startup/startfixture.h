/*
 * Shared fixtures for the startup tests. StartTest builds a fresh default home under a temporary
 * folder, points the program directory at it and installs the program services. It also puts a
 * fake clock in place, records message boxes and holds a bustest::TemporaryRegistry for the test's
 * length. StartedProgramTest adds the Plandora environment variable and a recent-project registry
 * entry for Alpha. Its start() runs the VDR2000 startup and then appends Alpha to the PROJEKTE
 * register, so that the recent item finds a record. TearDown drops the app first, then the base
 * undoes globals, environment and services.
 */
#pragma once
// The program started against a temporary home made by the default
// installation, on the fake clock, with the message boxes recorded.

#include "outside/vexaserv/servers.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "platform/gui/window.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/install/defaulthome.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/programservices.h"
#include "vandrel/shell/vdr2000.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"
#include "vandrel/base/services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace starttest {

using namespace vandrel;
using platform::MessageKind;
using platform::Symbol;
using platform::Value;

// The root argument handed to RegistryWrite in StartedProgramTest.
inline const Value kCU{Symbol("CU")};

inline QString key(const char *sub)
{
    // For example, key("Projekte") gives kRegistryRoot followed by a backslash and Projekte.
    return QString::fromLatin1(kRegistryRoot) + QLatin1Char('\\') + QString::fromUtf8(sub);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, and Truncate makes a rewrite replace the old contents. A
    // failed open ends only this helper, not the test.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The windows that window owns.
inline QList<platform::gui::Window *> ownedBy(platform::gui::Window *owner)
{
    QList<platform::gui::Window *> out;
    for (QWidget *w : QApplication::allWidgets())
        if (platform::gui::Window *window = platform::gui::Window::of(w)) {
            // Matching widget() lists each window once, through its own widget; destroyed windows
            // are skipped.
            if (window->widget() == w && window->Owner() == owner && !window->isDestroyed())
                out << window;
        }
    return out;
}

class StartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before any widget is made. The home ends in a slash, below
        // tmp/Plan, which is where the other folders such as SYS lie.
        platform::gui::ensureApplication();
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1String("/Plan/ZOD/");
        QString error;
        ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
        setProgramDirectory(home);
        installProgramServices();
        // Each read of the fake clock moves it on by 50 ms.
        clock.setStepPerRead(std::chrono::milliseconds(50));
    }
    void TearDown() override
    {
        vexaclas::AxitGlobal();
        qunsetenv("Plandora");
        // Resets the services so that the next test starts from the defaults.
        services() = {};
    }

    std::unique_ptr<VDR2000> makeApp()
    {
        return std::make_unique<VDR2000>(ProcessInfo{QStringLiteral("/opt/vandrel/vandrel"), {"vandrel"}});
    }
    QString ini(const QByteArray &lines) { return QString::fromLatin1(lines); }
    QStringList boxes(MessageKind kind) const
    {
        QStringList texts;
        for (const auto &e : messages.entries())
            if (e.kind == kind)
                texts << e.caption + QLatin1Char('|') + e.text;
        return texts;
    }
    QByteArray logText() const
    {
        // The log file is the home, the computer name and ".LOG"; a missing file gives an empty
        // array.
        QFile f(home + programGlobalsComputerName() + ".LOG");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The computer name in the log's file name, found once.
    static QString programGlobalsComputerName()
    {
        // The first call brings the globals up and down to read the name; later calls return the
        // cached value unless it came back empty.
        static QString name;
        if (name.isEmpty()) {
            vandrel::INITGLOBALS();
            name = vandrel::programGlobals().computerName;
            vandrel::DESTROYGLOBALS();
        }
        return name;
    }

    bustest::TemporaryRegistry registry;
    QTemporaryDir tmp;
    QString home;
    platform::FakeClock clock;
    // Declared after clock because members are built in order and it refers to clock.
    platform::ScopedClock useClock{clock};
    platform::RecordingMessages messages;
};

// The started program with the revision item and one recent project, Alpha,
// which is in the register, so that its item opens its window.
class StartedProgramTest : public StartTest {
protected:
    void SetUp() override
    {
        StartTest::SetUp();
        // Set before start(), since the startup runs later.
        qputenv("Plandora", "ZEMT14");
        vexaclas::RegistryWrite(kCU, key("Projekte"), QStringLiteral("1"), Value(QStringLiteral("Alpha")));
    }
    void TearDown() override
    {
        // The program is ended first, while the globals and services it may use still exist.
        app.reset();
        StartTest::TearDown();
    }
    // drawings: Alpha's drawings folder, none when empty.
    MYSHELLWINDOW *start(const QString &drawings = {})
    {
        // The && chain stops at the first failing step and fails the EXPECT. Z_PFAD is written
        // only when drawings is given, and the application window is returned.
        app = makeApp();
        EXPECT_TRUE(app->StartUp());
        outside::vexaserv::MyServer projects;
        EXPECT_TRUE(projects.Init(QStringLiteral("PROJEKTE")) && projects.SetIndex(QStringLiteral("PROJEKTE")) &&
                    projects.SetIndex(QStringLiteral("PROJ_NR")) && projects.Append() &&
                    projects.FieldPut(Symbol("NAME"), QStringLiteral("Alpha")) &&
                    (drawings.isEmpty() || projects.FieldPut(Symbol("Z_PFAD"), drawings)) && projects.Commit());
        return app->APPLICATIONWINDOW();
    }

    std::unique_ptr<VDR2000> app;
};

}  // namespace starttest
