#pragma once
// The CAD-side add-on's conversation with the application DDE server "ZEMT":
// one vandrel-dde run (the test target defines VANDREL_DDE_TOOL), its answers
// one per line.

#include "tests/platform/bus/bustest.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace objverwtest {

inline QStringList addOn(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(VANDREL_DDE_TOOL), QStringList{"--timeout", "20", "ZEMT"} + arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "vandrel-dde did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith('\n'))
        out.chop(1);
    return out.split('\n');
}

}  // namespace objverwtest
