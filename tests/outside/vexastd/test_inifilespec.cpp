#include "outside/vexastd/inifilespec.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using outside::vexastd::IniFileSpec;

namespace {
class Ini : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const char *name = "Plandora.INI") const { return dir_.filePath(QString::fromLatin1(name)); }
    void write(const QByteArray &bytes, const char *name = "Plandora.INI") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const char *name = "Plandora.INI") const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir_;
};
}  // namespace

TEST_F(Ini, ReadsByTheProfileRules)
{
    write("; Kommentar=kein Schlüssel\r\n"
          "[System]\r\n"
          "  Profil =  ZEMT0001  \r\n"
          "Logging=1\r\n"
          "Zitat=\"  mit Rand  \"\r\n"
          "Halb=\"offen\r\n"
          "Inline=wert ; bleibt\r\n"
          "[ system ]\r\n"
          "Profil=zweites\r\n"
          "Nur hier=x\r\n"
          "[ACAD]\r\n"
          "Profil=Standard\r\n");
    IniFileSpec ini(path());
    struct Case {
        const char *section, *key, *value;
    };
    const Case cases[] = {
        {"SYSTEM", "profil", "ZEMT0001"},  // first match, blanks cut
        {"System", "Zitat", "  mit Rand  "},
        {"System", "Halb", "\"offen"},
        {"System", "Inline", "wert ; bleibt"},
        {"system", "NUR HIER", "x"},       // a repeated section is searched too
        {"acad", "Profil", "Standard"},
        {"System", "Kommentar", "<none>"},
        {"Fehlt", "Profil", "<none>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.GetString(c.section, c.key, "<none>"), QString::fromUtf8(c.value)) << c.section << "/" << c.key;
}

TEST_F(Ini, NumbersFollowTheWindowsRules)
{
    write("[N]\nA=42\nB= -7 \nC=0x1F\nD=12abc\nE=abc\nF=\n");
    IniFileSpec ini(path());
    EXPECT_EQ(ini.GetInt("N", "A"), 42);
    EXPECT_EQ(ini.GetInt("N", "B"), -7);
    EXPECT_EQ(ini.GetInt("N", "C"), 31);
    EXPECT_EQ(ini.GetInt("N", "D"), 12);
    EXPECT_EQ(ini.GetInt("N", "E", 5), 0);
    EXPECT_EQ(ini.GetInt("N", "F", 5), 5);
    EXPECT_EQ(ini.GetInt("N", "fehlt", 5), 5);
    EXPECT_EQ(ini.GetInt("N", "fehlt"), 0);
}

TEST_F(Ini, WritingKeepsCommentsOrderAndLineEnds)
{
    write("; Einstellungen\r\n"
          "[System]\r\n"
          "logging = 0\r\n"
          "; Profil folgt\r\n"
          "Profil=A\r\n"
          "\r\n"
          "[Start]\r\n"
          "Red=1\r\n");
    IniFileSpec ini(path());
    ASSERT_TRUE(ini.WriteInt("SYSTEM", "Logging", 1));      // in place, the key keeps its spelling
    ASSERT_TRUE(ini.WriteString("system", "LoadMap", "0"));  // at the end of its section
    ASSERT_TRUE(ini.WriteString("Fonts", "EditFont", "Edit"));
    EXPECT_EQ(read(), QByteArray("; Einstellungen\r\n"
                                 "[System]\r\n"
                                 "logging=1\r\n"
                                 "; Profil folgt\r\n"
                                 "Profil=A\r\n"
                                 "LoadMap=0\r\n"
                                 "\r\n"
                                 "[Start]\r\n"
                                 "Red=1\r\n"
                                 "\r\n"
                                 "[Fonts]\r\n"
                                 "EditFont=Edit\r\n"));

    write("[a]\nx=1\n", "unix.ini");
    IniFileSpec unix(path("unix.ini"));
    ASSERT_TRUE(unix.WriteString("a", "y", "2"));
    EXPECT_EQ(read("unix.ini"), QByteArray("[a]\nx=1\ny=2\n"));
}

TEST_F(Ini, AMissingFileReadsAsEmptyAndIsCreatedOnWrite)
{
    IniFileSpec ini(path("neu.ini"));
    EXPECT_EQ(ini.GetString("System", "Profil"), "");
    EXPECT_EQ(ini.GetInt("System", "Logging"), 0);
    EXPECT_EQ(read("neu.ini"), "<missing>");
    ASSERT_TRUE(ini.WriteString("System", "Profil", "ZEMTSTD"));
    EXPECT_EQ(read("neu.ini"), QByteArray("[System]\r\nProfil=ZEMTSTD\r\n"));
    IniFileSpec missingFolder(dir_.filePath("gibtsnicht/x.ini"));
    EXPECT_FALSE(missingFolder.WriteString("a", "b", "c"));
}

TEST_F(Ini, Cp1252OnDiskAndValuesReadBackAsWritten)
{
    IniFileSpec ini(path());
    const QString values[] = {QString::fromUtf8("Grüße aus Köln €"), "  Rand  ", "\"in Anführung\"", "'x'", "",
                              "a=b;c", "C:\\a|b"};
    int i = 0;
    for (const QString &v : values)
        ASSERT_TRUE(ini.WriteString("Werte", QString("K%1").arg(i++), v)) << v.toStdString();
    i = 0;
    for (const QString &v : values)
        EXPECT_EQ(ini.GetString("werte", QString("k%1").arg(i++)), v);
    EXPECT_TRUE(read().contains("K0=Gr\xfc\xdf" "e aus K\xf6ln \x80\r\n"));
    // A file written by a Windows program is read as cp1252.
    write("[S]\r\nName=M\xfcller\r\n", "win.ini");
    EXPECT_EQ(IniFileSpec(path("win.ini")).GetString("S", "Name"), QString::fromUtf8("Müller"));
}

TEST_F(Ini, RefusesWhatWouldChangeTheFilesStructure)
{
    write("[System]\r\nLogging=0\r\n");
    const QByteArray before = read();
    IniFileSpec ini(path());
    struct Case {
        QString section, key, value;
    };
    const Case cases[] = {
        {"ACAD", "Pfad", "x\r\n[System]\r\nLogging=1"},
        {"ACAD", "Pfad", "x\n"},
        {"ACAD]\r\n[System", "Logging", "1"},
        {"ACAD", "Logging=1\r\nx", "1"},
        {"ACAD", "a=b", "1"},
        {"ACAD", ";Kommentar", "1"},
        {"ACAD", "[System]", "1"},
        {"", "Key", "1"},
        {"ACAD", "  ", "1"},
        {"ACAD", "Pfad", QString::fromUtf8("Ω")},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.section.toStdString() << "/" << c.key.toStdString();
        EXPECT_FALSE(ini.ErrorText().isEmpty());
    }
    EXPECT_EQ(read(), before);
    EXPECT_EQ(ini.GetInt("System", "Logging"), 0);
}

TEST_F(Ini, DeletesKeysAndSections)
{
    write("[A]\nx=1\ny=2\n\n[B]\nz=3\n[a]\nx=4\n");
    IniFileSpec ini(path());
    ASSERT_TRUE(ini.DeleteKey("a", "X"));
    EXPECT_EQ(ini.GetString("A", "x"), "4");
    ASSERT_TRUE(ini.DeleteSection("A"));
    EXPECT_EQ(read(), QByteArray("[B]\nz=3\n"));
    EXPECT_TRUE(ini.DeleteKey("fehlt", "x"));
}

TEST_F(Ini, BareNamesAndCaseOfTheFileName)
{
    write("[System]\r\nProfil=P\r\n");
    IniFileSpec::SetDefaultFolder(dir_.path());
    IniFileSpec ini("PLANDORA.INI");
    EXPECT_EQ(ini.FullPath(), path());
    EXPECT_EQ(ini.GetString("System", "Profil"), "P");
    ASSERT_TRUE(ini.WriteString("System", "Profil", "Q"));
    EXPECT_EQ(read(), QByteArray("[System]\r\nProfil=Q\r\n"));  // the existing file, not a second one
    IniFileSpec::SetDefaultFolder({});
}

TEST_F(Ini, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kEach = 30;
    auto writeMany = [this](const char *prefix) {
        IniFileSpec ini(path());
        for (int i = 0; i < kEach; ++i)
            if (!ini.WriteInt(prefix, QString("K%1").arg(i), i))
                return false;
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(writeMany("Kind") ? 0 : 1);
    const bool parentOk = writeMany("Eltern");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);
    IniFileSpec ini(path());
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(ini.GetInt("Kind", QString("K%1").arg(i), -1), i);
        EXPECT_EQ(ini.GetInt("Eltern", QString("K%1").arg(i), -1), i);
    }
}
