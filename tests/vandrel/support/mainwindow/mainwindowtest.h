#pragma once
// A main window over a temporary program directory and registry, with the
// message boxes recorded and the desktop replaced by a recorder: the real one
// for the shell's tests, the stand-in below for the tests of the windows the
// subsystems open in it.

#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "platform/gui/shellwindow.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/openprojects.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/services.h"
#include "vandrel/base/utilities.h"
#include "vexaclas/core/globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace mainwindowtest {

inline const platform::Value kCU{platform::Symbol("CU")};

inline QString key(const char *sub)
{
    return QString::fromLatin1(vandrel::kRegistryRoot) + QLatin1Char('\\') + QString::fromUtf8(sub);
}

inline void writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The MDI shell with the state the subsystems' windows keep in the main
// window, and no menu: a command opens the window class of its name as its
// child, as the main menu does. A project opens by the main window's rule
// (OpenProjectList), without the recent list, menu and status bar.
class StandInMainWindow final : public platform::gui::ShellWindow, public vandrel::MainWindow {
public:
    StandInMainWindow() : progressBar_(new QProgressBar(this)) { GetStatusBar(); }

    platform::gui::Window *asWindow() override { return this; }
    long NPROJEKTLADEN() const override { return projectList_; }
    void setNPROJEKTLADEN(long handle) override { projectList_ = handle; }
    bool PROJEKTCHANGED() const override { return projectsChanged_; }
    void setPROJEKTCHANGED(bool changed) override { projectsChanged_ = changed; }
    QString AKTIVESPROJEKT() const override { return activeProject_; }
    void setAKTIVESPROJEKT(const QString &name) override { activeProject_ = name; }
    QString ACTIVEDOCUMENTNAME() const override { return activeDocument_; }
    void setACTIVEDOCUMENTNAME(const QString &name) override { activeDocument_ = name.toUpper(); }
    QProgressBar *SHELLPROGBAR() const override { return progressBar_; }

    const std::vector<vandrel::OpenProject> &openProjectList() const { return openProjects_.entries(); }

    vandrel::MainWindow &DATEIPROJEKTBEARBEITEN(const QString &name, const QString &tab = {},
                                                const platform::Value &argument = {}) override
    {
        openProjects_.open(*this, name, tab, argument);
        return *this;
    }
    int REMOVEPROJEKT(const QString &name) override { return openProjects_.remove(name); }
    bool ISOPENPROJEKT(const QString &name) const override { return openProjects_.contains(name); }
    vandrel::MainWindow &REGISTERPROJECT(platform::gui::Window *) override { return *this; }
    vandrel::MainWindow &UNREGISTERPROJECT(platform::gui::Window *) override { return *this; }

    vandrel::ApplicationDdeServer *ODDESERVER() const override { return ddeServer_.get(); }
    void setODDESERVER(std::shared_ptr<vandrel::ApplicationDdeServer> server) { ddeServer_ = std::move(server); }

private:
    QProgressBar *progressBar_;
    long projectList_ = 0;
    bool projectsChanged_ = false;
    QString activeProject_;
    QString activeDocument_;
    vandrel::OpenProjectList openProjects_;
    std::shared_ptr<vandrel::ApplicationDdeServer> ddeServer_;
};

template <class Shell>
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::gui::ensureApplication();
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1String("/Plan/ZOD/");
        QDir().mkpath(home);
        vandrel::setProgramDirectory(home);
        vandrel::RESTOREWORKPATH();
        vandrel::DesktopServices desktop;
        desktop.open = [this](const QUrl &url, const QString &) {
            opened << url.toLocalFile();
            return true;
        };
        desktop.start = [this](const QString &program, const QString &, const QStringList &arguments) {
            started << (QStringList{program} + arguments);
            return true;
        };
        vandrel::services().desktop = desktop;
    }
    void TearDown() override
    {
        delete shell_;
        vandrel::services() = {};
        vexaclas::AxitGlobal();
    }
    Shell *shell()
    {
        if (!shell_)
            shell_ = new Shell;
        return shell_;
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto &e : messages.entries())
            out << e.caption + QLatin1Char('|') + e.text;
        return out;
    }

    bustest::TemporaryRegistry registry;
    QTemporaryDir tmp;
    QString home;
    platform::RecordingMessages messages;
    QStringList opened;
    QList<QStringList> started;
    QPointer<Shell> shell_;
};

// The tests of the subsystems' windows, on the stand-in.
class StandInTest : public MainWindowTest<StandInMainWindow> {};

}  // namespace mainwindowtest
