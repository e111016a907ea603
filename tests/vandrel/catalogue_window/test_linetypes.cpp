// The line-type list of the catalogue window's pages.

#include "platform/core/cp1252.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/catalogue/linetypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString &path, const QString &text, QFile::Permissions permissions = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*platform::toCp1252(text));
    f.close();
    if (permissions)
        f.setPermissions(permissions);
}

}  // namespace

TEST(LineTypesTest, NamesOfTheLinFilesBySupportFolderAndMeasurement)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString a = tmp.path() + "/Support";
    const QString b = tmp.path() + "/Extra";
    QDir().mkpath(a);
    QDir().mkpath(b);
    // The host's own files, one of each measurement.
    write(a + "/ACAD.LIN", "*DASHED,Dashed __ __ __\r\nA,.5,-.25\r\n*BORDER\r\n;;*HIDDEN,comment\r\n*CENTER,Center\r\n");
    write(a + "/ACADISO.LIN", "*ACAD_ISO02W100,ISO dash\r\nA,12,-3\r\n");
    // A name that contains ACAD.LIN follows the imperial file's rule.
    write(a + "/myacad.lin", "*MEINE,eigene\n");
    // Names as written: case, blanks and cp1252 kept; a line of "*," gives an empty name.
    write(a + "/zaun.LIN", "* Zaun ,Zaun\r\n*Grün,Hecke,mit Komma\r\n*,leer\r\n");
    // Read-only and unreadable files; the read-only one is read and left as it was.
    write(b + "/GESCHUETZT.LIN", "*SCHUTZ,nur lesen\r\n", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(QFile::link(b + "/fehlt.txt", b + "/WEG.LIN"));
    const QDateTime stamp = QFileInfo(b + "/GESCHUETZT.LIN").lastModified();

    struct Case {
        QStringList folders;
        int measurement;
        QStringList names;
    };
    const QString c = QStringLiteral("continuous");
    const Case cases[] = {
        {{a}, 1, {c, "ACAD_ISO02W100", " Zaun ", "Grün", ""}},
        {{a}, 0, {c, "DASHED", "CENTER", "MEINE", " Zaun ", "Grün", ""}},
        // A folder named twice is read twice; a trailing "/" changes nothing.
        {{b, a + "/", b}, 1, {c, "SCHUTZ", "ACAD_ISO02W100", " Zaun ", "Grün", "", "SCHUTZ"}},
        // A folder that is not there, and no folders at all.
        {{tmp.path() + "/nicht-da"}, 1, {c}},
        {{}, 0, {c}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.folders.join(';').toStdString() + " MEASUREMENT " + std::to_string(k.measurement));
        EXPECT_EQ(vandrel::READLINETYPES(k.folders, k.measurement), k.names);
    }
    EXPECT_EQ(QFileInfo(b + "/GESCHUETZT.LIN").lastModified(), stamp);
}

TEST(LineTypesTest, WithoutAHostOneEmptyFolderAndMetric)
{
    ASSERT_TRUE(vandrel::CACADVERSION().isEmpty());
    EXPECT_EQ(vandrel::hostSupportPath(), QStringList{QString()});
    EXPECT_EQ(vandrel::hostMeasurement(), 1);
}
