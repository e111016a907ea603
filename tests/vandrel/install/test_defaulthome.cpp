// The default installation: a home created in a temporary folder holds the
// dictionary, the master catalogue and the code map, and a second run
// changes nothing; a run cut short is completed by the next, and starts that
// share a new home build it once.

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "tolvadb/datadictionary.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbobjprof.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/install/defaulthome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace vandrel;
using outside::vexaserv::MyServer;
using platform::xbase::Table;

namespace {

class DefaultHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Ends in a slash because file names are appended directly, as in home + "Plandora.INI";
        // the sibling folders land beside ZOD under inst.
        home = tmp.path() + QLatin1String("/inst/ZOD/");
        QString error;
        // A fatal failure here makes gtest skip the test body, so no test runs against a half-made
        // home.
        ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
        // The tests below open tables by bare name ("DATABASE", "ZEMT"); those names are resolved
        // against this directory.
        platform::xbase::setProgramDirectory(home);
    }
    // Cleared so that later suites in the same process do not resolve bare names into this test's
    // temporary folder, which is deleted with tmp.
    void TearDown() override { platform::xbase::setProgramDirectory({}); }

    // Every file below the installation with its content hash.
    QMap<QString, QByteArray> snapshot() const
    {
        // Keys are absolute paths under tmp.path(), so the sibling folders count too; equal maps
        // mean every file has the same bytes.
        QMap<QString, QByteArray> files;
        // Hidden files are included, so a stray lock or staging file also changes the snapshot.
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
            // value; an unreadable file then hashes as empty content.
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
        }
        return files;
    }

    // Removed with its contents when the fixture is destroyed, so every test starts from an empty
    // folder.
    QTemporaryDir tmp;
    QString home;
};

TEST_F(DefaultHome, CreatesTheFolderTreeAndTextFiles)
{
    // Every folder the installation creates beside ZOD under inst must exist.
    for (const QString &name : siblingFolderNames())
        EXPECT_TRUE(QDir(tmp.path() + "/inst/" + name).exists()) << name.toStdString();
    EXPECT_TRUE(platform::fileExists(home + "Plandora.INI"));
    EXPECT_TRUE(platform::fileExists(home + "LIZENZ.TXT"));
    QFile version(tmp.path() + "/inst/SYS/VERSION.DAT");
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    // Only non-empty after trimming is required; the content itself is not checked.
    EXPECT_FALSE(version.readAll().trimmed().isEmpty());
    QFile ini(home + "Plandora.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[System]\r\n"));
    // Fails only when some section header follows a bare LF and no header follows a CRLF; a text
    // with at least one "\r\n[" passes.
    EXPECT_FALSE(text.contains("\n[") && !text.contains("\r\n["));
}

TEST_F(DefaultHome, DictionaryReproducesTheShippedEntry)
{
    const auto &entry = shippedCatalogueEntry();
    // Checks field names, types, lengths and defaults against the shipped entry of 83 fields.
    ASSERT_EQ(entry.size(), 83u);
    QSet<QString> names;
    QString previous;
    for (const DictionaryField &f : entry) {
        const QString name = f.def.name;
        EXPECT_LE(name.size(), 10) << name.toStdString();
        EXPECT_FALSE(name.contains("LTYP")) << name.toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        // A strict comparison, so a name repeated in another case also fails here, not only one
        // out of order.
        EXPECT_LT(previous, name.toUpper()) << "entry not in upper-cased name order at " << name.toStdString();
        // Only character, numeric and logical fields are allowed.
        EXPECT_TRUE(QString("CNL").contains(QChar::fromLatin1(f.def.type))) << "no memo or date fields";
        EXPECT_LE(f.defaultText.size(), f.def.length) << name.toStdString();
        // A numeric field's default, when one is given, must parse as a number.
        if (f.def.type == 'N' && !f.defaultText.isEmpty()) {
            bool ok = false;
            f.defaultText.toDouble(&ok);
            EXPECT_TRUE(ok) << name.toStdString();
        }
        names.insert(name);
        previous = name.toUpper();
    }
    // Values the new-entry code relies on, leading blanks included.
    auto defaultOf = [&](const char *name) {
        for (const DictionaryField &f : entry)
            if (f.def.name == QLatin1String(name))
                return f.defaultText;
        return QString("<missing>");
    };
    EXPECT_EQ(defaultOf("L_G_FAR"), "  7");
    EXPECT_EQ(defaultOf("MODE"), "MARKI");
    EXPECT_EQ(defaultOf("L_F_NAM"), "bf-");
    EXPECT_EQ(defaultOf("OBJ_ID"), "");

    // DATABASE must hold a single row (NR 1, NAME "ZEMT"), and STRUCTURE one row per dictionary
    // field, all under NR 1.
    Table database, structure;
    ASSERT_TRUE(database.Open("DATABASE", false, true, "DBFCDX"));
    ASSERT_EQ(database.RecCount(), 1);
    EXPECT_EQ(database.FieldGet("NR").toInteger(), 1);
    EXPECT_EQ(database.FieldGetTrim("NAME").toString(), "ZEMT");
    ASSERT_TRUE(structure.Open("STRUCTURE", false, true, "DBFCDX"));
    ASSERT_EQ(structure.RecCount(), qint64(entry.size()));
    for (const DictionaryField &f : entry) {
        EXPECT_EQ(structure.FieldGet("NR").toInteger(), 1);
        EXPECT_EQ(structure.FieldGetTrim("NAME").toString(), f.def.name);
        EXPECT_EQ(structure.FieldGet("TYPE").toString(), QString(QChar::fromLatin1(f.def.type)));
        EXPECT_EQ(structure.FieldGet("LENGTH").toInteger(), f.def.length);
        EXPECT_EQ(structure.FieldGet("DECS").toInteger(), f.def.decimals);
        EXPECT_EQ(structure.FieldGetTrim("DEFAULT").toString(), f.defaultText);
        // Advances in step with the loop, so the rows must come in the same order as the entry.
        structure.Skip();
    }
    // The dictionary's INDEX table must exist as well; its contents are not checked.
    EXPECT_TRUE(platform::fileExists(home + "INDEX.DBF"));
}

TEST_F(DefaultHome, MasterCatalogueHasTheEntryLayoutAndKeyRules)
{
    Table zemt;
    ASSERT_TRUE(zemt.Open("ZEMT", false, false));
    const auto layout = zemt.DbStruct();
    const auto &entry = shippedCatalogueEntry();
    // The master catalogue's layout must equal the dictionary's definitions field by field, in the
    // same order.
    ASSERT_EQ(layout.size(), entry.size());
    for (size_t i = 0; i < layout.size(); ++i)
        EXPECT_EQ(layout[i], entry[i].def) << layout[i].name.toStdString();

    QString error;
    ASSERT_TRUE(platform::xbase::SetIndex(zemt, "ZEMT.NTX", &error)) << error.toStdString();
    // The first order's key is upper-cased, so the Seek below finds a key in any case.
    EXPECT_EQ(zemt.order(1)->keyExpression(), "UPPER(CODE_NR)");

    // Keys have five characters. Those ending "000" are groups (the first two characters), those
    // ending "00" are sub-groups (the first three), and all others are leaves.
    QSet<QString> keys, groups, subGroups;
    int leaves = 0;
    for (zemt.GoTop(); !zemt.EoF(); zemt.Skip()) {
        const QString key = zemt.FieldGetTrim("CODE_NR").toString();
        // ASSERT stops the test at the first key of another length, because the slices below
        // assume five characters.
        ASSERT_EQ(key.size(), 5) << key.toStdString();
        EXPECT_FALSE(keys.contains(key)) << "duplicate key " << key.toStdString();
        keys.insert(key);
        EXPECT_FALSE(zemt.FieldGet("USERMOD").toLogic());
        EXPECT_FALSE(zemt.FieldGetTrim("TYPUS").toString().isEmpty()) << key.toStdString();
        const int kind = zemt.FieldGet("FLAECHE").toInteger();
        const QString mode = zemt.FieldGetTrim("MODE").toString();
        // Tested before "00" because every key ending "000" also ends "00".
        if (key.endsWith("000")) {
            groups.insert(key.left(2));
            EXPECT_EQ(kind, 0) << key.toStdString();
        } else if (key.endsWith("00")) {
            // The group must already have been seen, so the physical row order puts each group
            // before its sub-groups.
            EXPECT_TRUE(groups.contains(key.left(2))) << "sub-group before its group: " << key.toStdString();
            subGroups.insert(key.left(3));
            EXPECT_EQ(kind, 0) << key.toStdString();
        } else {
            ++leaves;
            EXPECT_TRUE(groups.contains(key.left(2))) << key.toStdString();
            // Example "01110": key[2] is '1', so sub-group "011" (key "01100") must come first.
            // "01010" has key[2] '0' and hangs directly under group "01".
            if (key[2] != u'0') {
                EXPECT_TRUE(subGroups.contains(key.left(3))) << "leaf without its sub-group: " << key.toStdString();
            }
            // Kind 1 needs a mode of two codes joined by "_", kind 2 one of the MARKI modes, and
            // kind 3 "PUNKT".
            ASSERT_TRUE(kind >= 1 && kind <= 3) << "leaf without a kind: " << key.toStdString();
            if (kind == 1)
                EXPECT_TRUE(QRegularExpression("^(KO|UM|FL|HA|RS|PO|BS|US|PS)_(KO|UM|FL|HA|RS|PO|BS|US|PS)$")
                                .match(mode)
                                .hasMatch())
                    << key.toStdString() << " " << mode.toStdString();
            else if (kind == 2)
                EXPECT_TRUE(QStringList({"MARKI", "MARKI2", "MARKI3", "MARKI6"}).contains(mode)) << key.toStdString();
            else
                EXPECT_EQ(mode, "PUNKT") << key.toStdString();
            const int colour = zemt.FieldGetTrim("L_F_FAR").toString().toInt();
            EXPECT_TRUE(colour >= 1 && colour <= 255) << key.toStdString();
            // The colour is stored in three characters, for example "  7"; the untrimmed value is
            // checked for that width.
            EXPECT_EQ(zemt.FieldGet("L_F_FAR").toString().size(), 3);
            EXPECT_TRUE(zemt.FieldGetTrim("L_G_NAM").toString().startsWith("bg-")) << key.toStdString();
        }
    }
    EXPECT_EQ(groups.size(), 15);  // sections 1 to 15
    EXPECT_GT(leaves, 80);
    // Found through the UPPER(CODE_NR) order set above.
    EXPECT_TRUE(zemt.Seek(platform::Value("01130")));
    EXPECT_EQ(zemt.FieldGetTrim("TYPUS").toString(), "Allgemeine Wohngebiete (WA)");
}

TEST_F(DefaultHome, CodeMapIsEmptyWithItsTwoTags)
{
    Table pd;
    // The code map must be shipped empty, with exactly two orders; order numbers start at 1.
    ASSERT_TRUE(pd.Open("PD_CODE", false, false, "DBFCDX"));
    EXPECT_EQ(pd.RecCount(), 0);
    ASSERT_EQ(pd.orderCount(), 2);
    EXPECT_EQ(pd.order(1)->name(), "CODE_VDR");
    EXPECT_EQ(pd.order(2)->name(), "CODE_14");
    EXPECT_EQ(pd.order(2)->keyExpression(), "UPPER(CODE_14)");
}

TEST_F(DefaultHome, CatalogueOpensWithoutRebuildAndMakesTheStandardProfile)
{
    // Installs the data dictionary before the catalogue is opened below.
    tolvadb::installDataDictionary();
    // Records every box shown while it lives, so the opening can be checked to say nothing.
    platform::RecordingMessages messages;
    // The master catalogue's hash, taken before the profile's catalogue is opened, to prove at the
    // end that opening it left ZEMT.DBF unchanged.
    const auto zemtBefore = snapshot().value(home + "ZEMT.DBF");
    EXPECT_EQ(tolvadb::GetCurrentProfile(), "ZEMTSTD");
    tolvadb::dbFestsetz catalogue;
    ASSERT_TRUE(catalogue.Init(tolvadb::GetCurrentProfile()));
    // gtest evaluates the streamed message only on failure, so front() is reached only when there
    // is an entry.
    EXPECT_TRUE(messages.entries().isEmpty()) << messages.entries().front().text.toStdString();
    EXPECT_TRUE(platform::fileExists(home + "ZEMTSTD.DBF"));
    // ZEMTSTD.DBF is made, with no .BAK and no ZEMT_New.DBF beside it: the layout was not rebuilt,
    // and no intermediate file was left.
    EXPECT_FALSE(platform::fileExists(home + "ZEMTSTD.BAK")) << "the layout was rebuilt";
    EXPECT_FALSE(platform::fileExists(home + "ZEMT_New.DBF"));
    // The profile's copy holds the 127 rows of the master catalogue.
    EXPECT_EQ(catalogue.RecCount(), 127);
    EXPECT_TRUE(catalogue.Seek(platform::Value("09110")));
    EXPECT_EQ(catalogue.FieldGetTrim(platform::Symbol("TYPUS")).toString(), "Parkanlage");
    catalogue.Close();
    EXPECT_EQ(snapshot().value(home + "ZEMT.DBF"), zemtBefore);

    // Opening the catalogue also leaves exactly one profile, "Standard", number 1, on file
    // ZEMTSTD.
    tolvadb::dbObjProf profiles;
    ASSERT_TRUE(profiles.Init());
    EXPECT_EQ(profiles.RecCount(), 1);
    EXPECT_EQ(profiles.FieldGetTrim(platform::Symbol("NAME")).toString(), "Standard");
    EXPECT_EQ(profiles.FieldGet(platform::Symbol("NR")).toInteger(), 1);
    EXPECT_EQ(profiles.FieldGetTrim(platform::Symbol("DATEI")).toString(), "ZEMTSTD");
}

TEST_F(DefaultHome, SecondRunChangesNothingAndMissingFilesComeBack)
{
    const auto before = snapshot();
    QString error;
    ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
    // An identical snapshot means the second run rewrote no file, not even a table header.
    EXPECT_EQ(snapshot(), before);

    // A user's own settings survive; a lost table is restored.
    QFile ini(home + "Plandora.INI");
    // Overwrites the INI with a user's own text and deletes one table, then runs the installation
    // again.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[System]\r\nLogging=1\r\n");
    ini.close();
    ASSERT_TRUE(QFile::remove(home + "PD_CODE.DBF"));
    ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
    QFile again(home + "Plandora.INI");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Existing files are kept byte for byte, and only the missing table is made again.
    EXPECT_EQ(again.readAll(), QByteArray("[System]\r\nLogging=1\r\n"));
    EXPECT_TRUE(platform::fileExists(home + "PD_CODE.DBF"));
}

// The balance reports: shipped as they are and added to an existing home that
// lacks them, found there in any case of their names.
TEST_F(DefaultHome, BalanceReportsAreShippedAndAddedWhereMissing)
{
    for (const char *name : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt", "FlBilSch.rpt"}) {
        SCOPED_TRACE(name);
        // VANDREL_SOURCE_DIR is a string literal supplied at build time; each installed report
        // must equal its shipped copy.
        QFile shipped(QStringLiteral(VANDREL_SOURCE_DIR "/resources/default-home/") + QLatin1String(name));
        QFile installed(home + QLatin1String(name));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
        EXPECT_EQ(installed.readAll(), shipped.readAll());
    }
    // An older home: one report missing, one present under another case.
    ASSERT_TRUE(QFile::remove(home + "Linbil.rpt"));
    ASSERT_TRUE(QFile::remove(home + "FlBilSch.rpt"));
    // Turns one report into a user's own file under an upper-cased name, so the next run must find
    // it regardless of case and leave its content alone.
    ASSERT_TRUE(QFile::rename(home + "flbil.rpt", home + "FLBIL.RPT"));
    QFile own(home + "FLBIL.RPT");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write("title = Eigene\ncolumn = CODE_NR | Nr | 8\n");
    own.close();
    QString error;
    ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(home + "Linbil.rpt"));
    EXPECT_TRUE(QFile::exists(home + "FlBilSch.rpt"));
    // No second, lower-case flbil.rpt is added beside the user's FLBIL.RPT.
    EXPECT_FALSE(QFile::exists(home + "flbil.rpt"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("title = Eigene\ncolumn = CODE_NR | Nr | 8\n"));
}


// A first start killed during the installation: the files as the kill leaves
// them are copied where the process would end (the engine's append hook, and
// the installation's hook after each file it moves into the home; a kill
// loses only what the process holds in memory). A second start on each copy
// must leave the home as a clean installation leaves it, with nothing of the
// cut-short build behind.
class CutShortInstallation {
public:
    // A cut point is given either by table and append together or by moved; the unused member is
    // nullptr.
    struct Point {
        const char *what;
        const char *table;  // the append of that table's base name ...
        int append;         // ... with this number
        const char *moved;  // else: right after this file was moved into the home
    };

    // Resets the one shared State and installs both hooks. The hooks are plain functions with no
    // context, so the state is a static and only one instance may exist at a time.
    CutShortInstallation(const QString &root, std::vector<Point> points)
    {
        State &s = state();
        s = State{};
        s.root = root;
        s.points = std::move(points);
        platform::xbase::setAppendHook(&appended);
        setInstallHook(&moved);
    }
    // Clears both hooks, so the repair runs after the instance's scope no longer take copies.
    ~CutShortInstallation()
    {
        platform::xbase::setAppendHook(nullptr);
        setInstallHook(nullptr);
    }
    // Not copyable, since every instance would clear the same global hooks when destroyed.
    CutShortInstallation(const CutShortInstallation &) = delete;
    CutShortInstallation &operator=(const CutShortInstallation &) = delete;

    // The copy taken at point i (its folder holds ZOD and the siblings);
    // empty when the installation never came there.
    static QString copy(size_t i) { return state().copies.value(int(i)); }

private:
    // appends counts append-hook calls per upper-cased base name over the whole run; copies maps a
    // point's index to its folder.
    struct State {
        QString root;
        std::vector<Point> points;
        QHash<QString, int> appends;
        QHash<int, QString> copies;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    // Copies every file under root/inst into root/cut-i, keeping relative paths. Point 3, for
    // example, goes to "<root>/cut-3". It runs inside the hook, so the copy shows the disk as the
    // interrupted process would leave it.
    static void take(size_t i)
    {
        State &s = state();
        const QString target = s.root + QStringLiteral("/cut-%1").arg(i);
        const QString source = s.root + QStringLiteral("/inst");
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString to = target + file.mid(source.size());
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(file, to);
        }
        // The iterator copies files only, so the sibling folders, which may be empty, are made by
        // hand; installedFiles counts folders too.
        for (const QString &folder : siblingFolderNames())
            QDir().mkpath(target + QLatin1Char('/') + folder);
        s.copies.insert(int(i), target);
    }
    static void appended(const Table &table)
    {
        State &s = state();
        const QString base = QFileInfo(table.FileSpec()).completeBaseName().toUpper();
        // Counted before the comparison, so append 1 means the first call for that base name. With
        // AUTOINC, the third call matches "the third counter". Several points on one call each
        // take their own copy.
        const int n = ++s.appends[base];
        for (size_t i = 0; i < s.points.size(); ++i)
            if (s.points[i].table && base == QString(s.points[i].table).toUpper() && n == s.points[i].append)
                take(i);
    }
    // Compares only the file name, regardless of case, so the point fires wherever that file was
    // moved from.
    static void moved(const QString &path)
    {
        State &s = state();
        for (size_t i = 0; i < s.points.size(); ++i)
            if (s.points[i].moved && QFileInfo(path).fileName().toUpper() == QString(s.points[i].moved).toUpper())
                take(i);
    }
};

// Every file below folder by its path there, with its bytes; a table's date
// of last update (header bytes 1 to 3) is left out, as two installations may
// lie on two days.
QMap<QString, QByteArray> installedFiles(const QString &folder)
{
    // Folders are included as "<folder>" entries, so a missing or extra empty folder also counts
    // as a difference.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes;
        if (QFileInfo(path).isFile()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            bytes = f.readAll();
            // The size check keeps the replacement inside short files.
            if (path.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive) && bytes.size() > 4)
                bytes.replace(1, 3, QByteArray(3, '\0'));
        } else {
            bytes = "<folder>";
        }
        // Keys are relative to folder, so trees under different roots can be compared.
        files.insert(path.mid(folder.size()), bytes);
    }
    return files;
}

// The files missing from a home, added to it or with other bytes, against
// the expected ones; empty when the two are equal.
std::string homeDifferences(const QMap<QString, QByteArray> &expected, const QMap<QString, QByteArray> &home)
{
    // Lists "missing", then "differs", then "added" entries, joined by ", ". A home lacking
    // /ZOD/X.DBF gives "missing /ZOD/X.DBF".
    QStringList differences;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!home.contains(it.key()))
            differences << "missing " + it.key();
        else if (home.value(it.key()) != it.value())
            differences << "differs " + it.key();
    }
    for (const QString &path : home.keys())
        if (!expected.contains(path))
            differences << "added " + path;
    return differences.join(", ").toStdString();
}

TEST(CutShortInstallation, ASecondStartCompletesAFirstStartKilledAnywhere)
{
    using Point = CutShortInstallation::Point;
    // Each point names where the first run is cut: at the n-th append to a table, or right after a
    // named file was moved into the home.
    const std::vector<Point> points = {
        {"the dictionary's first row", "DATABASE", 1, nullptr},
        {"half the dictionary's fields", "STRUCTURE", 40, nullptr},
        {"the dictionary's fields' bag moved in, their table not yet", nullptr, 0, "STRUCTURE.CDX"},
        {"the catalogue's first row", "ZEMT", 1, nullptr},
        {"the catalogue's last row", "ZEMT", 127, nullptr},
        {"the catalogue's index moved in, the catalogue not yet", nullptr, 0, "ZEMT.NTX"},
        {"the code map's bag moved in, its table not yet", nullptr, 0, "PD_CODE.CDX"},
        {"the line types' first row", "LINTYP", 1, nullptr},
        {"the second layer group", "LayGp", 2, nullptr},
        {"the fifth layer of the groups", "LayGPI", 5, nullptr},
        {"the layers moved in, their groups not yet", nullptr, 0, "LayGPI.DBF"},
        {"the balance schema's row", "FlBil", 1, nullptr},
        {"the fifth row of the schema's definition", "FlBilDef", 5, nullptr},
        {"the definition moved in, its schema not yet", nullptr, 0, "FlBilDef.DBF"},
        {"the first counter", "AUTOINC", 1, nullptr},
        {"the third counter", "AUTOINC", 3, nullptr},
        {"the counters moved in, the registers not yet", nullptr, 0, "AUTOINC.DBF"},
        {"the project register's memo moved in, its table not yet", nullptr, 0, "PROJEKTE.DBT"},
        {"the project register moved in, the drawing register not yet", nullptr, 0, "PROJEKTE.DBF"},
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    {
        // Scoped, so the hooks are gone before the repair runs below; otherwise those runs would
        // fire moved() again and copy over the very folders they repair.
        CutShortInstallation cut(tmp.path(), points);
        QString error;
        ASSERT_TRUE(createDefaultHome(tmp.path() + "/inst/ZOD/", &error)) << error.toStdString();
    }
    // The full run that produced the copies is also the reference every repaired copy must match.
    const QMap<QString, QByteArray> clean = installedFiles(tmp.path() + "/inst");
    // Makes sure the reference holds the memo file that the project-register points rely on.
    ASSERT_TRUE(clean.contains("/ZOD/PROJEKTE.DBT")) << "the register has a memo file";
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(points[i].what);
        const QString copy = CutShortInstallation::copy(i);
        ASSERT_FALSE(copy.isEmpty()) << "the installation never came there";
        QString error;
        ASSERT_TRUE(createDefaultHome(copy + "/ZOD/", &error)) << error.toStdString();
        const QMap<QString, QByteArray> repaired = installedFiles(copy);
        // Comparing the key lists first reports added or missing files on their own, apart from
        // changed bytes.
        EXPECT_EQ(repaired.keys(), clean.keys());
        for (auto it = clean.begin(); it != clean.end(); ++it)
            EXPECT_TRUE(repaired.value(it.key()) == it.value()) << it.key().toStdString() << " differs";
    }
}

// A counter table built again beside tables in use continues their numbers.
TEST_F(DefaultHome, ACounterTableBuiltAgainContinuesTheNumbersInUse)
{
    {
        Table projects;
        ASSERT_TRUE(projects.Open(home + "PROJEKTE.DBF", false, false));
        // The table is closed at the end of the scope, before AUTOINC is rebuilt.
        for (int n : {1001, 1004}) {
            ASSERT_TRUE(projects.Append());
            ASSERT_TRUE(projects.FieldPut("P_NR", n));
            ASSERT_TRUE(projects.SaveRecord());
        }
    }
    ASSERT_TRUE(QFile::remove(home + "AUTOINC.DBF"));
    QString error;
    ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
    Table counter, groups;
    ASSERT_TRUE(groups.Open(home + "LayGp.DBF", false, true, "DBFCDX"));
    ASSERT_TRUE(counter.Open(home + "AUTOINC.DBF", false, true));
    QStringList rows;
    for (counter.GoTop(); !counter.EoF(); counter.Skip())
        rows << counter.FieldGetTrim("SEARCHKEY").toString() + "=" +
                    QString::number(counter.FieldGet("COUNTER").toInteger());
    // P_NR continues from the largest number in use (1004), not from the two rows. BIL_NR starts
    // at 1, and LG equals the number of layer groups.
    EXPECT_EQ(rows, QStringList({"P_NR=1004", "BIL_NR=1", "LG=" + QString::number(groups.RecCount())}));
    EXPECT_GT(groups.RecCount(), 1);
}

// Workstations sharing a home start at the same time. A start that finds the
// home whole leaves the staging folder of a start still building there, while
// a folder nobody builds in goes; two starts on a new home build each file
// once, the second taking what the first built.
struct SharedStart {
    // Static, because the install hook is a plain function that can only reach shared state.
    static SharedStart &state()
    {
        static SharedStart s;
        return s;
    }
    QString home;
    QStringList stagingDuringBuild, stagingAfterSecondStart;
    bool secondStartOk = false;
    std::mutex mutex;
    QHash<QString, int> moves;

    static QStringList staging(const QString &home)
    {
        // Staging folders are hidden directories named "~install-*" in the home.
        return QDir(home).entryList({"~install-*"}, QDir::Dirs | QDir::Hidden);
    }
    // A second start right after the first start moved in its last table.
    static void startAgainAtTheEnd(const QString &path)
    {
        SharedStart &s = state();
        if (QFileInfo(path).fileName() != "ZEICHN.DBF")
            return;
        s.stagingDuringBuild = staging(s.home);
        QString error;
        s.secondStartOk = createDefaultHome(s.home, &error);
        s.stagingAfterSecondStart = staging(s.home);
    }
    // Guarded, because in the two-thread test both starts call this hook at the same time.
    static void count(const QString &path)
    {
        SharedStart &s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        ++s.moves[QFileInfo(path).fileName()];
    }
};

TEST(SharedHome, AStartRemovesOnlyStagingFoldersNobodyBuildsIn)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    SharedStart &s = SharedStart::state();
    s.home = tmp.path() + "/ZOD/";
    // A leftover staging folder with a file in it, as a killed start leaves behind, made before
    // the first start runs.
    ASSERT_TRUE(QDir().mkpath(s.home + "~install-cut1/sub"));
    QFile leftover(s.home + "~install-cut1/sub/ZEMT.DBF");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    setInstallHook(&SharedStart::startAgainAtTheEnd);
    QString error;
    const bool ok = createDefaultHome(s.home, &error);
    setInstallHook(nullptr);
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_TRUE(s.secondStartOk);
    // At the hook, only the first start's own staging folder may remain, so the leftover must
    // already be gone.
    ASSERT_EQ(s.stagingDuringBuild.size(), 1) << "the leftover went, the building start's folder is there";
    EXPECT_NE(s.stagingDuringBuild.front(), "~install-cut1");
    // The second start, which finds the home whole, must leave the first start's folder alone.
    EXPECT_EQ(s.stagingAfterSecondStart, s.stagingDuringBuild);
    EXPECT_EQ(SharedStart::staging(s.home), QStringList());
    // Once the first start is done, neither staging folders nor lock files remain.
    EXPECT_EQ(QDir(s.home).entryList({".*lock*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST(SharedHome, TwoStartsOnANewHomeBuildEveryTableOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    SharedStart &s = SharedStart::state();
    // Cleared, since the state is static and shared across tests.
    s.moves.clear();
    const QString home = tmp.path() + "/ZOD/";
    setInstallHook(&SharedStart::count);
    bool ok[2] = {false, false};
    QString error[2];
    // The second start runs on its own thread while the first runs on this one.
    std::thread other([&] { ok[1] = createDefaultHome(home, &error[1]); });
    ok[0] = createDefaultHome(home, &error[0]);
    other.join();
    setInstallHook(nullptr);
    EXPECT_TRUE(ok[0]) << error[0].toStdString();
    EXPECT_TRUE(ok[1]) << error[1].toStdString();
    // Ensures the hook saw the last table, so the loop below is not checking an empty map.
    ASSERT_TRUE(s.moves.contains("ZEICHN.DBF"));
    // Across both starts, each file was moved into the home exactly once.
    for (auto it = s.moves.begin(); it != s.moves.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    Table zemt;
    EXPECT_TRUE(zemt.Open(home + "ZEMT.DBF", false, true));
}

// Two workstations start on one new home at once. Each start installs what
// is missing and then checks the catalogue against the dictionary, as the
// catalogue's server does when the start opens it. Boxes are recorded from
// both.
class BothStartsMessages final : public platform::MessageService {
public:
    // Becomes the global message service for its lifetime and is unset when destroyed.
    BothStartsMessages() { platform::setMessageService(this); }
    ~BothStartsMessages() override { platform::setMessageService(nullptr); }
    // Records "caption|text" and answers Ok at once, so no start blocks on a box; the lock is
    // needed because both threads may show one.
    platform::MessageAnswer show(platform::MessageKind, const QString &caption, const QString &text, QObject *,
                                 platform::MessageAnswer) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        boxes_ << caption + QLatin1Char('|') + text;
        return platform::MessageAnswer::Ok;
    }
    QStringList boxes() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return boxes_;
    }

private:
    mutable std::mutex mutex_;
    QStringList boxes_;
};

// waiting is handed to createDefaultHome, which calls it when this start waits for another
// installation. Only a failed installation returns false, and the check's outcome shows only as
// boxes.
bool startOn(const QString &home, QString *error, const std::function<void()> &waiting = {})
{
    if (!createDefaultHome(home, error, waiting))
        return false;
    MyServer catalogue;
    bool newFields = false;
    catalogue.CHKSTRUCFROMDIC(QStringLiteral("ZEMT"), {}, QStringLiteral("ZEMT"), &newFields);
    return true;
}

// The second start, on a thread of its own: it tells when it waits for the
// first start's installation and when it is done.
class SecondStart {
public:
    // Joins first, since destroying a joinable std::thread terminates the program.
    ~SecondStart() { join(); }
    void begin(const QString &home)
    {
        // Set before the thread starts, so the hook calls made by this start's own moves find
        // began true and return at once.
        began = true;
        thread_ = std::thread([this, home] {
            QString why;
            const bool result = startOn(home, &why, [this] { note(waited_); });
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ok = result;
                error = why;
            }
            note(done_);
        });
    }
    // Lets the second start run until it waits for the first or is done;
    // false when neither came.
    bool waitsOrIsDone()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate also catches a notice sent before the wait began. After 30 seconds it
        // returns the predicate's value, which is false if neither came.
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return waited_ || done_; });
    }
    bool waited()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return waited_;
    }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    std::atomic<bool> began{false};
    bool ok = false;
    QString error;

private:
    // Sets the flag under the lock and notifies after releasing it.
    void note(bool &flag)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            flag = true;
        }
        changed_.notify_all();
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_ and signalled through changed_.
    bool waited_ = false, done_ = false;
};

// Where the first start lets the second begin: after it moved that file into
// the home, and the first goes on once the second waits for it or is done.
struct Interleaving {
    // Static, because the install hook is a plain function with no context.
    static Interleaving &state()
    {
        static Interleaving s;
        return s;
    }
    QString home;
    QString point;
    SecondStart *second = nullptr;
    bool secondWaitsOrIsDone = false;

    static void moved(const QString &path)
    {
        Interleaving &s = state();
        // Starts the second start only once, and only at the named file; the second's own moves
        // pass through here and return, because began is already true.
        if (s.second->began || QFileInfo(path).fileName() != s.point)
            return;
        s.second->begin(s.home);
        // Holds the first start inside its hook until the second waits or ends, so the first
        // resumes with the second at a known point.
        s.secondWaitsOrIsDone = s.second->waitsOrIsDone();
    }
};

// Whichever way the two starts interleave, neither shows a box, the second
// says it waits while the first builds, and the home is what one clean
// installation makes: the starts' checks build nothing in it.
TEST(SharedHome, TwoStartsOnANewHomeInterleavedShowNoBoxAndLeaveACleanInstallation)
{
    struct Row {
        const char *what;
        const char *point;  // the first start's file after which the second begins; empty: after its installation
        bool secondWaits;
    };
    // For the first three points the second start must report waiting; for the last two it must
    // not.
    const Row rows[] = {
        {"when the first moved in the dictionary's first bag", "DATABASE.CDX", true},
        {"when the first moved in the dictionary", "INDEX.DBF", true},
        {"when the first moved in the catalogue", "ZEMT.DBF", true},
        {"when the first moved in its last table, still holding the install lock", "ZEICHN.DBF", false},
        {"when the first's installation is done and it checks the dictionary", "", false},
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QString error;
    // A reference installation in its own root, made without any second start.
    ASSERT_TRUE(createDefaultHome(tmp.path() + "/clean/ZOD/", &error)) << error.toStdString();
    const QMap<QString, QByteArray> clean = installedFiles(tmp.path() + "/clean");
    tolvadb::installDataDictionary();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.what);
        // Each row gets its own root, so the rows share no files.
        const QString root = tmp.path() + QStringLiteral("/try-%1").arg(i);
        const QString home = root + "/ZOD/";
        platform::xbase::setProgramDirectory(home);
        // Made fresh per row, so each row's boxes are checked on their own; it unregisters at the
        // end of the iteration.
        BothStartsMessages messages;
        SecondStart second;
        Interleaving &s = Interleaving::state();
        s.home = home;
        s.point = QLatin1String(row.point);
        s.second = &second;
        s.secondWaitsOrIsDone = false;
        setInstallHook(&Interleaving::moved);
        QString firstError;
        bool firstOk = createDefaultHome(home, &firstError);
        setInstallHook(nullptr);
        // No file has an empty name, so the hook never started the second; it starts here, after
        // the first's installation, and nothing waited on it.
        if (s.point.isEmpty()) {
            second.begin(home);
            s.secondWaitsOrIsDone = true;
        }
        // The first start's dictionary check runs only when its installation succeeded,
        // concurrently with any second start still running.
        if (firstOk) {
            MyServer catalogue;
            bool newFields = false;
            catalogue.CHKSTRUCFROMDIC(QStringLiteral("ZEMT"), {}, QStringLiteral("ZEMT"), &newFields);
        }
        // Joined before the second's results are read.
        second.join();
        if (!second.began) {
            ADD_FAILURE() << "the first start never came there";
            // Skips the checks for a row whose point was never reached; the second start has no
            // thread to join.
            continue;
        }
        EXPECT_TRUE(s.secondWaitsOrIsDone) << "the second start neither said it waits nor ended";
        EXPECT_EQ(second.waited(), row.secondWaits);
        EXPECT_TRUE(firstOk) << firstError.toStdString();
        EXPECT_TRUE(second.ok) << second.error.toStdString();
        EXPECT_EQ(messages.boxes().join(u'\n').toStdString(), "");
        // The whole root must equal the clean one, so neither start's check built anything beside
        // the installation.
        EXPECT_EQ(homeDifferences(clean, installedFiles(root)), "");
    }
    // Clears the server extension and the program directory set by the rows, so later tests do not
    // inherit them.
    MyServer::setExtension(nullptr);
    platform::xbase::setProgramDirectory({});
}

}  // namespace
