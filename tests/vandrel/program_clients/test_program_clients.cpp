// The running program as automation server: started as a process with a home
// and registry of its own, reached by the command-line client.

#include "platform/core/filenames.h"
#include "tests/platform/bus/bustest.h"
#include "tools/cadhost/registration.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/core/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(VANDREL_TEST_BINARY_DIR "/bin/");

struct Outcome {
    int exitCode = -1;
    QString out;
};

Outcome run(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(kBin + tool, arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "tool did not finish";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed()};
}

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.path() + QLatin1String("/ZOD/");
        QString error;
        ASSERT_TRUE(vandrel::createDefaultHome(home, &error)) << error.toStdString();
        // The stand-in CAD host, with a profile whose support path is complete
        // so that the start asks nothing; the log tells when the start has run.
        ASSERT_TRUE(cadhost::registerStandInHost(kBin + "vandrel-cadhost", "15"));
        const QString r15 = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");
        vexaclas::Class_HKLM().WriteString(r15, "CurVer", "ACAD-1:407");
        const QString sys = dir.path() + "/SYS/";
        QStringList support;
        for (const char *name : {"SYS", "PRG", "GFK", "USR", "MNU"})
            support << QString(sys).replace("/SYS/", QLatin1Char('/') + QLatin1String(name));
        const QString profile = r15 + "\\ACAD-1:407\\Profiles\\Plandora Vandrel";
        vexaclas::Class_HKCU().WriteString(profile, "SupportPath", support.join(';'));
        vexaclas::Class_HKCU().WriteString(profile, "PrinterStyleSheetPath", support[3]);
        QFile ini(home + "Plandora.INI");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[System]\r\nLogging=1\r\nACADVERSION=15\r\n");
        ini.close();
        program.setProgram(kBin + "vandrel");
        program.setArguments({"--home", home});
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(bustest::waitFor([&] { return startLogged(); }, 60000)) << "the program did not start";
    }
    void TearDown() override
    {
        program.kill();
        program.waitForFinished();
    }
    bool startLogged() const
    {
        for (const QString &log : platform::listFiles(home, "*.LOG")) {
            QFile f(home + log);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("\tStart..."))
                return true;
        }
        return false;
    }

    bustest::TemporaryRegistry registry;  // the program inherits it
    QTemporaryDir dir;
    QString home;
    QProcess program;
};

TEST_F(RunningProgram, AutomationClientReadsTheApplicationObject)
{
    Outcome name = run("vandrel-automation", {"--active", "Vandrel2000.Application", "get", "NAME"});
    EXPECT_EQ(name.exitCode, 0) << name.out.toStdString();
    EXPECT_EQ(name.out, "Vandrel2000-ActiveXServer");

    Outcome versioned = run("vandrel-automation", {"--active", "Vandrel2000.Application.15", "get", "workingdirectory"});
    EXPECT_EQ(versioned.exitCode, 0) << versioned.out.toStdString();
    EXPECT_EQ(versioned.out, home);

    Outcome put = run("vandrel-automation",
                      {"--active", "Vandrel2000.Application", "put", "LFLBILOPEN", "bool:true", ":", "get", "LFLBILOPEN"});
    EXPECT_EQ(put.exitCode, 0) << put.out.toStdString();
    EXPECT_TRUE(put.out.endsWith(".T.") || put.out.endsWith("true") || put.out.endsWith("TRUE")) << put.out.toStdString();

    Outcome unknown = run("vandrel-automation", {"--active", "Vandrel2000.Application", "get", "KEINMITGLIED"});
    EXPECT_NE(unknown.exitCode, 0);
}

TEST_F(RunningProgram, DdeClientReadsTheCatalogueLikeTheAddOn)
{
    // The service comes up a few steps after the first log line.
    ASSERT_TRUE(bustest::waitFor(
        [] { return run("vandrel-dde", {"ZEMT", "SYSTEM", "request", "TOPICS"}).exitCode == 0; }, 60000));
    Outcome position = run("vandrel-dde", {"ZEMT", "FESTSETZUNG", "execute", "01130"});
    EXPECT_EQ(position.exitCode, 0) << position.out.toStdString();
    Outcome fields = run("vandrel-dde", {"ZEMT", "FESTSETZUNG", "request", "CODE_NR", "request", "TYPUS",
                                         "request", "FLAECHE"});
    EXPECT_EQ(fields.exitCode, 0) << fields.out.toStdString();
    EXPECT_EQ(fields.out.split('\n'), (QStringList{"01130", "Allgemeine Wohngebiete (WA)", "1"}));
    Outcome unknown = run("vandrel-dde", {"ZEMT", "KEINTHEMA", "request", "X"});
    EXPECT_NE(unknown.exitCode, 0);
}

TEST(Program, WithoutADisplaySaysWhyAndFails)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QTemporaryDir dir;
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(kBin + "vandrel", {"--home", dir.path() + "/ZOD"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("no display")) << "stderr names the reason";
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/ZOD")) << "nothing is set up";
}

TEST(Program, ARefusedHomeOnAPlatformWithoutAScreenEndsWithItsReason)
{
    // The test runs on the offscreen platform: a box there would wait forever.
    QTemporaryDir dir;
    const Outcome refused = run("vandrel", {"--home", dir.path() + "/Plaene"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.contains("endet nicht auf ZOD")) << refused.out.toStdString();
}

TEST(Program, StandInHostPrintsItsUsage)
{
    const Outcome help = run("vandrel-cadhost", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: vandrel-cadhost [--release 14|15] [--no-window] [/Automation]"))
        << help.out.toStdString();
}

}  // namespace
