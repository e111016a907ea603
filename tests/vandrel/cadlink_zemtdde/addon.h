#pragma once
// vandrel-dde acting as the CAD-side add-on toward the application DDE server
// "ZEMT" this process serves (VANDREL_DDE_TOOL names the tool).

#include "tests/platform/bus/bustest.h"
#include "tests/platform/testtime.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace zemtaddon {

struct Outcome {
    int exitCode = -1;
    QStringList lines;
    QString err;
};

// One conversation of the add-on, while this process serves the bus.
inline Outcome addOn(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(VANDREL_DDE_TOOL), QStringList{"--timeout", testtime::secondsText(20), "ZEMT"} + arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "vandrel-dde did not finish";
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith('\n'))
        out.chop(1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out.split('\n'),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace zemtaddon
