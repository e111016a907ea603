#pragma once
// A main window over a temporary program directory and registry, with the
// message boxes recorded and the desktop replaced by a recorder.

#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/shell/myshellwindow.h"
#include "platform/core/filenames.h"
#include "vexaclas/globals.h"
#include "vexaclas/registry.h"
#include "vandrel/base/services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace shelltest {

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

class ShellTest : public ::testing::Test {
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
    vandrel::MYSHELLWINDOW *shell()
    {
        if (!shell_)
            shell_ = new vandrel::MYSHELLWINDOW(nullptr);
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
    QPointer<vandrel::MYSHELLWINDOW> shell_;
};

}  // namespace shelltest
