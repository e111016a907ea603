#include "platform/registry/registry.h"

#include "platform/core/messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::registry;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("VANDREL_REGISTRY", dir_.path().toUtf8());
    }
    void TearDown() override { qunsetenv("VANDREL_REGISTRY"); }

    QString file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QByteArray read(const char *name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static LONG setString(HKEY root, const QString &path, const QString &name, const QString &text)
    {
        HKEY k = 0;
        if (const LONG rc = RegCreateKeyEx(root, path, 0, {}, REG_OPTION_NON_VOLATILE, KEY_WRITE, &k))
            return rc;
        const QByteArray data = *stringData(text);
        const LONG rc = RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const unsigned char *>(data.constData()),
                                      DWORD(data.size()));
        RegCloseKey(k);
        return rc;
    }
    static LONG getString(HKEY root, const QString &path, const QString &name, QString *text, DWORD *type = nullptr)
    {
        HKEY k = 0;
        if (const LONG rc = RegOpenKeyEx(root, path, 0, KEY_QUERY_VALUE, &k))
            return rc;
        unsigned char buf[2048];
        DWORD size = sizeof buf;
        const LONG rc = RegQueryValueEx(k, name, type, buf, &size);
        RegCloseKey(k);
        if (rc == ERROR_SUCCESS)
            *text = dataString(buf, size);
        return rc;
    }
    static QStringList subKeys(HKEY root, const QString &path)
    {
        QStringList out;
        HKEY k = 0;
        if (RegOpenKeyEx(root, path, 0, KEY_ENUMERATE_SUB_KEYS, &k) != ERROR_SUCCESS)
            return {QStringLiteral("<cannot open>")};
        QString name;
        DWORD i = 0;
        LONG rc;
        while ((rc = RegEnumKeyEx(k, i++, &name)) == ERROR_SUCCESS)
            out << name;
        EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
        RegCloseKey(k);
        return out;
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    ASSERT_EQ(setString(HKEY_CURRENT_USER, "SOFTWARE\\Norvane\\Vandrel2000\\Projekte\\", "Eins", "Alt"), 0);
    ASSERT_EQ(setString(HKEY_CURRENT_USER, "software\\NORVANE\\vandrel2000\\projekte", "EINS", "Neu"), 0);
    QString text;
    ASSERT_EQ(getString(HKEY_CURRENT_USER, "Software\\Norvane\\Vandrel2000\\Projekte", "eins", &text), 0);
    EXPECT_EQ(text, "Neu");
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "software\\norvane"), QStringList{"Vandrel2000"});
    const QByteArray f = read("hkcu.reg");
    EXPECT_TRUE(f.startsWith("REGEDIT4\n")) << f.constData();
    EXPECT_TRUE(f.contains("[HKEY_CURRENT_USER\\SOFTWARE\\Norvane\\Vandrel2000\\Projekte]\n\"Eins\"=\"Neu\"\n"))
        << f.constData();
    // Each root has its own file.
    EXPECT_FALSE(QFile::exists(file("hklm.reg")));
    ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, "X", "v", "1"), 0);
    ASSERT_EQ(setString(HKEY_CLASSES_ROOT, "X", "v", "1"), 0);
    ASSERT_EQ(setString(HKEY_USERS, "X", "v", "1"), 0);
    for (const char *name : {"hklm.reg", "hkcr.reg", "hku.reg"})
        EXPECT_TRUE(QFile::exists(file(name))) << name;
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "X", "v", &text), ERROR_FILE_NOT_FOUND);
    HKEY k = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_PERFORMANCE_DATA, "", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, CreateMakesEveryMissingKeyAndTellsWhatItDid)
{
    HKEY k = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B\\C", 0, {}, 0, KEY_ALL_ACCESS, &k, &disposition), 0);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\b\\c", 0, {}, 0, KEY_ALL_ACCESS, &k, &disposition), 0);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(k);
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "A\\B"), QStringList{"C"});
    // Empty keys survive in the file.
    EXPECT_TRUE(read("hkcu.reg").contains("[HKEY_CURRENT_USER\\A\\B\\C]\n"));
}

TEST_F(Registry, SubKeysComeInWindowsOrder)
{
    for (const char *name : {"b", "A", "_x", "C", "a1", "Zeta", "ä"})
        ASSERT_EQ(setString(HKEY_CURRENT_USER, QString("Liste\\") + QString::fromUtf8(name), "v", "x"), 0);
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "Liste"),
              (QStringList{"A", "a1", "b", "C", "Zeta", "_x", QString::fromUtf8("ä")}));
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "Liste\\b"), QStringList{});
    DWORD size = 2;  // room for one character and the zero
    QString name;
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Liste", 0, KEY_READ, &k), 0);
    EXPECT_EQ(RegEnumKeyEx(k, 1, &name, &size), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyEx(k, 7, &name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);
}

TEST_F(Registry, ValuesOfEveryTypeAndTheBufferRules)
{
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "T", 0, {}, 0, KEY_ALL_ACCESS, &k), 0);
    const QByteArray dword = dwordData(4711);
    const QByteArray multi("a\0b\0\0", 5);
    ASSERT_EQ(RegSetValueEx(k, "Zahl", 0, REG_DWORD, reinterpret_cast<const unsigned char *>(dword.data()), 4), 0);
    ASSERT_EQ(RegSetValueEx(k, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const unsigned char *>(multi.data()), 5), 0);
    ASSERT_EQ(RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const unsigned char *>("Std"), 4), 0);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(k, "multi", &type, nullptr, &size), 0);
    EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
    EXPECT_EQ(size, 5u);
    unsigned char small[3];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(k, "Multi", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    std::int32_t v = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueEx(k, "ZAHL", &type, reinterpret_cast<unsigned char *>(&v), &size), 0);
    EXPECT_EQ(v, 4711);
    EXPECT_EQ(RegQueryValueEx(k, "fehlt", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    QString name;
    std::vector<QString> names;
    for (DWORD i = 0; RegEnumValue(k, i, &name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<QString>{"Zahl", "Multi", ""}));  // the order of creation

    EXPECT_EQ(RegDeleteValue(k, "MULTI"), 0);
    EXPECT_EQ(RegDeleteValue(k, "Multi"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
    const QByteArray f = read("hklm.reg");
    EXPECT_TRUE(f.contains("\"Zahl\"=dword:00001267\n@=\"Std\"\n")) << f.constData();
}

TEST_F(Registry, DeletingKeys)
{
    ASSERT_EQ(setString(HKEY_CURRENT_USER, "P\\Q\\R", "v", "x"), 0);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "P\\Q"), ERROR_ACCESS_DENIED);  // still has R
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "p\\q\\r\\"), 0);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "P\\Q\\R"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "P\\Q"), 0);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "P"), QStringList{});

    // A handle whose key another call deleted.
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "P\\Weg", 0, {}, 0, KEY_ALL_ACCESS, &k), 0);
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "P\\Weg"), 0);
    QString text;
    EXPECT_EQ(RegSetValueEx(k, "v", 0, REG_SZ, reinterpret_cast<const unsigned char *>("x"), 2), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyEx(k, 0, &text), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(k), 0);
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, RefusesBadNamesAndHonoursAccessRights)
{
    HKEY k = 0;
    struct Case {
        QString path;
        LONG rc;
    };
    const Case cases[] = {
        {"\\Vorne", ERROR_BAD_PATHNAME},
        {"A\\\\B", ERROR_BAD_PATHNAME},
        {"Zeile\nUmbruch", ERROR_INVALID_PARAMETER},
        {QString::fromUtf8("Euro€Ok"), ERROR_SUCCESS},  // € is in cp1252
        {QString::fromUtf8("Griechisch Ω"), ERROR_INVALID_PARAMETER},
        {QString(256, QLatin1Char('x')), ERROR_INVALID_PARAMETER},
        {QString(255, QLatin1Char('x')), ERROR_SUCCESS},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path, 0, {}, 0, KEY_ALL_ACCESS, &k), c.rc) << c.path.toStdString();
        if (c.rc == ERROR_SUCCESS)
            RegCloseKey(k);
    }
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QString::fromUtf8("Euro€Ok"), 0, KEY_QUERY_VALUE, &k), 0);
    EXPECT_EQ(RegSetValueEx(k, "v", 0, REG_SZ, reinterpret_cast<const unsigned char *>("x"), 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegEnumKeyEx(k, 0, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(k, "Neu", 0, {}, 0, KEY_ALL_ACCESS, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(k);
}

TEST_F(Registry, ReadsWhatAnotherProgramWroteAndKeepsTypesItDoesNotKnow)
{
    write("hkcu.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Von aussen]\r\n\"Text\"=\"Gr\xfc\xdf" "e  \"\r\n"
                      "\"Exp\"=hex(2):25,00\r\n");
    QString text;
    DWORD type = 0;
    ASSERT_EQ(getString(HKEY_CURRENT_USER, "von AUSSEN", "text", &text), 0);
    EXPECT_EQ(text, QString::fromUtf8("Grüße  "));
    ASSERT_EQ(getString(HKEY_CURRENT_USER, "Von aussen", "Exp", &text, &type), 0);
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    // A write elsewhere keeps the foreign value and the cp1252 bytes.
    ASSERT_EQ(setString(HKEY_CURRENT_USER, "Von aussen", "Neu", QString::fromUtf8("Ä")), 0);
    const QByteArray f = read("hkcu.reg");
    EXPECT_TRUE(f.contains("\"Exp\"=hex(2):25,00\n")) << f.constData();
    EXPECT_TRUE(f.contains("\"Neu\"=\"\xc4\"\n")) << f.constData();
}

TEST_F(Registry, ADamagedFileIsKeptAsideReportedAndWhatIsReadableSurvives)
{
    const QByteArray damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Gut]\n\"A\"=\"1\"\n\"B\"=dword:zz\n"
                               "[HKEY_CURRENT_USER\\Auch gut]\n\"C\"=dword:00000002\n";
    write("hkcu.reg", damaged);
    platform::RecordingMessages messages;
    QString text;
    ASSERT_EQ(getString(HKEY_CURRENT_USER, "Gut", "A", &text), 0);
    EXPECT_EQ(text, "1");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::Warning);
    EXPECT_TRUE(messages.entries()[0].text.contains("Zeile 5")) << messages.entries()[0].text.toStdString();

    const QStringList aside = QDir(dir_.path()).entryList({"hkcu.reg.damaged-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir_.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    // The store goes on with the readable entries and reports nothing more.
    ASSERT_EQ(setString(HKEY_CURRENT_USER, "Gut", "D", "4"), 0);
    ASSERT_EQ(getString(HKEY_CURRENT_USER, "Gut", "A", &text), 0);
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, ""), (QStringList{"Auch gut", "Gut"}));
    EXPECT_EQ(messages.entries().size(), 1);
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kEach = 40;
    auto writeMany = [](const char *prefix) {
        for (int i = 0; i < kEach; ++i)
            if (setString(HKEY_CURRENT_USER, "Gemeinsam", QString("%1%2").arg(prefix).arg(i), "x") != 0)
                return false;
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(writeMany("kind") ? 0 : 1);
    const bool parentOk = writeMany("eltern");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);

    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Gemeinsam", 0, KEY_READ, &k), 0);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(k, nullptr, &values), 0);
    EXPECT_EQ(values, DWORD(2 * kEach));
    RegCloseKey(k);
}

TEST(RegistryFolder, FollowsTheEnvironment)
{
    qunsetenv("VANDREL_REGISTRY");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-conf");
    EXPECT_EQ(storeFolder(), "/tmp/xdg-conf/vandrel/registry");
    EXPECT_EQ(rootFile(HKEY_CLASSES_ROOT), "/tmp/xdg-conf/vandrel/registry/hkcr.reg");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(storeFolder(), QDir::homePath() + "/.config/vandrel/registry");
    qputenv("VANDREL_REGISTRY", "/tmp/eigen");
    EXPECT_EQ(rootFile(HKEY_CURRENT_USER), "/tmp/eigen/hkcu.reg");
    EXPECT_EQ(rootFile(HKEY_PERFORMANCE_DATA), "");
    qunsetenv("VANDREL_REGISTRY");
    if (!oldXdg.isEmpty())
        qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST_F(Registry, TheDamageReportMayUseTheRegistryItself)
{
    // A message box runs an event loop; what runs there may write settings.
    class Reentrant final : public platform::MessageService {
    public:
        platform::MessageAnswer show(platform::MessageKind, const QString &, const QString &, QObject *,
                                     platform::MessageAnswer) override
        {
            ++shown;
            writeResult = setString(HKEY_CURRENT_USER, "Aus der Meldung", "v", "x");
            return platform::MessageAnswer::Ok;
        }
        int shown = 0;
        LONG writeResult = -1;
    } service;
    platform::setMessageService(&service);
    write("hkcu.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\nkaputt\n");
    EXPECT_EQ(setString(HKEY_CURRENT_USER, "A", "w", "y"), 0);
    platform::setMessageService(nullptr);
    EXPECT_EQ(service.shown, 1);
    EXPECT_EQ(service.writeResult, 0);
    QString text;
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Aus der Meldung", "v", &text), 0);
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "A", "w", &text), 0);
}
