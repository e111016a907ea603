// The DDE client toward the CAD host, the connection probe, and the
// spreadsheet detection in the registry store.

#include "platform/bus/classes.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/cadlink/ddeclient.h"

#include <QFile>
#include <gtest/gtest.h>

namespace bus = platform::bus;

namespace {

TEST(HostDdeClient, InvalidOnlyAfterAnError)
{
    const QDBusConnection host = bustest::connection(QStringLiteral("cad-host"));
    const QDBusConnection program = bustest::connection(QStringLiteral("cad-program"));

    vandrel::ZEMT_DDECLIENT absent(nullptr, QStringLiteral("autocad.r14.dde"), program);
    EXPECT_FALSE(absent.ISVALID());
    vandrel::OLECHECK probeAbsent(QStringLiteral("autocad.r14.dde"), program);
    EXPECT_TRUE(probeAbsent.FEHLER());

    bus::DdeServer server(QStringLiteral("autocad.r14.dde"), host);
    server.addTopic(bus::DdeTopic(QStringLiteral("SYSTEM")));
    vandrel::ZEMT_DDECLIENT client(nullptr, QStringLiteral("AutoCAD.R14.DDE"), program);
    vandrel::OLECHECK probe(QStringLiteral("autocad.r14.dde"), program);
    EXPECT_TRUE(client.ISVALID());
    EXPECT_FALSE(probe.FEHLER());
    EXPECT_TRUE(client.connectTopic(QStringLiteral("system")));
    EXPECT_TRUE(client.execute(QStringLiteral("(C:MENUINIT) ")));
    EXPECT_TRUE(client.ISVALID());

    // Any error type makes it invalid for good.
    EXPECT_FALSE(client.request(QStringLiteral("NOTHING")));
    EXPECT_FALSE(client.ISVALID());
    EXPECT_FALSE(probe.connectTopic(QStringLiteral("DRAWING")));
    EXPECT_TRUE(probe.FEHLER());
    EXPECT_TRUE(client.execute(QStringLiteral("(princ) ")));
    EXPECT_FALSE(client.ISVALID());
}

class SpreadsheetTest : public ::testing::Test {
protected:
    void registerClass(const char *progId, const QString &clsid, const QString &command)
    {
        ASSERT_TRUE(bus::setClassesRootDefault(QString::fromLatin1(progId) + QStringLiteral("\\CLSID"), clsid));
        if (!command.isNull()) {
            ASSERT_TRUE(bus::setClassesRootDefault(
                QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32"), command));
        }
    }
    QString program(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    bustest::TemporaryRegistry registry;
    QTemporaryDir dir;
    const QString v8 = QStringLiteral("{00024500-0000-0000-C000-000000000046}");
    const QString v9 = QStringLiteral("{00024500-0000-0000-C000-000000000047}");
};

TEST_F(SpreadsheetTest, NothingRegistered)
{
    EXPECT_EQ(vandrel::GETEXCELVERSION(), QString());
    EXPECT_FALSE(vandrel::ISEXCELINSTALLED());
}

TEST_F(SpreadsheetTest, VersionAndInstallationFromTheRegistration)
{
    const QString sheet = program(QStringLiteral("Tabellen Kalkulation"));
    const struct {
        const char *what;
        bool with8;
        bool with9;
        QString command9;  // null: no LocalServer32
        const char *version;
        bool installed;
    } cases[] = {
        {"version 8 only", true, false, {}, "Excel97", true},
        {"both, the 9 wins", true, true, sheet + " /automation", "Excel2000", true},
        {"9 with a quoted path", false, true, '"' + sheet + "\" /automation", "Excel2000", true},
        {"9 without switch", false, true, sheet, "Excel2000", true},
        {"9 program deleted", false, true, dir.filePath("gone") + " /automation", "Excel2000", false},
        {"9 without LocalServer32", false, true, QString(), "Excel2000", false},
        {"9 with an empty command", false, true, QStringLiteral(""), "Excel2000", false},
    };
    for (const auto &c : cases) {
        bustest::TemporaryRegistry fresh;
        if (c.with8)
            registerClass("Excel.Application.8", v8, sheet + QStringLiteral(" /automation"));
        if (c.with9)
            registerClass("Excel.Application.9", v9, c.command9);
        EXPECT_EQ(vandrel::GETEXCELVERSION(), QString::fromLatin1(c.version)) << c.what;
        EXPECT_EQ(vandrel::ISEXCELINSTALLED(), c.installed) << c.what;
    }
}

TEST_F(SpreadsheetTest, ADeletedProgramIsNotInstalledButStillAVersion)
{
    const QString sheet = program(QStringLiteral("sheet"));
    registerClass("Excel.Application.8", v8, sheet + QStringLiteral(" /automation"));
    EXPECT_TRUE(vandrel::ISEXCELINSTALLED());
    ASSERT_TRUE(QFile::remove(sheet));
    EXPECT_FALSE(vandrel::ISEXCELINSTALLED());
    EXPECT_EQ(vandrel::GETEXCELVERSION(), QStringLiteral("Excel97"));
}

}  // namespace
