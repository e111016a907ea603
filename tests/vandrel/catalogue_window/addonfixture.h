#pragma once
// The CAD-side add-on's conversation with the application DDE server "ZEMT",
// one vandrel-dde run while this process serves the bus. Needs
// VANDREL_DDE_TOOL, the tool's path.

#include "tests/platform/bus/bustest.h"
#include "tests/platform/testtime.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace objverwtest {

// The answers, one per line; the conversation is to end with exitCode
// (5: a command was not carried out).
inline QStringList addOn(const QStringList &arguments, int exitCode = 0)
{
    QProcess p;
    p.start(QStringLiteral(VANDREL_DDE_TOOL), QStringList{"--timeout", testtime::secondsText(20), "ZEMT"} + arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "vandrel-dde did not finish";
    EXPECT_EQ(p.exitCode(), exitCode) << p.readAllStandardError().toStdString();
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith('\n'))
        out.chop(1);
    return out.split('\n');
}

// The fields of the catalogue entry with that key as the add-on reads them.
inline QStringList addOnFields(const QString &key, const QStringList &fields)
{
    QStringList arguments = {"FESTSETZUNG", "execute", key};
    for (const QString &f : fields)
        arguments << "request" << f;
    return addOn(arguments);
}

}  // namespace objverwtest
