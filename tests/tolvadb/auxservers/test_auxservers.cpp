// The auxiliary table servers: balance schemas, layer groups, line types,
// code assignments, drawing register and hatch bitmaps.
#include "tolvadb/dbflbil.h"
#include "tolvadb/dblg.h"
#include "tolvadb/dblintyp.h"
#include "tolvadb/dbobjprof.h"
#include "tolvadb/dbnutzzuord.h"
#include "tolvadb/dbquenmark.h"
#include "tolvadb/dbschraffbmp.h"
#include "tolvadb/dbzeichn.h"
#include "tolvadb/tolvadb.h"

#include "outside/vexaserv/autoinc.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/indexorder.h"
#include "vexaclas/core/globals.h"
#include "tests/platform/core/flock_peer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

using namespace tolvadb;
using outside::vexaserv::dbGeneralDBServer;
using outside::vexaserv::FieldList;
using outside::vexaserv::MyServer;
using platform::Symbol;
using platform::Value;
using platform::xbase::Table;

namespace {

// Each test gets its own temporary directory as the program directory. The servers below are
// opened without a path and still create and find their files there, as the checks through
// exists() and bytes() show.
class AuxServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no server runs when the
        // temporary directory could not be made.
        ASSERT_TRUE(dir.isValid());
        platform::xbase::setProgramDirectory(dir.path());
        platform::xbase::setDeletedHiddenDefault(true);
    }
    void TearDown() override
    {
        vexaclas::AxitGlobal();
        platform::xbase::setProgramDirectory({});
    }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    bool exists(const QString &name) const { return platform::fileExists(path(name)); }
    // Returns an empty array when the file cannot be opened, so comparing the bytes of two missing
    // files counts as equal.
    QByteArray bytes(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QTemporaryDir removes the directory and its contents when the fixture is destroyed, so each
    // test starts from an empty directory.
    QTemporaryDir dir;
};

// {order name, key text} of every open order, in order.
std::vector<std::pair<QString, QString>> orders(const dbGeneralDBServer &s)
{
    std::vector<std::pair<QString, QString>> out;
    // Orders are numbered from 1 up to OrderCount() inclusive; a server with no open order gives
    // an empty vector.
    for (int i = 1; i <= s.OrderCount(); ++i)
        out.emplace_back(s.table().order(i)->name(), s.table().order(i)->keyExpression());
    return out;
}

// The values of field in the current order, from the top.
QStringList column(dbGeneralDBServer &s, const char *field)
{
    QStringList out;
    // Walks from GoTop to EoF in whatever order is current. The record pointer is left at EoF, so
    // callers must reposition before reading a record.
    for (s.GoTop(); !s.EoF(); s.Skip())
        out << s.FieldGetTrim(Symbol(field)).toString();
    return out;
}

// Reads the untrimmed field and converts it to an integer, so the padding of a numeric field does
// not show: a stored "  12" comes out as "12".
QStringList numbers(dbGeneralDBServer &s, const char *field)
{
    QStringList out;
    for (s.GoTop(); !s.EoF(); s.Skip())
        out << QString::number(s.FieldGet(Symbol(field)).toInteger());
    return out;
}

}  // namespace

// --- balance schemas ---------------------------------------------------------

TEST_F(AuxServers, FreshInstallationGetsBothSchemaTablesWithTheirBags)
{
    dbFlBil bil;
    ASSERT_TRUE(bil.Init()) << bil.lastError().toStdString();
    // A FieldList entry is {name, type, length, decimals}. The comparison also fixes the field
    // order.
    EXPECT_EQ(bil.DbStruct(), (FieldList{{"BIL_NR", 'N', 3, 0}, {"NAME", 'C', 20, 0}}));
    EXPECT_EQ(bil.Driver(), QStringLiteral("DBFCDX"));
    EXPECT_EQ(bil.RecCount(), 0);
    EXPECT_TRUE(exists("FlBil.CDX"));
    using Orders = std::vector<std::pair<QString, QString>>;
    // The order is listed as "FLBILN", but SetOrder("FlBilN") at the end of the test succeeds, so
    // order names are matched without regard to case.
    EXPECT_EQ(orders(bil), (Orders{{"BIL_NR", "STR(BIL_NR,3,0)"}, {"FLBILN", "UPPER(NAME)"}}));

    // Every key of the schema tree starts with STR(BIL_NR,3,0), so in each order the rows of one
    // schema stay together and the second part of the key sorts only within that schema.
    dbFlBilDef def;
    ASSERT_TRUE(def.Init()) << def.lastError().toStdString();
    EXPECT_EQ(def.DbStruct(), (FieldList{{"BIL_NR", 'N', 3, 0},
                                         {"EBENE", 'N', 3, 0},
                                         {"ART", 'N', 1, 0},
                                         {"NAME", 'C', 150, 0},
                                         {"CODE_NR", 'C', 10, 0},
                                         {"PARENTCODE", 'C', 10, 0},
                                         {"PARENTNAME", 'C', 150, 0}}));
    EXPECT_TRUE(exists("FlBilDef.CDX"));
    EXPECT_EQ(orders(def), (Orders{{"EBENE", "STR(BIL_NR,3,0)+STR(EBENE,3,0)"},
                                   {"ART", "STR(BIL_NR,3,0)+STR(ART,1,0)"},
                                   {"CODE", "STR(BIL_NR,3,0)+CODE_NR+PARENTNAME"},
                                   {"NAME", "STR(BIL_NR,3,0)+UPPER(NAME)"},
                                   {"PARENTCODE", "STR(BIL_NR,3,0)+PARENTCODE"},
                                   {"PARENTNAME", "STR(BIL_NR,3,0)+UPPER(PARENTNAME)"}}));
    ASSERT_TRUE(bil.SetOrder("FlBilN"));
}

TEST_F(AuxServers, SchemaBagIsRebuiltWhenErasedAndLeftAloneWhenPresent)
{
    {
        dbFlBil bil;
        ASSERT_TRUE(bil.Init());
        // The scope ends this server before the bag's bytes are taken, so the probe below sees the
        // file as the first server left it.
        for (int n : {12, 3}) {
            ASSERT_TRUE(bil.Append());
            bil.FieldPut(Symbol("BIL_NR"), n);
            bil.FieldPut(Symbol("NAME"), QStringLiteral("Schema %1").arg(n));
        }
    }
    const QByteArray bag = bytes("FlBil.CDX");
    // The probe is never initialised. CheckIndex reports false while the bag exists, and it leaves
    // the bag byte for byte as it was.
    dbFlBil probe;
    EXPECT_FALSE(probe.CheckIndex());
    EXPECT_EQ(bytes("FlBil.CDX"), bag);

    ASSERT_TRUE(platform::eraseFile(path("FlBil.CDX")).ok());
    // Once the bag is gone, CheckIndex reports true. The Init that follows must rebuild it. The
    // number order then lists 3 before 12 because STR pads: "  3" sorts before " 12".
    EXPECT_TRUE(probe.CheckIndex());
    dbFlBil bil;
    ASSERT_TRUE(bil.Init());
    ASSERT_TRUE(bil.SetOrder("BIL_NR"));
    EXPECT_EQ(numbers(bil, "BIL_NR"), (QStringList{"3", "12"}));

    dbFlBilDef def;
    ASSERT_TRUE(def.Init());
    // CheckIndex also works on a server that has been closed, giving the same false/true answer
    // for the definition table's bag.
    def.Close();
    EXPECT_FALSE(def.CheckIndex());
    ASSERT_TRUE(platform::eraseFile(path("FlBilDef.CDX")).ok());
    EXPECT_TRUE(def.CheckIndex());
}

TEST_F(AuxServers, SchemaTreeOrdersSortBySchemaNumberThenTheirKeys)
{
    dbFlBilDef def;
    ASSERT_TRUE(def.Init());
    struct Row {
        int schema;
        const char *name, *code, *parent;
    };
    const Row rows[] = {{2, "aaa", "0100", "ROOT"},  {1, "Wohnen", "0200", "root"}, {0, "zzz", "0300", "ROOT"},
                        {1, "WOHNEN", "0200", "ROOT"}, {10, "bbb", "0050", "ROOT"}, {1, "Anlagen", "0100", "ROOT"}};
    for (const Row &r : rows) {
        ASSERT_TRUE(def.Append());
        def.FieldPut(Symbol("BIL_NR"), r.schema);
        def.FieldPut(Symbol("NAME"), r.name);
        def.FieldPut(Symbol("CODE_NR"), r.code);
        def.FieldPut(Symbol("PARENTNAME"), r.parent);
    }
    // With the key STR(BIL_NR,3,0)+UPPER(NAME), schema 0 ("  0") comes first. Schema 1 follows
    // with Anlagen, then Wohnen and WOHNEN, whose uppercase keys are equal and which stay in the
    // order they were appended. Then come schema 2 (aaa) and schema 10 (bbb), since "  2" < " 10".
    ASSERT_TRUE(def.SetOrder("NAME"));
    EXPECT_EQ(column(def, "NAME"), (QStringList{"zzz", "Anlagen", "Wohnen", "WOHNEN", "aaa", "bbb"}));
    // In the CODE order, schema 1 sorts by code first, so Anlagen's "0100" comes before both
    // "0200" rows. Only those two fall back to PARENTNAME, which has no UPPER around it.
    ASSERT_TRUE(def.SetOrder("CODE"));
    // Equal codes: the parent name decides with letter case counting ("ROOT" < "root").
    EXPECT_EQ(column(def, "PARENTNAME"), (QStringList{"ROOT", "ROOT", "ROOT", "root", "ROOT", "ROOT"}));
    EXPECT_EQ(column(def, "NAME"), (QStringList{"zzz", "Anlagen", "WOHNEN", "Wohnen", "aaa", "bbb"}));
}

// An existing schema table, whatever the case of its name, is opened and
// never replaced by an empty one.
TEST_F(AuxServers, ExistingSchemaTreeIsNeverReplaced)
{
    // The table is made under an all-uppercase name by the plain Table API, so dbFlBilDef meets a
    // file it did not create itself.
    ASSERT_TRUE(Table::Create(path("FLBILDEF.DBF"), dbFlBilDef::fieldList(), "DBFCDX"));
    {
        MyServer s;
        ASSERT_TRUE(s.Init(path("FLBILDEF.DBF"), true, false, "DBFCDX"));
        ASSERT_TRUE(s.Append());
        s.FieldPut(Symbol("NAME"), "Gesamtfläche");
    }
    dbFlBilDef def;
    ASSERT_TRUE(def.Init());
    EXPECT_EQ(def.FileSpec(), path("FLBILDEF.DBF"));
    EXPECT_EQ(def.RecCount(), 1);
    EXPECT_EQ(def.FieldGetTrim(Symbol("NAME")), Value("Gesamtfläche"));
    // Exactly one .DBF exists afterwards, so Init opened the uppercase file and did not add an
    // empty FlBilDef.DBF beside it.
    EXPECT_EQ(platform::listFiles(dir.path(), "*.DBF"), QStringList{"FLBILDEF.DBF"});
}

// --- layer groups ------------------------------------------------------------

TEST_F(AuxServers, LayerGroupAppendDrawsTheNextCounterNumber)
{
    // The counter hands out 1 for "LG" before it is published as the DBZAEHLER global. The layer
    // group appends below therefore get 2 and then 3, which shows that they draw from this same
    // counter.
    auto counter = std::make_shared<outside::vexaserv::dbAutoInc>();
    ASSERT_TRUE(counter->Init());
    ASSERT_EQ(counter->NewID("LG"), 1);
    vexaclas::SetGlobal(Symbol("DBZAEHLER"), Value(counter));

    dbLG lg;
    ASSERT_TRUE(lg.Init()) << lg.lastError().toStdString();
    EXPECT_EQ(lg.DbStruct(), (FieldList{{"LG_NR", 'N', 4, 0}, {"NAME", 'C', 30, 0}}));
    using Orders = std::vector<std::pair<QString, QString>>;
    // Both orders hold the number and the uppercase name, in opposite sequence, so rows with equal
    // names still have a fixed order in the NAME order.
    EXPECT_EQ(orders(lg), (Orders{{"NR", "STR(LG_NR,4,0)+UPPER(NAME)"}, {"NAME", "UPPER(NAME)+STR(LG_NR,4,0)"}}));
    ASSERT_TRUE(lg.Append());
    EXPECT_EQ(lg.FieldGet(Symbol("LG_NR")), Value(2));
    EXPECT_EQ(lg.FieldGetTrim(Symbol("NAME")), Value(""));
    ASSERT_TRUE(lg.Append());
    EXPECT_EQ(lg.FieldGet(Symbol("LG_NR")), Value(3));
}

// A counter missing from the counter table (a counter table built again, an
// installation cut short) continues past the highest number its table holds,
// deleted rows included, instead of starting at 1.
TEST_F(AuxServers, AMissingCounterStartsPastTheNumbersItsTableHolds)
{
    // Worked case: PROJEKTE holds 1001, 1007 and 1003, with 1003 deleted. The highest number is
    // 1007, so the draws are 1008 and 1009. FlBil holds 1 and 4 with 4 deleted and still gives 5.
    // A key with no known table ("OTHER") starts at 1 even though OTHER.DBF holds 5.
    struct Case {
        const char *key, *table, *field, *driver;
        std::vector<int> numbers;  // the table's rows; the last one deleted
        long first;                // the first number drawn
    };
    const Case cases[] = {
        {"P_NR", "PROJEKTE.DBF", "P_NR", "DBFNTX", {1001, 1007, 1003}, 1008},
        {"BIL_NR", "FlBil.DBF", "BIL_NR", "DBFCDX", {1, 4}, 5},
        {"LG", "LayGp.DBF", "LG_NR", "DBFCDX", {1, 2, 12, 5}, 13},
        {"ObjProf", "ObjProf.DBF", "NR", "DBFNTX", {1, 2}, 3},
        {"P_NR", "PROJEKTE.DBF", "P_NR", "DBFNTX", {}, 1},
        {"OTHER", "OTHER.DBF", "NR", "DBFNTX", {5}, 1},
    };
    for (const Case &c : cases) {
        // The row count is part of the trace so that the two PROJEKTE cases, full and empty, can
        // be told apart.
        SCOPED_TRACE(c.key + std::string(" ") + std::to_string(c.numbers.size()));
        // Every file is removed, so each case starts from an empty directory and nothing a
        // previous case created is left behind.
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(f));
        ASSERT_TRUE(Table::Create(path(c.table), {{c.field, 'N', 8, 0}, {"NAME", 'C', 10, 0}}, c.driver));
        {
            Table t;
            ASSERT_TRUE(t.Open(path(c.table), false, false, c.driver));
            for (int n : c.numbers) {
                ASSERT_TRUE(t.Append());
                ASSERT_TRUE(t.FieldPut(c.field, n));
                ASSERT_TRUE(t.SaveRecord());
            }
            // Deletes the record just appended, which is the last number in the list. It is the
            // highest one only in the FlBil and single-row cases.
            if (!c.numbers.empty()) {
                ASSERT_TRUE(t.Delete());
            }
        }
        // The second draw must be one more than the first, which shows that the first draw was
        // stored.
        EXPECT_EQ(newCounterNumber(c.key), c.first);
        EXPECT_EQ(newCounterNumber(c.key), c.first + 1);
    }

    // The program's own counter table, held as the named global, does the same
    // for a new layer group.
    for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(path(f));
    {
        // Three layer groups are written through the program's own server while no counter global
        // is set for this part.
        dbLG installed;
        ASSERT_TRUE(installed.Init());
        for (int n : {1, 2, 3}) {
            ASSERT_TRUE(installed.Append());
            installed.FieldPut(Symbol("LG_NR"), n);
            ASSERT_TRUE(installed.SaveRecord());
        }
    }
    // Unlike the first layer group test, nothing is drawn from this counter in advance, so "LG"
    // has no row in it. The append must find 3 in LayGp and give 4.
    auto counter = std::make_shared<outside::vexaserv::dbAutoInc>();
    ASSERT_TRUE(counter->Init());
    vexaclas::SetGlobal(Symbol("DBZAEHLER"), Value(counter));
    dbLG lg;
    ASSERT_TRUE(lg.Init());
    ASSERT_TRUE(lg.Append());
    EXPECT_EQ(lg.FieldGet(Symbol("LG_NR")), Value(4));
}

namespace {
// Where a counter of AUTOINC.DBF stands, as a restore from a backup leaves it.
void setCounter(const char *key, long value)
{
    outside::vexaserv::dbAutoInc counter;
    ASSERT_TRUE(counter.Init());
    // The key is uppercased for the seek but stored as given when appended, so the seek depends on
    // the counter table's order comparing uppercase keys.
    if (!counter.Seek(Value(QString::fromLatin1(key).toUpper()))) {
        ASSERT_TRUE(counter.Append());
        counter.FieldPut(Symbol("SEARCHKEY"), Value(key));
    }
    // The value is stored as a 64-bit integer and committed, so the newCounterNumber calls that
    // follow read it from the file.
    counter.FieldPut(Symbol("COUNTER"), Value(qint64(value)));
    ASSERT_TRUE(counter.Commit());
}
}  // namespace

// Every draw is past both the counter and the highest number its table holds
// (deleted rows too), read through the table's number order where it has
// one: a counter behind its table (AUTOINC.DBF restored from a backup taken
// before the last numbers were drawn) catches up, one ahead of it goes on.
TEST_F(AuxServers, EveryDrawIsPastTheCounterAndTheNumbersItsTableHolds)
{
    struct Numbered {
        const char *key, *table, *field, *driver, *ntx;
        // For PROJEKTE, the factory builds the table and its PROJ_NR.NTX number index by hand. For
        // the others, the program's own server makes both. A null ntx means there is no separate
        // index to attach.
        std::function<bool()> make;  // the empty table with its orders, as the program makes it
    };
    const Numbered tables[] = {
        {"P_NR", "PROJEKTE.DBF", "P_NR", "DBFNTX", "PROJ_NR.NTX",
         [&] {
             Table t;
             return Table::Create(path("PROJEKTE.DBF"), {{"P_NR", 'N', 8, 0}, {"NAME", 'C', 10, 0}}, "DBFNTX") &&
                    t.Open(path("PROJEKTE.DBF"), false, false, "DBFNTX") &&
                    platform::xbase::CreateIndex(t, path("PROJ_NR.NTX"), "STR(P_NR,8,0)");
         }},
        {"BIL_NR", "FlBil.DBF", "BIL_NR", "DBFCDX", nullptr, [] { return dbFlBil().Init(); }},
        {"LG", "LayGp.DBF", "LG_NR", "DBFCDX", nullptr, [] { return dbLG().Init(); }},
        {"ObjProf", "ObjProf.DBF", "NR", "DBFNTX", nullptr, [] { return dbObjProf().Init(); }},
    };
    for (const Numbered &n : tables) {
        SCOPED_TRACE(n.key);
        ASSERT_TRUE(n.make());
        {
            Table t;
            ASSERT_TRUE(t.Open(path(n.table), false, false, n.driver));
            // Attaching the NTX keeps it in step with the rows appended below. For the servers'
            // own tables, no index is attached here.
            ASSERT_TRUE(!n.ntx || platform::xbase::SetIndex(t, path(n.ntx)));
            for (int number : {107, 101, 103}) {
                ASSERT_TRUE(t.Append());
                ASSERT_TRUE(t.FieldPut(n.field, number));
                ASSERT_TRUE(t.SaveRecord());
            }
            // Record 1 holds 107, the highest number, and deleting it must not lower the next
            // draw.
            ASSERT_TRUE(t.GoTo(1));
            ASSERT_TRUE(t.Delete());  // the highest number counts all the same
        }
        // Worked numbers: with the counter at 102, next = max(102, 107) + 1 = 108, then 109. At
        // 107 the draws are also 108 and 109. At 110 they are 111 and 112. setCounter resets the
        // counter before each step, so the earlier draws do not carry over.
        for (const long counter : {102L, 107L, 110L}) {  // behind, equal to, ahead of the table
            SCOPED_TRACE(counter);
            setCounter(n.key, counter);
            const long next = std::max(counter, 107L) + 1;
            EXPECT_EQ(newCounterNumber(n.key), next);
            EXPECT_EQ(newCounterNumber(n.key), next + 1);
        }
    }

    // A project that another program added without the number index: the
    // index no longer fits the register and does not hide the number.
    {
        // No SetIndex here, so PROJ_NR.NTX does not hold 120. The draw of 121 shows that the
        // number is found even when the index misses it.
        Table t;
        ASSERT_TRUE(t.Open(path("PROJEKTE.DBF"), false, false, "DBFNTX"));
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("P_NR", 120));
        ASSERT_TRUE(t.SaveRecord());
    }
    setCounter("P_NR", 102);
    // The counter stands at 102 and the table's highest number is 120, so the draw is 121.
    EXPECT_EQ(newCounterNumber("P_NR"), 121);
}

// A table that cannot be read gives no number: one in use might be handed out.
TEST_F(AuxServers, ACounterWhoseTableCannotBeReadDrawsNoNumber)
{
    // Garbage in FlBil.DBF makes the table unreadable. newCounterNumber returns 0 to mean that no
    // number was drawn.
    QFile broken(path("FlBil.DBF"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a table");
    broken.close();
    outside::vexaserv::dbAutoInc counter;
    ASSERT_TRUE(counter.Init());
    EXPECT_EQ(newCounterNumber("BIL_NR"), 0);
    EXPECT_FALSE(counter.Seek(Value("BIL_NR"))) << "no counter row was left";
    // With a callback that reports 41, NewID gives 42 and leaves a row for the key. The next check
    // shows that newCounterNumber still gives 0 once that row exists.
    EXPECT_EQ(counter.NewID("BIL_NR", [] { return std::optional<long>(41); }), 42);
    EXPECT_EQ(newCounterNumber("BIL_NR"), 0) << "nor does a counter that has its row";
}

// The layer group tables get a fresh bag at each opening, but not while
// another program has the table open: it would go on with the old bag.
TEST_F(AuxServers, TheLayerGroupBagIsMadeAfreshOnlyWhileNobodyElseHasTheTable)
{
    const QString bag = platform::resolveIn(dir.path(), "LayGp.CDX");
    // Returns 0 when stat fails. A changed inode number means the bag was replaced by a new file,
    // not rewritten in place.
    auto inode = [&] {
        struct stat st;
        return ::stat(platform::resolvePath(bag).toUtf8().constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    {
        dbLG lg;
        ASSERT_TRUE(lg.Init());
    }
    const ino_t before = inode();
    // A second name keeps the old bag's inode number from being reused.
    ASSERT_EQ(::link(platform::resolvePath(bag).toUtf8().constData(), (dir.path() + "/old.cdx").toUtf8().constData()),
              0);
    {
        // The peer holds a lock on LayGp.DBF as another program would. Init must still succeed,
        // but it has to keep the existing bag, so the inode number stays the same.
        test_support::FlockPeer peer({platform::resolveIn(dir.path(), "LayGp.DBF")});
        ASSERT_TRUE(peer.holding());
        dbLG lg;
        EXPECT_TRUE(lg.Init());
        EXPECT_EQ(inode(), before);
    }
    dbLG lg;
    ASSERT_TRUE(lg.Init());
    // Once the peer has let go, opening the table again must replace the bag with a new file.
    EXPECT_NE(inode(), before);
}

TEST_F(AuxServers, LayerGroupsWithEqualNamesSortByNumber)
{
    dbLG lg;
    ASSERT_TRUE(lg.Init());
    for (int n : {12, 7, 3}) {
        ASSERT_TRUE(lg.Append());
        lg.FieldPut(Symbol("LG_NR"), n);
        // "gebäude" and "Gebäude" have the same uppercase key, so in the NAME order STR(LG_NR,4,0)
        // decides between them ("   7" < "  12"). Zaun sorts after both.
        lg.FieldPut(Symbol("NAME"), n == 3 ? "Zaun" : (n == 7 ? "gebäude" : "Gebäude"));
    }
    ASSERT_TRUE(lg.SetOrder("NAME"));
    EXPECT_EQ(numbers(lg, "LG_NR"), (QStringList{"7", "12", "3"}));
    ASSERT_TRUE(lg.SetOrder("NR"));
    EXPECT_EQ(numbers(lg, "LG_NR"), (QStringList{"3", "7", "12"}));
}

// A failed append must not put the group number into the record the server
// still stands on.
TEST_F(AuxServers, FailedLayerGroupAppendChangesNoRecord)
{
    // The counter is published with no number drawn, so the first group append gets 1 and the
    // second gets 2. The final NewID must therefore give 3.
    auto counter = std::make_shared<outside::vexaserv::dbAutoInc>();
    ASSERT_TRUE(counter->Init());
    vexaclas::SetGlobal(Symbol("DBZAEHLER"), Value(counter));
    dbLGI lgi;
    ASSERT_TRUE(lgi.Init());
    // The group server is owned by the member server. The member's appends take their LG_NR from
    // its current group, which is why the member row gets 1 while group 1 is current.
    dbLG &lg = lgi.LayerGroups();
    ASSERT_TRUE(lg.Append());  // group 1
    lg.FieldPut(Symbol("NAME"), "Verkehr");
    ASSERT_TRUE(lg.SaveRecord());
    ASSERT_TRUE(lgi.Append());
    lgi.FieldPut(Symbol("LAYER"), "STRASSE");
    ASSERT_TRUE(lgi.SaveRecord());
    ASSERT_TRUE(lg.Append());  // group 2 is current now
    ASSERT_TRUE(lg.SaveRecord());
    lg.Unlock();
    lgi.Unlock();

    // The two extra servers lock both files, so the group append and the member append below must
    // fail.
    MyServer blockerG, blockerI;
    ASSERT_TRUE(blockerG.Init(path("LayGp.DBF"), true, false, "DBFCDX"));
    ASSERT_TRUE(blockerI.Init(path("LayGPI.DBF"), true, false, "DBFCDX"));
    ASSERT_TRUE(blockerG.FLock());
    ASSERT_TRUE(blockerI.FLock());
    // Both servers are placed on record 1 before the failing appends. A group number written by
    // mistake would land there and show up in the LG_NR checks after the locks are released.
    lg.GoTo(1);
    lgi.GoTo(1);
    EXPECT_FALSE(lg.Append());
    EXPECT_FALSE(lgi.Append());
    blockerG.Unlock();
    blockerI.Unlock();
    lg.GoTo(1);
    lgi.GoTo(1);
    EXPECT_EQ(lg.RecCount(), 2);
    EXPECT_EQ(lgi.RecCount(), 1);
    EXPECT_EQ(lg.FieldGet(Symbol("LG_NR")), Value(1));
    EXPECT_EQ(lgi.FieldGet(Symbol("LG_NR")), Value(1));
    EXPECT_EQ(counter->NewID("LG"), 3);  // no number was spent on the failed append
}

TEST_F(AuxServers, MemberServerRebuildsBothBagsAndFollowsItsGroup)
{
    // Bags left with a stray order are built anew at open.
    for (const char *name : {"LayGp", "LayGPI"}) {
        // Each bag gets the fields of its own server, so only the added STRAY order is foreign to
        // it.
        const FieldList fields = QString(name) == "LayGp" ? dbLG::fieldList() : dbLGI::fieldList();
        ASSERT_TRUE(Table::Create(path(QString(name) + ".DBF"), fields, "DBFCDX"));
        MyServer s;
        ASSERT_TRUE(s.Init(path(QString(name) + ".DBF"), true, false, "DBFCDX"));
        ASSERT_TRUE(s.CreateOrder("STRAY", {}, "LG_NR"));
    }
    dbLGI lgi;
    ASSERT_TRUE(lgi.Init());
    using Orders = std::vector<std::pair<QString, QString>>;
    // The STRAY order is gone and the two member orders are on LAYER. The group server's bag also
    // has exactly its two orders again.
    EXPECT_EQ(orders(lgi), (Orders{{"NR", "STR(LG_NR,4,0)+UPPER(LAYER)"}, {"NAME", "UPPER(LAYER)+STR(LG_NR,4,0)"}}));
    EXPECT_EQ(lgi.LayerGroups().OrderCount(), 2);

    dbLG &lg = lgi.LayerGroups();
    ASSERT_TRUE(lg.Append());
    lg.FieldPut(Symbol("LG_NR"), 7);
    lg.FieldPut(Symbol("NAME"), "Grün");
    // Layergruppe() reads the name of the group server's current record, and it gives the new name
    // before that record is saved.
    EXPECT_EQ(lgi.Layergruppe(), QStringLiteral("Grün"));
    ASSERT_TRUE(lgi.Append());
    // The member append copies LG_NR 7 from the current group.
    EXPECT_EQ(lgi.FieldGet(Symbol("LG_NR")), Value(7));
    lgi.FieldPut(Symbol("LAYER"), "baum_einzel");
    ASSERT_TRUE(lgi.SaveRecord());
    ASSERT_TRUE(lgi.SetOrder("NAME"));
    // The NAME order key starts with UPPER(LAYER), so the uppercase prefix finds the row that was
    // stored in lowercase.
    EXPECT_TRUE(lgi.Seek(Value("BAUM_EINZEL")));

    EXPECT_TRUE(platform::isFileInUse(path("LayGp.DBF")));
    // Closing the member server also closes its group server, so neither file stays in use.
    lgi.Close();
    EXPECT_FALSE(lgi.Used());
    EXPECT_FALSE(platform::isFileInUse(path("LayGp.DBF")));
    EXPECT_FALSE(platform::isFileInUse(path("LayGPI.DBF")));
}

TEST_F(AuxServers, BagHeldOpenByAnotherUserIsNotErased)
{
    dbLG first;
    ASSERT_TRUE(first.Init());
    ASSERT_TRUE(first.Append());
    first.FieldPut(Symbol("NAME"), "Wasser");
    ASSERT_TRUE(first.SaveRecord());
    // A second server opens the table while the first still has it. It must still find both orders
    // and seek through the existing bag instead of erasing it.
    dbLG second;
    ASSERT_TRUE(second.Init());
    EXPECT_EQ(second.OrderCount(), 2);
    ASSERT_TRUE(second.SetOrder("NAME"));
    EXPECT_TRUE(second.Seek(Value("WASSER")));
}

// --- line types --------------------------------------------------------------

TEST_F(AuxServers, LineTypeTableIsAnnouncedCreatedAndIndexed)
{
    // Only one information message is expected, and it is shown when the table is created.
    // Reopening the table adds none.
    platform::RecordingMessages box;
    dbLinTyp lt;
    ASSERT_TRUE(lt.Init()) << lt.lastError().toStdString();
    ASSERT_EQ(box.entries().size(), 1);
    EXPECT_EQ(box.entries()[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(box.entries()[0].caption, QStringLiteral("Linientyp-Informationen"));
    EXPECT_EQ(box.entries()[0].text,
              QStringLiteral("Ich erstelle jetzt die Linientyp-Informationen.\nJe nach Anzahl der in AutoCAD Map "
                             "gespeicherten Linientypen und Ihrer PC-Ausrüstung kann dies einige Zeit in Anspruch "
                             "nehmen!"));
    EXPECT_EQ(lt.DbStruct(), (FieldList{{"NR", 'N', 4, 0}, {"LTYP", 'C', 80, 0}, {"LINDAT", 'C', 50, 0}}));
    EXPECT_EQ(lt.RecCount(), 0);
    EXPECT_TRUE(exists("LINTYP.NTX"));
    EXPECT_TRUE(exists("LINTYPN.NTX"));
    using Orders = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(orders(lt), (Orders{{"LINTYP", "STR(NR,4,0)"}, {"LINTYPN", "UPPER(LINDAT)+UPPER(LTYP)"}}));
    // After Init the first order, LINTYP, is the current one.
    EXPECT_EQ(lt.IndexOrd(), 1);
    lt.Close();

    dbLinTyp again;
    ASSERT_TRUE(again.Init());
    EXPECT_EQ(box.entries().size(), 1);
}

TEST_F(AuxServers, OneMissingLineTypeIndexRebuildsBothAndNumberSeeksWork)
{
    // The table exists but LINTYPN.NTX is missing and LINTYP.NTX has the wrong key. Init must
    // rebuild both without a message, since it creates no table.
    ASSERT_TRUE(Table::Create(path("LINTYP.DBF"), dbLinTyp::fieldList(), "DBFNTX"));
    {
        MyServer s;
        ASSERT_TRUE(s.Init(path("LINTYP.DBF"), true));
        for (int n : {120, 12, 3}) {
            ASSERT_TRUE(s.Append());
            s.FieldPut(Symbol("NR"), n);
            s.FieldPut(Symbol("LTYP"), QStringLiteral("TYP%1").arg(n));
            s.FieldPut(Symbol("LINDAT"), "pd.lin");
        }
        // A number index on the wrong key: it must be built anew with the other.
        ASSERT_TRUE(s.CreateIndex(path("LINTYP.NTX"), "LTYP"));
    }
    platform::RecordingMessages box;
    dbLinTyp lt;
    ASSERT_TRUE(lt.Init());
    EXPECT_TRUE(box.entries().isEmpty());
    EXPECT_EQ(lt.OrderKey(), QStringLiteral("STR(NR,4,0)"));
    // STR(NR,4,0) pads 12 to "  12", so the seek value has to carry the same two leading spaces.
    ASSERT_TRUE(lt.Seek(Value("  12")));
    EXPECT_EQ(lt.FieldGetTrim(Symbol("LTYP")), Value("TYP12"));
    EXPECT_EQ(numbers(lt, "NR"), (QStringList{"3", "12", "120"}));
}

// --- code assignment and translation ------------------------------------------

TEST_F(AuxServers, MissingAssignmentTablesLeaveTheServersUnopened)
{
    // Without their tables, both servers fail Init, report false from Status and find nothing. The
    // directory stays empty, so neither a table nor an index is made.
    dbNutzZuOrd nutz;
    EXPECT_FALSE(nutz.Init());
    EXPECT_FALSE(nutz.Status());
    EXPECT_FALSE(nutz.Seek(Value("WALD")));
    EXPECT_FALSE(exists("NUTZZUOR.NTX"));
    dbQuenmark quen;
    EXPECT_FALSE(quen.Init());
    EXPECT_FALSE(quen.Status());
    EXPECT_FALSE(quen.Seek(Value("A1")));
    EXPECT_TRUE(quen.FieldGetTrim(Symbol("CODE_NR")).toString().isEmpty());
    EXPECT_FALSE(exists("Quenmark.CDX"));
    EXPECT_TRUE(platform::listFiles(dir.path(), "*").isEmpty());
}

TEST_F(AuxServers, LandUseAssignmentBuildsItsIndexAndFindsCodesInAnyCase)
{
    // The table is created with the default driver. The index made for it is NUTZZUOR.NTX, in
    // uppercase, while the table is NutzZuOr.DBF.
    ASSERT_TRUE(Table::Create(path("NutzZuOr.DBF"), {{"NUTZUNG", 'C', 10, 0}, {"CODE_NR", 'C', 10, 0}}));
    {
        MyServer s;
        ASSERT_TRUE(s.Init(path("NutzZuOr.DBF")));
        for (auto [use, code] : {std::pair{"wald", "0410"}, std::pair{"Acker", "0420"}}) {
            ASSERT_TRUE(s.Append());
            s.FieldPut(Symbol("NUTZUNG"), use);
            s.FieldPut(Symbol("CODE_NR"), code);
        }
    }
    dbNutzZuOrd nutz;
    ASSERT_TRUE(nutz.Init());
    EXPECT_TRUE(nutz.Status());
    EXPECT_TRUE(exists("NUTZZUOR.NTX"));
    EXPECT_EQ(nutz.OrderKey(), QStringLiteral("UPPER(NUTZUNG)"));
    // The key is UPPER(NUTZUNG), so seeking "WALD" finds the row stored as "wald".
    ASSERT_TRUE(nutz.Seek(Value("WALD")));
    EXPECT_EQ(nutz.FieldGetTrim(Symbol("CODE_NR")), Value("0410"));
    ASSERT_TRUE(nutz.Seek(Value("ACKER")));
    EXPECT_EQ(nutz.FieldGetTrim(Symbol("CODE_NR")), Value("0420"));
    EXPECT_FALSE(nutz.Seek(Value("WIESE")));
}

TEST_F(AuxServers, QuenmarkTableIsFoundWhateverTheCaseOfItsFileNames)
{
    struct Case {
        const char *table;
        const char *existingBag;  // nullptr: none
    };
    // The cases cover a lowercase and an uppercase table name, each with no bag, and existing bags
    // with differently cased names.
    for (const Case &c : {Case{"quenmark.DBF", nullptr}, Case{"QUENMARK.DBF", nullptr},
                          Case{"quenmark.DBF", "Quenmark.CDX"}, Case{"quenmark.DBF", "QUENMARK.cdx"}}) {
        SCOPED_TRACE(std::string(c.table) + " " + (c.existingBag ? c.existingBag : "-"));
        for (const QString &f : platform::listFiles(dir.path(), "*"))
            ASSERT_TRUE(platform::eraseFile(path(f)).ok());
        ASSERT_TRUE(Table::Create(path(c.table), {{"SB_CODE", 'C', 6, 0}, {"CODE_NR", 'C', 10, 0}}, "DBFCDX"));
        {
            MyServer s;
            ASSERT_TRUE(s.Init(path(c.table), true, false, "DBFCDX"));
            ASSERT_TRUE(s.Append());
            s.FieldPut(Symbol("SB_CODE"), "a12");
            s.FieldPut(Symbol("CODE_NR"), "0710");
            if (c.existingBag) {
                // The existing bag already holds an order with the key the server uses, so it has
                // to be kept unchanged, as checked below.
                ASSERT_TRUE(s.CreateOrder("sb_code", path(c.existingBag), "UPPER(SB_CODE)"));
            }
        }
        const QByteArray bag = c.existingBag ? bytes(c.existingBag) : QByteArray();
        dbQuenmark quen;
        ASSERT_TRUE(quen.Init()) << quen.lastError().toStdString();
        EXPECT_TRUE(quen.Status());
        // Exactly one bag is expected: the existing one under its own name, or a new
        // "Quenmark.CDX" when there was none.
        EXPECT_EQ(platform::listFiles(dir.path(), "*.CDX"),
                  QStringList{c.existingBag ? c.existingBag : "Quenmark.CDX"});
        if (c.existingBag) {
            EXPECT_EQ(bytes(c.existingBag), bag);
        }
        EXPECT_EQ(quen.OrderKey(), QStringLiteral("UPPER(SB_CODE)"));
        ASSERT_TRUE(quen.Seek(Value("A12")));
        EXPECT_EQ(quen.FieldGetTrim(Symbol("CODE_NR")), Value("0710"));
    }
}

// --- drawing register and hatch bitmaps ---------------------------------------

TEST_F(AuxServers, DrawingRegisterIsCreatedWithItsNoteFieldAndIndex)
{
    // The drawing register is placed under the CDBKPATH global. The trailing slash is part of the
    // value given.
    vexaclas::SetGlobal(Symbol("CDBKPATH"), Value(dir.path() + QLatin1Char('/')));
    dbZeichn z;
    ASSERT_TRUE(z.Init()) << z.lastError().toStdString();
    EXPECT_TRUE(exists("ZEICHN.DBF"));
    EXPECT_TRUE(exists("ZEICHN.DBT"));
    EXPECT_TRUE(exists("ZEICHN.NTX"));
    EXPECT_EQ(z.DbStruct(), (FieldList{{"P_NR", 'N', 8, 0},
                                       {"Z_NAME", 'C', 100, 0},
                                       {"D_ERSTELL", 'D', 8, 0},
                                       {"T_ERSTELL", 'C', 8, 0},
                                       {"D_BEARB", 'D', 8, 0},
                                       {"T_BEARB", 'C', 8, 0},
                                       {"ZINFO", 'M', 10, 0}}));
    EXPECT_EQ(z.OrderKey(), QStringLiteral("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)"));
    ASSERT_TRUE(z.Append());
    z.FieldPut(Symbol("Z_NAME"), "PLAN1.DWG");
    z.FieldPut(Symbol("ZINFO"), "Entwurf für den Rat");
    z.Close();
    dbZeichn again;
    ASSERT_TRUE(again.Init());
    // The memo field keeps its note in ZEICHN.DBT across closing and reopening. The reopened
    // server stands on the only record.
    EXPECT_EQ(again.FieldGet(Symbol("ZINFO")), Value("Entwurf für den Rat"));
}

TEST_F(AuxServers, DrawingRegisterOrderAndIndexRebuild)
{
    struct Row {
        int project;
        const char *name;
        QDate edited;
    };
    // Worked order for the key STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB): project 999 comes first,
    // then apfel, then the three BPLAN rows. Among those, the empty date sorts first, then
    // 20001231, then 20010501. An empty date prints as nothing, which leaves the trailing space in
    // the expected strings.
    const Row rows[] = {{1000, "Bplan.dwg", QDate(2001, 5, 1)}, {1000, "apfel.dwg", QDate()},
                        {999, "zz.dwg", QDate(2003, 1, 1)},    {1000, "Bplan.dwg", QDate(2000, 12, 31)},
                        {1000, "BPLAN.DWG", QDate()}};
    {
        dbZeichn z;
        ASSERT_TRUE(z.Init());
        for (const Row &r : rows) {
            ASSERT_TRUE(z.Append());
            z.FieldPut(Symbol("P_NR"), r.project);
            z.FieldPut(Symbol("Z_NAME"), r.name);
            z.FieldPut(Symbol("D_BEARB"), r.edited);
        }
    }
    const QByteArray table = bytes("ZEICHN.DBF");
    const QStringList expected = {"999 zz.dwg 20030101", "1000 apfel.dwg ", "1000 BPLAN.DWG ",
                                  "1000 Bplan.dwg 20001231", "1000 Bplan.dwg 20010501"};
    // The first pass uses the existing index. The second erases it, so Init must rebuild it with
    // the same order.
    for (bool dropIndex : {false, true}) {
        SCOPED_TRACE(dropIndex);
        if (dropIndex) {
            ASSERT_TRUE(platform::eraseFile(path("ZEICHN.NTX")).ok());
        }
        dbZeichn z;
        ASSERT_TRUE(z.Init());
        QStringList seen;
        for (z.GoTop(); !z.EoF(); z.Skip())
            seen << QStringLiteral("%1 %2 %3")
                        .arg(z.FieldGet(Symbol("P_NR")).toInteger())
                        .arg(z.FieldGetTrim(Symbol("Z_NAME")).toString(),
                             z.FieldGet(Symbol("D_BEARB")).toDate().date.toString("yyyyMMdd"));
        EXPECT_EQ(seen, expected);
        // The key is "    1000" from STR(1000,8,0), the name padded to the field's 100 characters,
        // and eight blanks for an empty date. Finding it shows that an empty date is keyed as
        // blanks.
        QString key = QStringLiteral("    1000") + QStringLiteral("BPLAN.DWG").leftJustified(100) + "        ";
        ASSERT_TRUE(z.Seek(Value(key)));
        EXPECT_TRUE(z.FieldGet(Symbol("D_BEARB")).toDate().isEmpty());
        EXPECT_EQ(z.OrderCount(), 1);
    }
    // The table file is byte for byte unchanged, so opening it and rebuilding its index do not
    // rewrite the rows.
    EXPECT_EQ(bytes("ZEICHN.DBF"), table);
}

TEST_F(AuxServers, HatchBitmapsAreNotCreatedOnOpenAndKeepEveryByte)
{
    dbSchraffBmp s;
    // Init fails on a missing table and does not create it. Only CreateDbSchraffBmp makes the
    // table.
    EXPECT_FALSE(s.Init());
    EXPECT_FALSE(exists("SCHRAFFBMP.DBF"));

    s.CreateDbSchraffBmp();
    EXPECT_TRUE(exists("SCHRAFFBMP.FPT"));
    EXPECT_FALSE(exists("SCHRAFFBMP.CDX"));
    // The bitmap mixes a NUL, CR LF and a 600-byte run of one repeated byte, all of which must
    // come back exactly as written.
    QByteArray bitmap("BM\x1a\x00\x1a\x1a\xff\r\n", 9);
    bitmap += QByteArray(600, '\x1a');
    {
        dbSchraffBmp w;
        ASSERT_TRUE(w.Init()) << w.lastError().toStdString();
        EXPECT_EQ(w.DbStruct(), (FieldList{{"CODE_NR", 'N', 4, 0}, {"NAME", 'C', 220, 0}, {"BMP", 'M', 10, 0}}));
        ASSERT_TRUE(w.Append());
        w.FieldPut(Symbol("CODE_NR"), 31);
        // Writing goes through putMemoBytes with raw bytes, not through FieldPut with text, and
        // memoBytes reads the memo back for a byte-for-byte comparison.
        ASSERT_TRUE(w.table().putMemoBytes(w.FieldPos(Symbol("BMP")), bitmap));
    }
    dbSchraffBmp r;
    ASSERT_TRUE(r.Init());
    EXPECT_EQ(r.Driver(), QStringLiteral("DBFCDX"));
    EXPECT_EQ(r.table().memoKind(), platform::xbase::MemoKind::Fpt);
    EXPECT_EQ(r.table().memoBytes(r.FieldPos(Symbol("BMP"))), bitmap);
    // The table is created without a bag and opened without orders.
    EXPECT_EQ(r.OrderCount(), 0);
}
