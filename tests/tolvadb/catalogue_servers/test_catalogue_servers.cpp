// The catalogue servers, the profile table and the current-profile lookup.
#include "tests/vandrel/support/dictionary_fixture.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/clock.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/xbase/child_process.h"
#include "tolvadb/datadictionary.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbfestsetz_vo.h"
#include "tolvadb/dbobjprof.h"
#include "tolvadb/dbobjverw.h"
#include "tolvadb/heldtable.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <optional>
#include <poll.h>
#include <unistd.h>

using namespace dictionary_fixture;
using namespace tolvadb;
using platform::Symbol;

namespace {
const FieldList kCatalogue = {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 10, 0}, {"USERMOD", 'L', 1, 0}};
const std::vector<DicField> kCatalogueEntry = {
    {"CODE_NR", 'C', 5, 0, ""}, {"TYPUS", 'C', 10, 0, ""}, {"USERMOD", 'L', 1, 0, ""}};

// Fixture for each test: a temporary program directory and a separate registry directory, the data
// dictionary installed, and a RecordingMessages that takes every message box so a test can count
// and read them.
class CatalogueServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both temporary directories must exist before anything points at them; a failed ASSERT in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(dir.isValid() && regDir.isValid());
        // The registry is redirected through the environment to its own temporary folder, so the
        // profile key a test writes does not reach the next test.
        qputenv("VANDREL_REGISTRY", regDir.path().toUtf8());
        platform::xbase::setProgramDirectory(dir.path());
        platform::xbase::setDeletedHiddenDefault(true);
        // The dictionary goes in after the program directory is set, and before any server or
        // helper in a test body runs.
        tolvadb::installDataDictionary();
    }
    void TearDown() override
    {
        // Undoes any MyServer extension, then AxitGlobal drops globals such as the OINI that the
        // profile test sets, so the next test starts without them.
        MyServer::setExtension(nullptr);
        vexaclas::AxitGlobal();
        platform::xbase::setProgramDirectory({});
        qunsetenv("VANDREL_REGISTRY");
    }
    // Looks only in the fixture's own program directory, not in a home a test switched to with
    // setProgramDirectory.
    bool exists(const QString &name) const { return platform::fileExists(platform::joinPath(dir.path(), name)); }
    // Appends one row to the profile table through dbObjProf. An ASSERT in this void helper only
    // leaves the helper, so the calling test carries on after a failed Init or Append.
    void addProfile(int nr, const QString &name, const QString &file)
    {
        dbObjProf p;
        ASSERT_TRUE(p.Init());
        ASSERT_TRUE(p.Append());
        p.FieldPut(Symbol("NR"), nr);
        p.FieldPut(Symbol("NAME"), name);
        p.FieldPut(Symbol("DATEI"), file);
        p.Close();
    }
    // One profile row as read back: NAME and DATEI trimmed, INFO as stored.
    struct Row {
        long nr;
        QString name, file, info;
    };
    // Reads every profile row in the order GoTop and Skip visit them, so rows[0] is the first
    // appended row in the tests below.
    std::vector<Row> profileRows()
    {
        std::vector<Row> rows;
        dbObjProf p;
        EXPECT_TRUE(p.Init());
        for (p.GoTop(); !p.EoF(); p.Skip(1))
            rows.push_back({long(p.FieldGet(Symbol("NR")).toInteger()), p.FieldGetTrim(Symbol("NAME")).toString(),
                            p.FieldGetTrim(Symbol("DATEI")).toString(), p.FieldGet(Symbol("INFO")).toString()});
        return rows;
    }
    // Returns trimmed CODE_NR values in the server's current order and leaves the server at EoF.
    // For example, rows appended as 02000 then 01100 come back as 01100, 02000 when the code order
    // is active.
    static QStringList codes(MyServer &s)
    {
        QStringList out;
        for (s.GoTop(); !s.EoF(); s.Skip(1))
            out << s.FieldGetTrim(Symbol("CODE_NR")).toString();
        return out;
    }

    // dir is the program directory for tests that do not switch it; regDir holds only the
    // registry.
    QTemporaryDir dir, regDir;
    // Tests clear it before the call whose boxes they count, because earlier setup steps may
    // already have added entries.
    platform::RecordingMessages messages;
};
}  // namespace

// Each case sets the registry value, an optional ini Profil entry, profile rows and the catalogue
// tables that exist. It then expects the DATEI that GetCurrentProfile returns and at most one
// warning box.
TEST_F(CatalogueServers, CurrentProfileComesFromRegistryIniOrFallback)
{
    struct Case {
        const char *what;
        QString registry, ini;
        bool withIni;
        std::vector<std::pair<QString, QString>> rows;
        QStringList files;
        QString expected;
        QString warning;  // the DATEI named by the warning, empty for none
    };
    // Traced: "registry" names Standard, whose ZEMTSTD table exists, so ZEMTSTD. In "ini, file
    // missing", Plan points at ZEMT0001, which has no table, so the result is ZEMTSTD with a
    // warning naming ZEMT0001. "whole name" takes the exact Plan row over the earlier "Plan alt".
    // "prefix only" and "case counts" match nothing and fall back to ZEMTSTD without a box.
    const std::vector<Case> cases = {
        {"registry", "Standard", "", false, {{"Standard", "ZEMTSTD"}}, {"ZEMTSTD"}, "ZEMTSTD", ""},
        {"ini", "", "Plan", true, {{"Plan", "ZEMT0001"}}, {"ZEMT0001"}, "ZEMT0001", ""},
        {"ini, file missing", "", "Plan", true, {{"Plan", "ZEMT0001"}}, {}, "ZEMTSTD", "ZEMT0001"},
        {"no ini global", "", "", false, {{"Plan", "ZEMT0001"}}, {"ZEMT0001"}, "ZEMTSTD", ""},
        {"whole name", "Plan", "", false, {{"Plan alt", "ZEMT0002"}, {"Plan", "ZEMT0001"}},
         {"ZEMT0001", "ZEMT0002"}, "ZEMT0001", ""},
        {"prefix only", "Plan", "", false, {{"Plan alt", "ZEMT0002"}}, {"ZEMT0002"}, "ZEMTSTD", ""},
        {"case counts", "plan", "", false, {{"Plan", "ZEMT0001"}}, {"ZEMT0001"}, "ZEMTSTD", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh home for each case, so the profile table and catalogues of an earlier case are
        // not seen.
        QTemporaryDir home;
        platform::xbase::setProgramDirectory(home.path());
        // Written even when empty, so the previous case's registry value does not survive into
        // this one.
        vexaclas::Class_HKCU().WriteString(kProfileRegistryKey, kProfileRegistryValue, c.registry);
        // Drops the previous case's globals, notably OINI, before this case may set one; the "no
        // ini global" case relies on this.
        vexaclas::AxitGlobal();
        if (c.withIni) {
            auto ini = std::make_shared<outside::vexastd::IniFileSpec>(home.path() + "/Plandora.INI");
            ini->WriteString("System", "Profil", c.ini);
            vexaclas::SetGlobal(Symbol("OINI"), ini);
        }
        // Profile numbers start at 1 again because each home begins without a profile table.
        int nr = 1;
        for (const auto &[name, file] : c.rows)
            addProfile(nr++, name, file);
        for (const QString &f : c.files)
            makeTable(f, kCatalogue, {});
        messages.clear();
        // The box, if any, comes from this call alone, since messages was cleared just above.
        EXPECT_EQ(GetCurrentProfile(), c.expected);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(messages.entries().isEmpty());
        } else {
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].caption, "Objektprofil");
            EXPECT_EQ(messages.entries()[0].text, "Die Objektdatenbank (" + c.warning +
                                                      ")\r\nist nicht vorhanden!\r\n"
                                                      "Ich verwende die Daten des Profils 'Standard'.");
        }
    }
}

// With no profile table at all, GetCurrentProfile creates OBJPROF with its memo file, leaves it
// without rows and returns the fallback.
TEST_F(CatalogueServers, WithoutProfileTableItIsCreatedEmpty)
{
    EXPECT_EQ(GetCurrentProfile(), "ZEMTSTD");
    EXPECT_TRUE(exists("OBJPROF.DBF"));
    EXPECT_TRUE(exists("OBJPROF.DBT"));
    EXPECT_TRUE(profileRows().empty());
}

TEST_F(CatalogueServers, FirstStartMakesTheStandardCatalogueFromTheTemplate)
{
    // Registers the ZEMT layout in the dictionary; the ZEMT table made next is the template that
    // the standard catalogue is copied from.
    addEntry(1, "ZEMT", {{"CODE_NR", 'C', 5, 0, ""}, {"TYPUS", 'C', 10, 0, ""}, {"USERMOD", 'L', 1, 0, ""}});
    makeTable("ZEMT", kCatalogue, {{"01100", "Wohnen", true}, {"02000", "Gewerbe", true}});
    // Its NR of 5 is why the Standard row drawn later gets 6.
    addProfile(5, "Standardplanung", "ZEMT0005");  // a longer name is another profile
    // Init without a name opens ZEMTSTD.DBF. That file is made from the template with USERMOD
    // false on every row, and a Standard profile row is appended for it.
    dbFestsetz s;
    ASSERT_TRUE(s.Init());
    EXPECT_EQ(s.FileSpec(), platform::joinPath(dir.path(), "ZEMTSTD.DBF"));
    EXPECT_EQ(codes(s), (QStringList{"01100", "02000"}));
    for (s.GoTop(); !s.EoF(); s.Skip(1))
        EXPECT_FALSE(s.FieldGet(Symbol("USERMOD")).toLogic());
    s.Close();
    const auto rows = profileRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Standardplanung");
    EXPECT_EQ(rows[0].file, "ZEMT0005");
    EXPECT_EQ(rows[1].nr, 6);  // drawn from AUTOINC.DBF (no counter global yet), past the profiles' numbers
    EXPECT_EQ(rows[1].name, "Standard");
    EXPECT_EQ(rows[1].file, "ZEMTSTD");
    EXPECT_EQ(rows[1].info, "Der vorgabemäßige Profilname");
    EXPECT_TRUE(exists("AUTOINC.DBF"));
    EXPECT_TRUE(messages.entries().isEmpty());

    // Made again: the row keeps its number.
    ASSERT_TRUE(platform::eraseFile(platform::joinPath(dir.path(), "ZEMTSTD.DBF")).ok());
    dbFestsetz again;
    ASSERT_TRUE(again.Init("ZEMTSTD"));
    again.Close();
    const auto after = profileRows();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].nr, 6);
}

// The files of a folder copied into another one where an append of the
// table of that base name stands: what a process killed there leaves.
class CutAtAppend {
public:
    // Keeps the table name upper-cased, so "ObjProf" matches OBJPROF.DBF, and installs take as the
    // append hook. All instances share one static state, and the destructor removes the hook.
    CutAtAppend(const QString &table, const QString &from, const QString &to)
    {
        state() = {table.toUpper(), from, to, false};
        platform::xbase::setAppendHook(&take);
    }
    ~CutAtAppend() { platform::xbase::setAppendHook(nullptr); }
    CutAtAppend(const CutAtAppend &) = delete;
    CutAtAppend &operator=(const CutAtAppend &) = delete;
    // True once the copy has run.
    bool taken() const { return state().taken; }

private:
    struct State {
        QString table, from, to;
        bool taken;
    };
    // A function-local static, because take is installed as a plain function and cannot reach an
    // instance.
    static State &state()
    {
        static State s;
        return s;
    }
    // Runs for each table appended to and acts once, at the first append to the named table. It
    // copies every file of the source folder, as they stand when the hook runs, into the target
    // folder.
    static void take(const Table &table)
    {
        State &s = state();
        // completeBaseName upper-cased, e.g. ".../AUTOINC.DBF" gives AUTOINC.
        if (s.taken || QFileInfo(table.FileSpec()).completeBaseName().toUpper() != s.table)
            return;
        // Only plain files are listed, and QFile::copy leaves an existing target file untouched.
        for (const QString &f : QDir(s.from).entryList(QDir::Files))
            QFile::copy(s.from + "/" + f, s.to + "/" + f);
        s.taken = true;
    }
};

// The standard catalogue's making cut short between the table and its
// profile row: the next check adds the row, once, and leaves nothing of the
// cut-short copy behind.
TEST_F(CatalogueServers, AStandardCatalogueCutShortGetsItsProfileRowOnce)
{
    struct Point {
        const char *what, *table;
    };
    // Two cut points: the append of the profile row and the append to the AUTOINC counter table.
    // Each point gets its own home and cut folder.
    for (const Point &p : {Point{"the profile row's append", "ObjProf"}, Point{"the counter's append", "AUTOINC"}}) {
        SCOPED_TRACE(p.what);
        QTemporaryDir home, cut;
        platform::xbase::setProgramDirectory(home.path());
        makeTable("ZEMT", kCatalogue, {{"01100", "Wohnen", true}, {"02000", "Gewerbe", true}});
        {
            CutAtAppend at(p.table, home.path(), cut.path());
            // The whole check runs in home; partway through it, the hook has copied home into cut.
            dbFestsetz().ChkStdDBF();
            // Fails if the named table was never appended to, since then cut would hold nothing.
            ASSERT_TRUE(at.taken());
        }
        // Switches to cut, where the check was stopped at the append. It runs twice, so the second
        // run shows that a finished state adds nothing more.
        platform::xbase::setProgramDirectory(cut.path());
        dbFestsetz().ChkStdDBF();
        dbFestsetz().ChkStdDBF();
        const auto rows = profileRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].name, "Standard");
        EXPECT_EQ(rows[0].file, "ZEMTSTD");
        // The single row is numbered 1, whether the counter append or the row append was the point
        // of the cut.
        EXPECT_EQ(rows[0].nr, 1);
        // Only the finished table remains: no ZEMTSTD~ file or other file of the cut-short build.
        EXPECT_EQ(platform::listFiles(cut.path(), "ZEMTSTD*"), QStringList{"ZEMTSTD.DBF"});
        MyServer made;
        ASSERT_TRUE(made.Init(platform::joinPath(cut.path(), "ZEMTSTD.DBF"), true, true));
        EXPECT_EQ(codes(made), (QStringList{"01100", "02000"}));
        for (made.GoTop(); !made.EoF(); made.Skip(1))
            EXPECT_FALSE(made.FieldGet(Symbol("USERMOD")).toLogic());
    }

    // Cut short between the memo file and the table being moved into place:
    // both are made again.
    QTemporaryDir home;
    platform::xbase::setProgramDirectory(home.path());
    // A DBFNTX template with an INFO memo. Next come a ZEMTSTD~ table of a different layout and a
    // ZEMTSTD.DBT holding "stale": what a build cut between its memo file and the move leaves.
    makeTable("ZEMT", {{"CODE_NR", 'C', 5, 0}, {"USERMOD", 'L', 1, 0}, {"INFO", 'M', 10, 0}},
              {{"01100", true, "Erläuterung"}}, "DBFNTX");
    makeTable("ZEMTSTD~", {{"CODE_NR", 'C', 5, 0}}, {{"99999"}}, "DBFNTX");
    QFile stale(home.path() + "/ZEMTSTD.DBT");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    dbFestsetz().ChkStdDBF();
    // The rebuilt table and a new memo file: the template's INFO text is read back below in place
    // of "stale".
    EXPECT_EQ(platform::listFiles(home.path(), "ZEMTSTD*"), (QStringList{"ZEMTSTD.DBF", "ZEMTSTD.DBT"}));
    MyServer made;
    ASSERT_TRUE(made.Init(platform::joinPath(home.path(), "ZEMTSTD.DBF"), true, true, "DBFNTX"));
    EXPECT_EQ(codes(made), QStringList{"01100"});
    made.GoTop();
    EXPECT_EQ(made.FieldGet(Symbol("INFO")).toString(), "Erläuterung");
    EXPECT_FALSE(made.FieldGet(Symbol("USERMOD")).toLogic());
    ASSERT_EQ(profileRows().size(), 1u);
}

// Each start builds the standard catalogue under a name of its own; what
// builds killed on any workstation left is gone after the next build.
TEST_F(CatalogueServers, LeftoversOfKilledStandardBuildsGoWithTheNextBuild)
{
    // Left files in upper and lower case, with and without a suffix and with an FPT memo
    // extension; all of them must be gone after one check.
    makeTable("ZEMT", kCatalogue, {{"01100", "Wohnen", true}});
    for (const char *name : {"ZEMTSTD~.DBF", "ZEMTSTD~1F2E3D4C.DBF", "ZEMTSTD~1F2E3D4C.FPT", "zemtstd~77.dbf"}) {
        QFile left(platform::joinPath(dir.path(), name));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("half");
    }
    dbFestsetz().ChkStdDBF();
    EXPECT_EQ(platform::listFiles(dir.path(), "ZEMTSTD*"), QStringList{"ZEMTSTD.DBF"});
    // No hidden file ending in "lock" remains in the program directory after the build.
    EXPECT_EQ(QDir(dir.path()).entryList({".*lock"}, QDir::Files | QDir::Hidden), QStringList());
    ASSERT_EQ(profileRows().size(), 1u);
}

// No ZEMT template exists here, so ChkStdDBF shows one box, makes no table and writes no profile
// row.
TEST_F(CatalogueServers, AMissingTemplateStopsWithOneMessageAndNoProfileRow)
{
    dbFestsetz s;
    s.ChkStdDBF();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Standard-Objektdatenbank");
    EXPECT_FALSE(exists("ZEMTSTD.DBF"));
    EXPECT_TRUE(profileRows().empty());
}

TEST_F(CatalogueServers, DuplicatesGoWhenTheBagIsRebuilt)
{
    // 01100 appears twice; 0200a and 0200A differ only in case.
    makeTable("ZEMTSTD", kCatalogue, {{"01100", "a"}, {"01100", "b"}, {"02000", "c"}, {"0200a", "d"}, {"0200A", "e"}});
    dbFestsetz s;
    ASSERT_TRUE(s.Init("ZEMTSTD"));
    // Five records become four: only the exact duplicate goes, and both case variants stay even
    // though the key is upper(code_nr).
    EXPECT_EQ(s.RecCount(), 4);  // packed
    QStringList got = codes(s);
    got.sort();
    EXPECT_EQ(got, (QStringList{"01100", "02000", "0200A", "0200a"}));
    EXPECT_EQ(s.OrderCount(), 1);  // no ALT_CODE field, no ALT_CODE order
    EXPECT_EQ(s.OrderKey(), "upper(code_nr)");
}

TEST_F(CatalogueServers, DuplicatesStayHiddenWhenAnotherUserHoldsTheTable)
{
    // Three records, two of them with the same code.
    makeTable("ZEMTSTD", kCatalogue, {{"01100", "a"}, {"01100", "b"}, {"02000", "c"}});
    Table holder;
    // A second Table holds the file open, so Init does not pack.
    ASSERT_TRUE(holder.Open("ZEMTSTD", true, false, "DBFCDX"));
    dbFestsetz s;
    ASSERT_TRUE(s.Init("ZEMTSTD"));
    EXPECT_EQ(s.RecCount(), 3);  // not packed
    // The second 01100 is still in the file but is left out of the listing.
    EXPECT_EQ(codes(s), (QStringList{"01100", "02000"}));
}

TEST_F(CatalogueServers, AppendReusesTheRecordThatDeleteBlanked)
{
    // ALT_CODE makes dbFestsetz build a second order, as OrderCount shows.
    FieldList withAlt = kCatalogue;
    withAlt.push_back({"ALT_CODE", 'C', 5, 0});
    makeTable("ZEMTSTD", withAlt, {{"01100", "a"}, {"02000", "b"}});
    dbFestsetz s;
    ASSERT_TRUE(s.Init("ZEMTSTD"));
    EXPECT_EQ(s.OrderCount(), 2);
    ASSERT_TRUE(s.Seek(platform::Value("02000")));
    const long rec = s.RecNo();
    // Delete blanks the record. The next Append takes the same record number back, not deleted and
    // with empty fields.
    ASSERT_TRUE(s.Delete());
    EXPECT_EQ(codes(s), QStringList{"01100"});
    ASSERT_TRUE(s.Append());
    EXPECT_EQ(s.RecNo(), rec);
    EXPECT_FALSE(s.Deleted());
    EXPECT_EQ(s.FieldGetTrim(Symbol("TYPUS")).toString(), "");
    s.FieldPut(Symbol("CODE_NR"), "03000");
    s.SaveRecord();
    // With the blanked record filled, this Append has nothing to reuse and grows the table from
    // two records to three.
    ASSERT_TRUE(s.Append());  // no blank record left
    EXPECT_EQ(s.RecCount(), 3);
}

TEST_F(CatalogueServers, NewLineWeightFieldsAreFilledFromTheColours)
{
    // The dictionary gives each L_*_LSTARK field a default of 13, and the table is made without
    // those fields.
    std::vector<DicField> entry = {{"CODE_NR", 'C', 5, 0, ""}};
    for (const char *set : {"S", "G", "N"}) {
        entry.push_back({QString("L_%1_FAR").arg(set), 'C', 3, 0, ""});
        entry.push_back({QString("L_%1_LSTARK").arg(set), 'N', 3, 0, "13"});
    }
    addEntry(1, "ZEMT", entry);
    makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}, {"L_S_FAR", 'C', 3, 0}, {"L_G_FAR", 'C', 3, 0}, {"L_N_FAR", 'C', 3, 0}},
              {{"01100", "  3", " 10", "  8"}});
    dbFestsetz s;
    ASSERT_TRUE(s.Init("ZEMTSTD"));
    ASSERT_TRUE(s.GoTop());
    // Traced from the colours in the row: 3 gives 35, 10 keeps the default 13, and 8 gives 100.
    EXPECT_EQ(s.FieldGet(Symbol("L_S_LSTARK")).toInteger(), 35);
    EXPECT_EQ(s.FieldGet(Symbol("L_G_LSTARK")).toInteger(), 13);  // colour 10: the default stays
    EXPECT_EQ(s.FieldGet(Symbol("L_N_LSTARK")).toInteger(), 100);
}

namespace {
// The catalogue window as its server sees it: a client that lists what it hears.
class CatalogueWindow : public platform::data::DataClient {
public:
    // Records each notice code in order, so a test can see whether a notice arrived twice.
    void Notify(int code, const platform::Value &) override { heard.push_back(code); }
    void ServerGone(platform::data::DataServer *) override {}
    std::vector<int> heard;
};
}  // namespace

// The table has ALT_CODE, yet dbObjVerw opens ZEMTSTD with the code order alone, and rows appended
// as 02000, 01100 list in code order.
TEST_F(CatalogueServers, EditServerBuildsOnlyTheCodeOrderAndTellsItsOwner)
{
    FieldList withAlt = kCatalogue;
    withAlt.push_back({"ALT_CODE", 'C', 5, 0});
    makeTable("ZEMTSTD", withAlt, {{"02000", "b"}, {"01100", "a"}});
    dbObjVerw s;
    ASSERT_TRUE(s.Init());
    EXPECT_EQ(s.cFile, "ZEMTSTD");
    EXPECT_EQ(s.OrderCount(), 1);
    EXPECT_EQ(codes(s), (QStringList{"01100", "02000"}));

    ASSERT_TRUE(s.GoTop());
    const long rec = s.RecNo();
    ASSERT_TRUE(s.Delete());
    // As with dbFestsetz, Append reuses the record that Delete blanked.
    ASSERT_TRUE(s.Append());
    EXPECT_EQ(s.RecNo(), rec);

    CatalogueWindow owner;
    s.Notify(-1);  // no owner: nothing
    // Registered twice on purpose: the heard list below shows one delivery per Notify, so the
    // second call added no second registration.
    s.Owner(&owner);
    s.Owner(&owner);
    EXPECT_EQ(s.Owner(), &owner);
    s.Notify(3);
    s.Notify(-1);
    EXPECT_EQ(owner.heard, (std::vector<int>{3, -1}));  // each once
    // Unregistering the owner clears Owner().
    s.UnRegisterClient(&owner);
    EXPECT_EQ(s.Owner(), nullptr);
}

TEST_F(CatalogueServers, EditServerReportsAMissingCatalogue)
{
    dbObjVerw s;
    // No ZEMTSTD table exists: Init fails with one SYSTEMFEHLER box, and Append and Delete are
    // refused on the server that was never opened.
    EXPECT_FALSE(s.Init());
    EXPECT_FALSE(s.Used());
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "SYSTEMFEHLER");
    EXPECT_EQ(messages.entries()[0].text, "ZEMTSTD.DBF nicht gefunden!");
    EXPECT_FALSE(s.Append());
    EXPECT_FALSE(s.Delete());
}

TEST_F(CatalogueServers, OlderLayoutServerReadsAndWritesItsFields)
{
    FieldList fields;
    // Builds the table's fields from the 17 field descriptions, so the file matches this server's
    // layout exactly.
    for (const auto &d : dbFestsetz_VO::FieldDesc())
        fields.push_back(d.spec->field);
    ASSERT_EQ(fields.size(), 17u);
    EXPECT_EQ(dbFestsetz_VO::FieldDesc()[1].spec->caption, "Beschreibu");
    EXPECT_EQ(dbFestsetz_VO::FieldDesc()[1].spec->className, "dbFestsetz_VO_BESCHREIBU");
    makeTable("Zemt", fields, {{"011000", "Wohnbaufläche"}}, "DBFCDX");
    dbFestsetz_VO s;
    ASSERT_TRUE(s.Init());
    EXPECT_EQ(s.CODE_NR().toString().trimmed(), "011000");
    // The SYM setter returns true, and after SaveRecord the value reads back through the generic
    // field access.
    EXPECT_TRUE(s.SYM("X"));
    s.SaveRecord();
    EXPECT_EQ(s.FieldGetTrim(Symbol("SYM")).toString(), "X");
    EXPECT_TRUE(s.IndexList().empty());
}

namespace {
// A crash at one pass of the upgrade, as the seam lets a test stop it there.
struct Killed {};
// Building, Swapping and Swapped are stages where the hook throws. LineWeights stops after
// MyServer's structure check, before the weights are filled. EditServerFirst lets dbObjVerw run
// the upgrade.
enum class Cut { Building, Swapping, Swapped, LineWeights, EditServerFirst };

class InterruptedUpgrade : public CatalogueServers, public ::testing::WithParamInterface<Cut> {
protected:
    // The hook is cleared before the base teardown, so a hook left by a failed case cannot fire in
    // the next case.
    void TearDown() override
    {
        tolvadb::setUpgradeStageHook({});
        CatalogueServers::TearDown();
    }
};
}  // namespace

// An upgrade cut short at any pass is finished at the next start: every row
// gets its line weights and no new pair or journal stays behind.
TEST_P(InterruptedUpgrade, IsFinishedAtTheNextStart)
{
    // The dictionary adds L_*_LSTARK fields with no default, so the upgrade grows the five-field
    // table to eight fields.
    std::vector<DicField> entry = {{"CODE_NR", 'C', 5, 0, ""}, {"USERMOD", 'L', 1, 0, ""}};
    for (const char *set : {"S", "G", "N"}) {
        entry.push_back({QString("L_%1_FAR").arg(set), 'C', 3, 0, ""});
        entry.push_back({QString("L_%1_LSTARK").arg(set), 'N', 3, 0, ""});
    }
    addEntry(1, "ZEMT", entry);
    std::vector<std::vector<Value>> rows;
    // Fifty rows with the colours 3, 5 and 9; after the finishing start they carry the weights 35,
    // 70 and 140.
    for (int i = 0; i < 50; ++i)
        rows.push_back({QString::number(10000 + i), false, "  3", "  5", "  9"});
    makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}, {"USERMOD", 'L', 1, 0}, {"L_S_FAR", 'C', 3, 0},
                          {"L_G_FAR", 'C', 3, 0}, {"L_N_FAR", 'C', 3, 0}},
                 rows);

    const Cut cut = GetParam();
    if (cut == Cut::LineWeights) {
        // The check swapped the new layout in; the crash came while the
        // catalogue server filled the weights.
        MyServer s;
        bool lNew = false;
        // lNew is true because the layout changed, and nothing here fills the weights.
        ASSERT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
        ASSERT_TRUE(lNew);
    } else if (cut == Cut::EditServerFirst) {
        // The edit server ran the upgrade: it does not fill weights itself.
        dbObjVerw edit;
        ASSERT_TRUE(edit.Init());
    } else {
        const tolvadb::UpgradeStage stop = cut == Cut::Building   ? tolvadb::UpgradeStage::Building
                                           : cut == Cut::Swapping ? tolvadb::UpgradeStage::Swapping
                                                                  : tolvadb::UpgradeStage::Swapped;
        // Throwing Killed from inside the upgrade at the chosen stage ends it there, so no later
        // stage runs.
        tolvadb::setUpgradeStageHook([stop](tolvadb::UpgradeStage stage) {
            if (stage == stop)
                throw Killed{};
        });
        dbFestsetz crashed;
        EXPECT_THROW(crashed.Init("ZEMTSTD"), Killed);
        // Cleared before the next Init, so the finishing start runs every stage.
        tolvadb::setUpgradeStageHook({});
    }

    {
        dbFestsetz s;
        ASSERT_TRUE(s.Init("ZEMTSTD"));
        // CODE_NR, USERMOD, three colour fields and three weight fields.
        EXPECT_EQ(s.FCount(), 8);
        long count = 0;
        for (s.GoTop(); !s.EoF(); s.Skip(1), ++count) {
            EXPECT_EQ(s.FieldGet(Symbol("L_S_LSTARK")).toInteger(), 35);
            EXPECT_EQ(s.FieldGet(Symbol("L_G_LSTARK")).toInteger(), 70);
            EXPECT_EQ(s.FieldGet(Symbol("L_N_LSTARK")).toInteger(), 140);
        }
        EXPECT_EQ(count, 50);
    }
    // None of these working files of the upgrade may remain after the finishing start.
    for (const char *left : {"ZEMTSTD_New.DBF", "ZEMTSTD.~UP", "ZEMTSTD.~SW", "ZEMTSTD.~DB"})
        EXPECT_FALSE(exists(left)) << left;
    // Finished for good: a later open has nothing left to do.
    MyServer s;
    bool lNew = false;
    // lNew is false: the layout already matches the dictionary, so there is nothing left to
    // change.
    EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
    EXPECT_FALSE(lNew);
    EXPECT_TRUE(messages.entries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AtEachPass, InterruptedUpgrade,
                         ::testing::Values(Cut::Building, Cut::Swapping, Cut::Swapped, Cut::LineWeights,
                                           Cut::EditServerFirst));

// A catalogue that is there but cannot be opened is never read as an empty
// one without a word: one box names the file, however many readers try.
TEST_F(CatalogueServers, AnUnusableCatalogueIsNamedInOneBox)
{
    // Built once in the fixture directory only to read a valid table's bytes; each damage is then
    // written into a fresh home.
    makeTable("ZEMTSTD", kCatalogue, {{"01100", "Wohnen"}, {"02000", "Gewerbe"}, {"03000", "Weg"}});
    addProfile(1, "Standard", "ZEMTSTD");
    const QString path = platform::joinPath(dir.path(), "ZEMTSTD.DBF");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray table = f.readAll();
    f.close();
    QByteArray wrongHeader = table;
    wrongHeader[8] = 0x07;  // header length shorter than its field list
    wrongHeader[9] = 0x00;
    struct Damage {
        const char *what;
        QString file;
        QByteArray bytes;
        bool opensReadOnly = false;
    };
    QByteArray countTooLow = table;
    countTooLow[4] = 0x01;  // one of three rows counted
    // The first four damages make every Init fail. The too-low count still opens, so Init is true,
    // but the Seek for the uncounted 02000 fails and Append is refused; in every case one box
    // names the damaged file.
    const std::vector<Damage> damages = {
        {"table cut", "ZEMTSTD.DBF", table.left(40)},
        {"table empty", "ZEMTSTD.DBF", QByteArray()},
        {"table with a wrong header", "ZEMTSTD.DBF", wrongHeader},
        {"bag unreadable", "ZEMTSTD.CDX", QByteArray(1024, 'x')},
        {"header count too low", "ZEMTSTD.DBF", countTooLow, true},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        // Each damage in a home of its own: the box is once per file.
        QTemporaryDir home;
        platform::xbase::setProgramDirectory(home.path());
        addEntry(1, "ZEMT", kCatalogueEntry);
        makeTable("ZEMTSTD", kCatalogue, {{"01100", "Wohnen"}, {"02000", "Gewerbe"}, {"03000", "Weg"}});
        addProfile(1, "Standard", "ZEMTSTD");
        QFile damaged(platform::joinPath(home.path(), d.file));
        // Truncate, so shorter damage such as 40 bytes or an empty file replaces the whole file.
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(d.bytes);
        damaged.close();
        // Cleared so that only the boxes of the three opens below are counted.
        messages.clear();

        dbFestsetz reader;
        EXPECT_EQ(reader.Init("ZEMTSTD"), d.opensReadOnly);
        EXPECT_FALSE(reader.Seek(Value("02000")));
        dbFestsetz second;
        EXPECT_EQ(second.Init("ZEMTSTD"), d.opensReadOnly);
        EXPECT_FALSE(second.Append());
        dbObjVerw edit;
        EXPECT_EQ(edit.Init(), d.opensReadOnly);
        // Three opens from two kinds of server still make just one box for the damaged file.
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries()[0].caption, "SYSTEMFEHLER");
        if (!d.opensReadOnly) {
            EXPECT_TRUE(messages.entries()[0].text.startsWith("Ich konnte die Datei ZEMTSTD.DBF nicht öffnen!"))
                << messages.entries()[0].text.toStdString();
        }
        EXPECT_TRUE(messages.entries()[0].text.contains(d.file)) << messages.entries()[0].text.toStdString();
    }
}

// A bag without the code order: the box names the bag, and a search finds
// nothing instead of landing on some record.
TEST_F(CatalogueServers, ABagWithoutTheCodeOrderIsNamedAndSearchesFindNothing)
{
    addEntry(1, "ZEMT", kCatalogueEntry);
    makeTable("ZEMTSTD", kCatalogue, {{"01100", "Wohnen"}, {"02000", "Gewerbe"}});
    {
        // Adds a TYPUS order to the ZEMTSTD bag, so the bag holds an order other than the code
        // order.
        MyServer s;
        ASSERT_TRUE(s.Init("ZEMTSTD", false, false, "DBFCDX"));
        ASSERT_TRUE(s.CreateOrder("TYPUS", "ZEMTSTD", "upper(typus)"));
    }
    // Two rounds show that the box comes once, while each search still fails and does not leave
    // the server on 01100.
    for (int round = 0; round < 2; ++round) {
        dbFestsetz s;
        ASSERT_TRUE(s.Init("ZEMTSTD"));
        EXPECT_FALSE(s.Seek(Value("02000")));
        EXPECT_NE(s.FieldGetTrim(Symbol("CODE_NR")).toString(), "01100");
    }
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "SYSTEMFEHLER");
    EXPECT_TRUE(messages.entries()[0].text.startsWith("Ich konnte die Datei ZEMTSTD.CDX nicht öffnen!"))
        << messages.entries()[0].text.toStdString();
}

namespace {
// A wait that shows nothing and says that it began.
class NoticedWait final : public HeldTableWait {
public:
    // Writes one byte to the pipe when the wait is created, so the other process learns that the
    // wait began. The (void)! discards the write result without a warning.
    explicit NoticedWait(int fd)
    {
        const char c = 'w';
        (void)!::write(fd, &c, 1);
    }
    void serve() override {}
};
}  // namespace

// Two workstations start after a program update: the first upgrades the
// catalogue (its claim holds the table from the copy to the swap), the second
// opens it meanwhile, as the catalogue server's start does. The second waits
// for the upgrade and opens the upgraded table (where it used to give up with
// a box and serve no catalogue).
TEST_F(CatalogueServers, AStartWaitsForAnotherWorkstationsUpgradeAndOpensTheUpgradedTable)
{
    addEntry(1, "ZEMT", kCatalogueEntry);
    // The table lacks USERMOD, so CHKSTRUCFROMDIC below upgrades it to the dictionary's three
    // fields.
    makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 10, 0}}, {{"01100", "Wohnen"}, {"02000", "Gewerbe"}});
    addProfile(1, "Standard", "ZEMTSTD");
    // The child writes to waiting[1] when its wait starts; the parent polls waiting[0].
    int waiting[2];
    ASSERT_EQ(::pipe(waiting), 0);
    const auto closePipe = qScopeGuard([&] {
        ::close(waiting[0]);
        ::close(waiting[1]);
    });
    std::optional<xbase_test::Child> second;
    bool secondWaited = false;
    // At the Building stage, the upgrade is held while the second process starts and opens the
    // table. The parent polls up to 600 times for 100 ms, about 60 seconds, until the byte arrives
    // or the child ends; only then does the upgrade go on.
    setUpgradeStageHook([&](UpgradeStage stage) {
        if (stage != UpgradeStage::Building)
            return;
        // Another process, as another workstation is: 0 when it opened the
        // upgraded catalogue and found its rows, without a box.
        second.emplace(
            [&] {
                setHeldTableWait([&](const QString &) { return std::make_unique<NoticedWait>(waiting[1]); });
                dbFestsetz s;
                const bool opened = s.Init("ZEMTSTD");
                // Exit code 0 only if the open succeeded, the table has three fields, 02000 is
                // found and no box was shown.
                return opened && s.FCount() == 3 && s.Seek(Value("02000")) && messages.entries().isEmpty() ? 0 : 1;
            },
            std::vector<int>{waiting[1]});
        pollfd p{waiting[0], POLLIN, 0};
        // If the child ends before writing the byte, the loop stops with secondWaited still false.
        for (int i = 0; i < 600 && !secondWaited && !second->isReady(); ++i)
            secondWaited = ::poll(&p, 1, 100) == 1;
    });
    MyServer first;
    bool lNew = false;
    EXPECT_TRUE(first.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
    // Cleared so that no later upgrade starts another child.
    setUpgradeStageHook({});
    ASSERT_TRUE(second);
    EXPECT_TRUE(secondWaited) << "the second start did not wait for the upgrade";
    EXPECT_EQ(second->waitReady(), 0) << "the second start did not open the upgraded catalogue";
    EXPECT_EQ(second->release(), 0);
    second.reset();
    EXPECT_TRUE(messages.entries().isEmpty()) << messages.entries().front().text.toStdString();
}

// Every exclusive hold of another program is waited for (it cannot be told
// from a rebuild), but not without end: past the wait the box names the
// file and the reason, and a later open of the same table does not wait
// again. A hold of this program is not waited for.
TEST_F(CatalogueServers, AHoldThatDoesNotEndIsGivenUpOnWithTheBox)
{
    addEntry(1, "ZEMT", kCatalogueEntry);
    makeTable("ZEMTSTD", kCatalogue, {{"01100", "Wohnen"}});
    addProfile(1, "Standard", "ZEMTSTD");
    const QString dbf = platform::resolveIn(dir.path(), "ZEMTSTD.DBF");
    int waits = 0;
    // The factory counts each wait and checks that it gets the resolved path; it returns no wait
    // object.
    setHeldTableWait([&](const QString &table) {
        EXPECT_EQ(table, dbf);
        ++waits;
        return std::unique_ptr<HeldTableWait>();
    });
    const auto unset = qScopeGuard([] { setHeldTableWait({}); });
    // The wait's minutes pass in a few of its pauses.
    platform::FakeClock clock;
    // Every read of the clock advances 10 seconds, so the wait limit passes after a few pauses
    // without real sleeping.
    clock.setStepPerRead(std::chrono::seconds(10));
    const platform::ScopedClock use(clock);
    {
        // Another process holds the file exclusively for this block.
        test_support::FlockPeer other({dbf}, true);
        ASSERT_TRUE(other.holding());
        dbFestsetz s;
        // After waiting past kHeldTableWaitLimit, Init fails with a single wait and a box naming
        // the path and the exclusive use.
        EXPECT_FALSE(s.Init("ZEMTSTD"));
        EXPECT_EQ(waits, 1);
        EXPECT_GE(clock.now(), kHeldTableWaitLimit);
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries()[0].caption, "SYSTEMFEHLER");
        EXPECT_EQ(messages.entries()[0].text, "Ich konnte die Datei ZEMTSTD.DBF nicht öffnen!\r\nDie Datei " + dbf +
                                                  " wird von einem anderen Benutzer exklusiv verwendet.");
        // A later open of the same table, through dbObjVerw, gives up in less than the limit and
        // shows no second box.
        const auto before = clock.now();
        dbObjVerw again;
        EXPECT_FALSE(again.Init());
        EXPECT_LT(clock.now() - before, kHeldTableWaitLimit) << "waited again for a table given up on";
    }
    // With the other process gone, the table opens again.
    dbFestsetz s;
    ASSERT_TRUE(s.Init("ZEMTSTD")) << "not opened once the hold ended";
    s.Close();
    Table own;
    // This process itself holds the table exclusively.
    ASSERT_TRUE(own.Open("ZEMTSTD", false, false, "DBFCDX"));
    const auto before = clock.now();
    dbFestsetz refused;
    // Refused without a wait: the clock moves less than the limit, and no second wait object was
    // asked for.
    EXPECT_FALSE(refused.Init("ZEMTSTD"));
    EXPECT_LT(clock.now() - before, kHeldTableWaitLimit) << "waited for this program's own hold";
    EXPECT_EQ(waits, 1);
}
