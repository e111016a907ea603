#pragma once
// The program's main window over a temporary program directory and registry,
// with the message boxes recorded and the desktop replaced by a recorder.

#include "tests/vandrel/support/mainwindow/mainwindowtest.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/shell/myshellwindow.h"
#include "platform/core/filenames.h"
#include "vexaclas/core/registry.h"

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

// The real main window.
class ShellTest : public mainwindowtest::MainWindowTest<vandrel::MYSHELLWINDOW> {};

}  // namespace shelltest
