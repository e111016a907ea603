// The project register and the drawing register.
#include "vandrel/projects/drawingregister.h"
#include "vandrel/projects/projectregister.h"

#include "tolvadb/dbzeichn.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/xbase/indexorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vandrel;
using outside::vexaserv::MyServer;
using platform::xbase::Table;

namespace {

// Each test gets its own empty temporary directory as the program directory, so bare table names
// such as "PROJEKTE" given to MyServer::Init and the register checks resolve inside it, and
// deleted records are hidden by default. TearDown resets the program directory to empty so the
// next test does not keep pointing at a removed folder.
class Registers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::xbase::setProgramDirectory(dir.path());
        platform::xbase::setDeletedHiddenDefault(true);
    }
    void TearDown() override { platform::xbase::setProgramDirectory({}); }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    bool exists(const QString &name) const { return platform::fileExists(path(name)); }
    QByteArray bytes(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The key text of the single order in an NTX file.
    QString ntxKey(const QString &name) const
    {
        // Opens the table by full path and attaches only the named index file, so OrderKey reports
        // that file's key expression. If either step fails it returns an empty string, so the
        // caller's EXPECT_EQ fails with a readable difference.
        MyServer s;
        if (!s.Init(path("PROJEKTE.DBF")) || !s.SetIndex(path(name)))
            return {};
        return s.OrderKey();
    }
    // Both index files are attached before Append so that both hold the new record's keys.
    // ASSERT_TRUE here only leaves this helper; the calling test goes on, already marked as
    // failed.
    void addProject(const QString &name, long number)
    {
        MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE"));
        ASSERT_TRUE(s.SetIndex("PROJEKTE"));
        ASSERT_TRUE(s.SetIndex("PROJ_NR"));
        ASSERT_TRUE(s.Append());
        s.FieldPut(Symbol("NAME"), name);
        s.FieldPut(Symbol("P_NR"), number);
        ASSERT_TRUE(s.Commit());
    }
    QTemporaryDir dir;
};

// Expected layout of PROJEKTE.DBF in file order as name, type, length and decimals, with the DBF
// type letters N numeric, C character, M memo and D date. The memo field INFO is why the register
// also has a PROJEKTE.DBT.
const FieldList kProjectFields = {
    {"P_NR", 'N', 8, 0},      {"NAME", 'C', 256, 0},     {"INFO", 'M', 10, 0},       {"VERZEICHN", 'C', 256, 0},
    {"T_PFAD", 'C', 256, 0},  {"K_PFAD", 'C', 256, 0},   {"Z_PFAD", 'C', 256, 0},    {"S_PFAD", 'C', 256, 0},
    {"R_PFAD", 'C', 256, 0},  {"M_PFAD", 'C', 256, 0},   {"T_EXT", 'C', 3, 0},       {"K_EXT", 'C', 3, 0},
    {"Z_EXT", 'C', 3, 0},     {"S_EXT", 'C', 3, 0},      {"R_EXT", 'C', 3, 0},       {"M_EXT", 'C', 3, 0},
    {"FIRSTTIME", 'C', 8, 0}, {"FIRSTWRITE", 'D', 8, 0}, {"LASTTIME", 'C', 8, 0},    {"LASTWRITE", 'D', 8, 0},
    {"ERZEUGER", 'C', 20, 0}, {"BEARBEITER", 'C', 20, 0}, {"INFO_1", 'C', 30, 0},    {"INFO_2", 'C', 30, 0},
    {"INFO_3", 'C', 30, 0},   {"USER", 'C', 20, 0},      {"AKT_ZEICH", 'C', 8, 0},   {"LW", 'C', 2, 0},
    {"ART", 'C', 10, 0}};

}  // namespace

// --- project register ----------------------------------------------------------

TEST_F(Registers, ProjectRegisterIsCreatedWithItsLayoutAndBothIndexFiles)
{
    // On an empty directory the check creates the whole register: table, memo file and both index
    // files, with no records.
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_TRUE(exists("PROJEKTE.DBF"));
    EXPECT_TRUE(exists("PROJEKTE.DBT"));
    Table t;
    ASSERT_TRUE(t.Open(path("PROJEKTE.DBF")));
    EXPECT_EQ(t.DbStruct(), kProjectFields);
    EXPECT_EQ(t.RecCount(), 0);
    t.Close();
    // Names are keyed case-insensitively through UPPER, and numbers through STR(P_NR,8,0), an
    // 8-character right-aligned text.
    EXPECT_EQ(ntxKey("PROJEKTE.NTX"), QStringLiteral("UPPER(NAME)"));
    EXPECT_EQ(ntxKey("PROJ_NR.NTX"), QStringLiteral("STR(P_NR,8,0)"));
}

TEST_F(Registers, ProjectRegisterCheckRebuildsIndexFilesOnlyWhenOneIsMissing)
{
    ASSERT_TRUE(CHKPROJEKTDB());
    addProject("Bplan Nord", 1001);
    addProject("Altstadt", 1000);
    const QByteArray table = bytes("PROJEKTE.DBF"), names = bytes("PROJEKTE.NTX"), numbers = bytes("PROJ_NR.NTX");

    ASSERT_TRUE(CHKPROJEKTDB());  // all present: nothing is written
    EXPECT_EQ(bytes("PROJEKTE.DBF"), table);
    EXPECT_EQ(bytes("PROJEKTE.NTX"), names);
    EXPECT_EQ(bytes("PROJ_NR.NTX"), numbers);

    // Deleting the number index makes the check rebuild; the earlier check, with all files present
    // and readable, left every byte alone.
    ASSERT_TRUE(platform::eraseFile(path("PROJ_NR.NTX")).ok());
    {
        // The name order file left behind holds a stale key: it is rebuilt too.
        MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE"));
        // CreateIndex on the existing name file's path replaces it with an index keyed on P_NR.
        ASSERT_TRUE(s.CreateIndex(path("PROJEKTE.NTX"), "P_NR"));
    }
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_EQ(bytes("PROJEKTE.DBF"), table);
    EXPECT_EQ(ntxKey("PROJEKTE.NTX"), QStringLiteral("UPPER(NAME)"));
    EXPECT_EQ(ntxKey("PROJ_NR.NTX"), QStringLiteral("STR(P_NR,8,0)"));
}

TEST_F(Registers, ProjectRegisterCheckFailsWhereTheTableCannotBeCreated)
{
    // A program directory that does not exist makes creating PROJEKTE.DBF fail, and the check
    // reports this as false rather than asserting.
    platform::xbase::setProgramDirectory(path("missing-folder"));
    EXPECT_FALSE(CHKPROJEKTDB());
}

// A register that cannot be used says why, in the engine's words.
TEST_F(Registers, ProjectRegisterCheckTellsWhyTheRegisterCannotBeUsed)
{
    ASSERT_TRUE(CHKPROJEKTDB());
    addProject("Altstadt", 1000);
    QString reason = QStringLiteral("unchanged");
    ASSERT_TRUE(CHKPROJEKTDB(&reason));
    EXPECT_EQ(reason, QStringLiteral("unchanged"));
    {
        QFile dbf(path("PROJEKTE.DBF"));
        ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
        // Offset 4 of the DBF header holds the record count as a 32-bit little-endian number; only
        // one record is stored, so 6 points past the end of the file.
        ASSERT_TRUE(dbf.seek(4));
        const char count[4] = {6, 0, 0, 0};  // more records than the file holds
        ASSERT_EQ(dbf.write(count, 4), 4);
    }
    EXPECT_FALSE(CHKPROJEKTDB(&reason));
    // The reason carries the table engine's German message as it is; streaming it into the failure
    // makes a mismatch readable.
    EXPECT_TRUE(reason.contains(QStringLiteral("Satzanzahl 6 im Kopf reicht über das Dateiende.")))
        << reason.toStdString();

    platform::xbase::setProgramDirectory(path("missing-folder"));
    reason.clear();
    EXPECT_FALSE(CHKPROJEKTDB(&reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST_F(Registers, LongProjectNameRoundTripsThroughPM_DB)
{
    ASSERT_TRUE(CHKPROJEKTDB());
    // The name mixes characters outside ASCII that CP1252 holds, is padded with 'x' to 255
    // characters and ends in "Z", so it fills all 256 characters of NAME and its last character is
    // not padding: any cut or trailing trim would show.
    const QString name = QStringLiteral("Bebauungsplan Nr. 7 \"Am Mühlbach\" – Änderung ").leftJustified(255, u'x') +
                         QStringLiteral("Z");
    ASSERT_EQ(name.size(), 256);
    {
        PM_DB db;
        ASSERT_TRUE(db.Init()) << db.lastError().toStdString();
        ASSERT_TRUE(db.Append());
        EXPECT_TRUE(db.Assign(Symbol("NAME"), name));
        EXPECT_TRUE(db.Assign(Symbol("P_NR"), 1000));
        EXPECT_TRUE(db.Assign(Symbol("Z_PFAD"), QStringLiteral("/plaene/nord/").leftJustified(256, u'p')));
        ASSERT_TRUE(db.Commit()) << db.lastError().toStdString();
    }
    PM_DB db;
    ASSERT_TRUE(db.Init());
    EXPECT_EQ(db.IndexOrd(), 1);
    EXPECT_EQ(db.OrderKey(), QStringLiteral("UPPER(NAME)"));
    EXPECT_EQ(db.OrderCount(), 2);
    // The seek key is upper-cased with the CP1252 rules, matching what UPPER(NAME) stores in the
    // index.
    ASSERT_TRUE(db.Seek(Value(platform::upperCp1252(name.trimmed()))));
    EXPECT_EQ(db.Access(Symbol("NAME")), Value(name));
    EXPECT_EQ(db.Access(Symbol("Z_PFAD")).toString().size(), 256);
    ASSERT_TRUE(db.SetOrder(2));
    // Order 2 keys on STR(P_NR,8,0), so number 1000 is sought as four spaces followed by "1000".
    EXPECT_TRUE(db.Seek(Value("    1000")));
}

// Init's shared and read-only arguments are disregarded: every combination, nil included, opens
// shared and writable and sets LSHAREDMODE to true and LREADONLYMODE to false. In each case a
// second PM_DB opens while the first is held, and a memo change is committed.
TEST_F(Registers, PM_DBOpensSharedAndWritableWhateverItIsAsked)
{
    ASSERT_TRUE(CHKPROJEKTDB());
    addProject("Altstadt", 1000);
    struct Case {
        Value shared, readOnly;
    };
    for (const Case &c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{{}, {}}}) {
        SCOPED_TRACE(c.shared.debugString().toStdString() + " " + c.readOnly.debugString().toStdString());
        PM_DB db;
        ASSERT_TRUE(db.Init({}, c.shared, c.readOnly));
        EXPECT_TRUE(db.table().isShared());
        EXPECT_FALSE(db.table().isReadOnly());
        EXPECT_EQ(db.LSHAREDMODE, Value(true));
        EXPECT_FALSE(db.LREADONLYMODE);
        PM_DB other;  // a second project window
        ASSERT_TRUE(other.Init({}, c.shared, c.readOnly));
        ASSERT_TRUE(db.Assign(Symbol("INFO"), "Notiz"));
        EXPECT_TRUE(db.Commit()) << db.lastError().toStdString();
    }
}

TEST_F(Registers, PM_DBLayoutDescribesAndBindsEveryField)
{
    PM_DB_VO layout;
    EXPECT_EQ(layout.CNAME, QStringLiteral("Projekte.dbf"));
    EXPECT_EQ(layout.XDRIVER, Value("DBFNTX"));
    EXPECT_EQ(layout.NORDER, 1);
    EXPECT_TRUE(layout.LSHAREDMODE.isNil());
    EXPECT_EQ(layout.label(), (platform::data::HyperLabel{Symbol("PM_DB_VO"), "pm_db_VO", "pm_db_VO", "pm_db_VO"}));
    const auto rows = layout.FIELDDESC();
    ASSERT_EQ(rows.size(), 29u);
    QStringList names;
    for (const auto &row : rows) {
        names << row.name;
        EXPECT_EQ(row.symbol, Symbol(row.name));
        // Each field has its own spec class, named PM_DB_VO_ plus the field name, and a help
        // context with the lower-case prefix and no description.
        EXPECT_EQ(row.spec->className(), Symbol("PM_DB_VO_" + row.name));
        EXPECT_EQ(row.spec->label().name, row.symbol);
        EXPECT_EQ(row.spec->label().helpContext, "pm_db_VO_" + row.name);
        EXPECT_TRUE(row.spec->label().description.isEmpty());
        // Matched by name, not position, because FIELDDESC lists the fields in another order than
        // the file: it ends with ART, M_PFAD and M_EXT, while the file has M_PFAD and M_EXT in
        // slots 9 and 15 and ART last.
        const auto it = std::find_if(kProjectFields.begin(), kProjectFields.end(),
                                     [&](const auto &f) { return f.name == row.name; });
        ASSERT_NE(it, kProjectFields.end());
        EXPECT_EQ(row.spec->fieldDef(), *it);
    }
    EXPECT_EQ(names.mid(26), (QStringList{"ART", "M_PFAD", "M_EXT"}));
    // Captions come from the field name with underscores as spaces and each word capitalised, as
    // P_NR to "P Nr", AKT_ZEICH to "Akt Zeich" and INFO_1 to "Info 1" show.
    EXPECT_EQ(PM_DB_VO_P_NR().label().caption, QStringLiteral("P Nr"));
    EXPECT_EQ(PM_DB_VO_AKT_ZEICH().label().caption, QStringLiteral("Akt Zeich"));
    EXPECT_EQ(PM_DB_VO_INFO_1().label().caption, QStringLiteral("Info 1"));
    const auto index = layout.INDEXLIST();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].file, QStringLiteral("PROJEKTE.NTX"));
    EXPECT_EQ(index[0].orders[0].name, QStringLiteral("PROJEKTE"));
    EXPECT_EQ(index[0].orders[0].key, QStringLiteral("UPPER(NAME)"));
    EXPECT_EQ(index[1].file, QStringLiteral("PROJ_NR.NTX"));
    EXPECT_EQ(index[1].orders[0].key, QStringLiteral("STR(P_NR,8,0)"));

    // A table in the order of FIELDDESC binds every field by name.
    FieldList reordered;
    for (const auto &row : rows)
        reordered.push_back(row.spec->fieldDef());
    // The table is created in FIELDDESC order and the check then adds the index files; PM_DB has
    // to bind each field to its column wherever that column stands.
    ASSERT_TRUE(Table::Create(path("PROJEKTE.DBF"), reordered));
    ASSERT_TRUE(CHKPROJEKTDB());
    PM_DB db;
    ASSERT_TRUE(db.Init());
    ASSERT_EQ(db.DataFields().size(), 29u);
    // In kProjectFields slot 9 is M_PFAD; here the tenth bound field reports T_EXT, so the binding
    // follows the columns of the opened file, not a fixed list.
    EXPECT_EQ(db.FieldName(db.DataFields()[9].pos), QStringLiteral("T_EXT"));
    ASSERT_TRUE(db.Append());
    EXPECT_TRUE(db.Assign(Symbol("M_EXT"), "dwg"));
    EXPECT_EQ(db.Access(Symbol("M_EXT")), Value("dwg"));
    EXPECT_TRUE(db.Access(Symbol("NOTHING")).isNil());
}

// Both names index as "ALTSTADT". Seek lands on the first equal key, the record appended first
// with number 1000, and Skip moves to the second.
TEST_F(Registers, NamesDifferingInCaseShareTheNameKey)
{
    ASSERT_TRUE(CHKPROJEKTDB());
    addProject("Altstadt", 1000);
    addProject("ALTSTADT", 1001);
    PM_DB db;
    ASSERT_TRUE(db.Init());
    ASSERT_TRUE(db.Seek(Value("ALTSTADT")));
    EXPECT_EQ(db.Access(Symbol("P_NR")), Value(1000));
    db.Skip();
    EXPECT_EQ(db.Access(Symbol("P_NR")), Value(1001));
}

// --- drawing register --------------------------------------------------------

TEST_F(Registers, DrawingRegisterCheckCreatesTheRegisterLikeItsServer)
{
    EXPECT_TRUE(CHKZEICHNUNGSDB());
    EXPECT_TRUE(exists("ZEICHN.DBF"));
    EXPECT_TRUE(exists("ZEICHN.DBT"));
    EXPECT_TRUE(exists("ZEICHN.NTX"));
    tolvadb::dbZeichn z;
    ASSERT_TRUE(z.Init());
    EXPECT_EQ(z.DbStruct(), (FieldList{{"P_NR", 'N', 8, 0},
                                       {"Z_NAME", 'C', 100, 0},
                                       {"D_ERSTELL", 'D', 8, 0},
                                       {"T_ERSTELL", 'C', 8, 0},
                                       {"D_BEARB", 'D', 8, 0},
                                       {"T_BEARB", 'C', 8, 0},
                                       {"ZINFO", 'M', 10, 0}}));
    // The single order joins the 8-character project number, the upper-cased drawing name and the
    // edit date as DTOS text.
    EXPECT_EQ(z.OrderKey(), QStringLiteral("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)"));
}

TEST_F(Registers, DrawingRegisterCheckRebuildsOnlyAMissingIndex)
{
    ASSERT_TRUE(CHKZEICHNUNGSDB());
    {
        tolvadb::dbZeichn z;
        ASSERT_TRUE(z.Init());
        // Three rows whose names are equal once upper-cased, so their index order depends only on
        // the number and the date; the third row has an empty date.
        for (auto [project, name, date] : {std::tuple{1001, "plan1.dwg", QDate(2002, 3, 4)},
                                           std::tuple{1000, "PLAN1.DWG", QDate(2002, 3, 4)},
                                           std::tuple{1000, "Plan1.dwg", QDate()}}) {
            ASSERT_TRUE(z.Append());
            z.FieldPut(Symbol("P_NR"), project);
            z.FieldPut(Symbol("Z_NAME"), name);
            z.FieldPut(Symbol("D_BEARB"), date);
        }
    }
    const QByteArray table = bytes("ZEICHN.DBF"), index = bytes("ZEICHN.NTX");
    ASSERT_TRUE(CHKZEICHNUNGSDB());
    EXPECT_EQ(bytes("ZEICHN.NTX"), index);
    ASSERT_TRUE(platform::eraseFile(path("ZEICHN.NTX")).ok());
    ASSERT_TRUE(CHKZEICHNUNGSDB());
    EXPECT_EQ(bytes("ZEICHN.DBF"), table);
    MyServer s;
    ASSERT_TRUE(s.Init("ZEICHN"));
    ASSERT_TRUE(s.SetIndex("ZEICHN"));
    QStringList seen;
    for (s.GoTop(); !s.EoF(); s.Skip())
        seen << QString::number(s.RecNo());
    // Project 1000's undated row first, its dated row after; project 1001 last.
    EXPECT_EQ(seen, (QStringList{"3", "2", "1"}));
}

// DBZEICHNUNG_VO names a table, ACADDWG.DBF, that no check creates. Init fails and binds no fields
// until the test creates the table from the layout's own field list and adds an index. Its shared
// mode is false, so the opened table is exclusive.
TEST_F(Registers, DrawingTableLayoutOpensByTheGeneratedPattern)
{
    DBZEICHNUNG_VO layout;
    EXPECT_EQ(layout.CNAME, QStringLiteral("ACADDWG.DBF"));
    EXPECT_EQ(layout.LSHAREDMODE, Value(false));
    EXPECT_EQ(layout.NORDER, 0);
    const auto rows = layout.FIELDDESC();
    ASSERT_EQ(rows.size(), 7u);
    FieldList fields;
    for (const auto &row : rows) {
        // Every row uses the generic FIELDSPEC class, even though a per-field class such as
        // DBZEICHNUNG_VO_ZINFO exists, as the check below shows.
        EXPECT_EQ(row.spec->className(), Symbol("FIELDSPEC"));
        EXPECT_EQ(row.spec->label().helpContext, "DBZEICHNUNG_VO_" + row.name);
        fields.push_back(row.spec->fieldDef());
    }
    EXPECT_EQ(rows[2].spec->label().caption, QStringLiteral("D Erstell"));
    EXPECT_EQ(DBZEICHNUNG_VO_ZINFO().className(), Symbol("DBZEICHNUNG_VO_ZINFO"));
    EXPECT_EQ(DBZEICHNUNG_VO_ZINFO().ValType(), 'M');

    EXPECT_FALSE(layout.Init());  // nothing creates ACADDWG.DBF
    EXPECT_TRUE(layout.DataFields().empty());
    ASSERT_TRUE(Table::Create(path("ACADDWG.DBF"), fields));
    {
        MyServer s;
        ASSERT_TRUE(s.Init("ACADDWG"));
        ASSERT_TRUE(s.CreateIndex("ACADDWG", "UPPER(PROJEKT)+UPPER(NAME)"));
    }
    DBZEICHNUNG_VO db;
    ASSERT_TRUE(db.Init());
    EXPECT_FALSE(db.table().isShared());
    EXPECT_EQ(db.DataFields().size(), 7u);
    EXPECT_EQ(db.OrderCount(), 1);
}

// A register that is there but unusable fails the check (the start then says
// so and ends) instead of letting the program run with an empty register.
TEST_F(Registers, ProjectRegisterCheckFailsForAnUnusableTable)
{
    ASSERT_TRUE(CHKPROJEKTDB());
    addProject("Bplan Nord", 1001);
    addProject("Altstadt", 1000);
    addProject("Hafen", 1002);
    const QByteArray table = bytes("PROJEKTE.DBF");
    // Byte 4, the low byte of the header's record count, is set to 1 while three records are
    // stored.
    QByteArray countTooLow = table;
    countTooLow[4] = 0x01;  // one of three rows counted
    struct Damage {
        const char *what;
        QByteArray bytes;
    };
    QByteArray wrongHeader = table;
    // Bytes 8 and 9 hold the header length, little-endian; 7 is shorter even than the 32-byte
    // fixed header.
    wrongHeader[8] = 0x07;  // header length shorter than its field list
    wrongHeader[9] = 0x00;
    // A copy cut at 40 bytes ends inside the field descriptors, and an empty file has no header at
    // all.
    const std::vector<Damage> damages = {
        {"cut in its header", table.left(40)},
        {"empty", QByteArray()},
        {"wrong header", wrongHeader},
        {"header count too low", countTooLow},
    };
    // Each damaged copy replaces the table in turn by truncating and writing, and the check must
    // refuse every one.
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        QFile f(path("PROJEKTE.DBF"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.bytes);
        f.close();
        EXPECT_FALSE(CHKPROJEKTDB());
    }
    QFile f(path("PROJEKTE.DBF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(table);
    f.close();
    ASSERT_TRUE(CHKPROJEKTDB());
    if (::geteuid() != 0) {  // root writes to read-only files
        ASSERT_EQ(::chmod(QFile::encodeName(path("PROJEKTE.DBF")).constData(), 0444), 0);
        // A table the current user cannot write fails the check as well.
        EXPECT_FALSE(CHKPROJEKTDB());
    }
    // An index file that cannot be read is built anew.
    ASSERT_EQ(::chmod(QFile::encodeName(path("PROJEKTE.DBF")).constData(), 0644), 0);
    QFile ntx(path("PROJ_NR.NTX"));
    ASSERT_TRUE(ntx.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ntx.write("kaputt");
    ntx.close();
    EXPECT_TRUE(CHKPROJEKTDB());
    EXPECT_EQ(ntxKey("PROJ_NR.NTX"), QStringLiteral("STR(P_NR,8,0)"));
}
