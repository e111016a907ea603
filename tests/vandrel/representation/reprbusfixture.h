#pragma once
// The catalogue window with the representation pages on a test home, and the
// application DDE server "ZEMT" on the test's private bus, read by vandrel-dde
// as the CAD-side add-on reads it.

#include "tests/vandrel/catalogue_window/recordcommandsfixture.h"

#include "vandrel/representation/representationwindows.h"
#include "vandrel/shell/zemtddestart.h"

#include <QProcess>

namespace reprbustest {

using namespace objverwtest;

// One conversation of the add-on with "ZEMT": the answers, one per line.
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

class RepresentationOnTheBus : public RecordCommandsTest {
protected:
    void SetUp() override
    {
        RecordCommandsTest::SetUp();
        bustest::app();
        ASSERT_TRUE(vandrel::startZemtDdeServer(shell()));
        vandrel::registerRepresentationWindows();
        for (const char *page : {"WDTAOBJVERWDARSTELLUNG", "WDTAOBJVERWDARSTELLUNGLIN", "WDTAOBJVERWVP"})
            registered << Symbol(page);
    }
};

}  // namespace reprbustest
