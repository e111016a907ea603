// Index files as orders of a table: NTX files and CDX bags created, opened,
// kept up to date and rebuilt through the table.
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace platform::xbase;

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class IndexTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setProgramDirectory(dir.path());
        setDeletedHiddenDefault(true);
    }
    void TearDown() override { setProgramDirectory({}); }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // NR N4, NAME C20, D date; rows {name, nr, date}
    struct Row {
        const char *name;
        int nr;
        QDate date;
    };
    void makeTable(const QString &name, const std::vector<Row> &rows, const QString &driver = {})
    {
        const FieldList fields = {{"NR", 'N', 4, 0}, {"NAME", 'C', 20, 0}, {"D", 'D', 8, 0}};
        ASSERT_TRUE(Table::Create(name, fields, driver));
        Table t;
        ASSERT_TRUE(t.Open(name, false, false, driver));
        for (const Row &r : rows) {
            ASSERT_TRUE(t.Append());
            t.FieldPut("NAME", QString::fromUtf8(r.name));
            t.FieldPut("NR", r.nr);
            t.FieldPut("D", Value(Date{r.date}));
        }
        ASSERT_TRUE(t.Close());
    }

    // Record numbers in the controlling order.
    static std::vector<std::int64_t> walk(Table &t)
    {
        std::vector<std::int64_t> out;
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            out.push_back(t.RecNo());
        return out;
    }
    static std::vector<std::int64_t> walkBack(Table &t)
    {
        std::vector<std::int64_t> out;
        for (t.GoBottom(); !t.BoF() && !t.EoF(); t.Skip(-1))
            out.push_back(t.RecNo());
        return out;
    }

    QTemporaryDir dir;
};

const std::vector<IndexTest::Row> kPeople = {
    {"meyer", 30, QDate(2020, 5, 1)},  // 1
    {"Adler", 7, QDate()},             // 2
    {"Müller", 30, QDate(2019, 1, 2)}, // 3
    {"adler", 12, QDate(2021, 3, 4)},  // 4
    {"Zander", 5, QDate(2020, 5, 1)},  // 5
};
}  // namespace

TEST_F(IndexTest, NtxOrdersSortSeekAndKeepEqualKeysInRecordOrder)
{
    makeTable("PEOPLE", kPeople);
    Table t;
    ASSERT_TRUE(t.Open("PEOPLE"));
    QString err;
    ASSERT_TRUE(CreateIndex(t, "PNAME", "UPPER(NAME)", &err)) << err.toStdString();
    EXPECT_TRUE(fileExists(path("PNAME.NTX")));
    // ADLER (2, 4 by record), MEYER, MÜLLER (Ü sorts after E in cp1252), ZANDER
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{2, 4, 1, 3, 5}));
    EXPECT_EQ(walkBack(t), (std::vector<std::int64_t>{5, 3, 1, 4, 2}));

    struct Case {
        const char *key;
        bool found;
        std::int64_t recNo;  // 0: end of file
    };
    const Case cases[] = {{"ADLER", true, 2}, {"AD", true, 2}, {"MÜ", true, 3}, {"M", true, 1},
                          {"B", false, 0},    {"ZZ", false, 0}, {"", true, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(t.Seek(Value(QString::fromUtf8(c.key))), c.found) << c.key;
        EXPECT_EQ(t.Found(), c.found) << c.key;
        EXPECT_EQ(c.recNo == 0 ? t.EoF() : t.RecNo() == c.recNo, true) << c.key;
    }
    EXPECT_TRUE(t.Seek(Value("ADLER"), false, true));  // the last of the equal keys
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_TRUE(t.Seek(Value("B"), true) == false && !t.EoF() && t.RecNo() == 1);  // soft seek

    // numeric and date keys
    ASSERT_TRUE(CreateIndex(t, "PNR", "STR(NR,4,0)+UPPER(NAME)", &err)) << err.toStdString();
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{5, 2, 4, 1, 3}));
    EXPECT_TRUE(t.Seek(Value("  30")));
    EXPECT_EQ(t.RecNo(), 1);
    ASSERT_TRUE(CreateIndex(t, "PDATE", "DTOS(D)", &err)) << err.toStdString();
    EXPECT_EQ(walk(t).front(), 2);  // the empty date gives 8 blanks and sorts first
    EXPECT_TRUE(t.Seek(Value("20200501")));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_TRUE(t.Seek(Value("        ")));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_FALSE(t.Seek(Value(5)));  // a number does not fit a text key
}

// In shared use a seek reads the record it finds at the first look at it
// (a field, or the deletion flag where deleted records are hidden): another
// handle's change made before that look shows, one made after it only once
// the record is read again (as after every move), and the bytes are never
// those of a record looked at before.
TEST_F(IndexTest, ASharedSeekReadsTheRecordAtTheFirstLookAtIt)
{
    struct Case {
        const char *what;
        bool hideDeleted;  // the seek looks at the deletion flag
        bool look;         // a field is read before the other handle's change
        std::function<bool(Table &)> reread;  // after the change; nullptr: none
        bool changeAgain;  // another change after the re-read, before the look
        int nr;            // NR seen at the end
    };
    const auto seekAgain = [](Table &t) { return t.Seek(Value("MÜ")); };
    const std::vector<Case> cases = {
        {"no look before the change", false, false, nullptr, false, 31},
        {"the seek looks at the deletion flag", true, false, nullptr, false, 30},
        {"a look before the change", false, true, nullptr, false, 30},
        {"Skip(0)", false, true, [](Table &t) { return t.Skip(0); }, false, 31},
        {"Refresh", false, true, [](Table &t) { return t.Refresh(); }, false, 31},
        {"RLock", false, true, [](Table &t) { return t.RLock() && t.Unlock(); }, false, 31},
        {"FLock", false, true, [](Table &t) { return t.FLock() && t.Unlock(); }, false, 31},
        {"another seek", false, true, seekAgain, false, 31},
        {"a re-read reads at the next look", false, true, [](Table &t) { return t.Skip(0); }, true, 32},
        {"a seek reads at the next look", false, true, seekAgain, true, 32},
    };
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        const QString name = QStringLiteral("SEEN_%1").arg(QLatin1String(driver + 3));
        makeTable(name, kPeople, QLatin1String(driver));
        Table t, other;
        ASSERT_TRUE(t.Open(name, true, false, QLatin1String(driver)));
        QString err;
        ASSERT_TRUE(std::strcmp(driver, "DBFCDX") == 0 ? CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)
                                                      : CreateIndex(t, name, "UPPER(NAME)", &err))
            << err.toStdString();
        ASSERT_TRUE(other.Open(name, true, false, QLatin1String(driver)));
        ASSERT_TRUE(other.GoTo(3));
        const auto change = [&](int nr) { return other.FieldPut("NR", nr) && other.SaveRecord(); };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(driver) + ": " + c.what);
            ASSERT_TRUE(change(30));
            t.setDeletedHidden(c.hideDeleted);
            ASSERT_TRUE(t.GoTo(5));
            ASSERT_EQ(t.FieldGet("NR"), Value(5));  // the buffers hold another record
            ASSERT_TRUE(t.Seek(Value("MÜ")));
            ASSERT_EQ(t.RecNo(), 3);
            if (c.look) {
                EXPECT_EQ(t.FieldGet("NR"), Value(30));
            }
            ASSERT_TRUE(change(31));
            if (c.reread) {
                ASSERT_TRUE(c.reread(t)) << t.lastError().toStdString();
            }
            if (c.changeAgain) {
                ASSERT_TRUE(change(32));
            }
            EXPECT_EQ(t.FieldGet("NR"), Value(c.nr));
            EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("Müller")));
        }
    }
}

// A record locked after a shared seek, before any look at it, is read under
// the lock: the write keeps another handle's change made before the lock and
// changes only the field put. So is one whose lock was given back after the
// seek, by the write's own lock.
TEST_F(IndexTest, ARecordLockedAfterASharedSeekIsWrittenWithOnlyTheFieldsPut)
{
    struct Case {
        const char *what;
        bool heldAtSeek;  // locked at the seek and given back after it
        std::function<bool(Table &)> lock;  // after the other handle's change; nullptr: the write's own
    };
    const std::vector<Case> cases = {
        {"RLock()", false, [](Table &t) { return t.RLock(); }},
        {"RLock(3)", false, [](Table &t) { return t.RLock(3); }},
        {"FLock", false, [](Table &t) { return t.FLock(); }},
        {"the write's own lock", false, nullptr},
        {"held at the seek, given back", true, nullptr},
        {"held at the seek, given back, locked again", true, [](Table &t) { return t.RLock(); }},
    };
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        const QString name = QStringLiteral("LOCK_%1").arg(QLatin1String(driver + 3));
        makeTable(name, kPeople, QLatin1String(driver));
        Table t, other, check;
        ASSERT_TRUE(t.Open(name, true, false, QLatin1String(driver)));
        t.setDeletedHidden(false);
        QString err;
        ASSERT_TRUE(std::strcmp(driver, "DBFCDX") == 0 ? CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)
                                                      : CreateIndex(t, name, "UPPER(NAME)", &err))
            << err.toStdString();
        ASSERT_TRUE(other.Open(name, true, false, QLatin1String(driver)));
        ASSERT_TRUE(check.Open(name, true, true, QLatin1String(driver)));
        ASSERT_TRUE(other.GoTo(3));
        int round = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(driver) + ": " + c.what);
            const QString renamed = QStringLiteral("Müller%1").arg(++round);
            ASSERT_TRUE(t.GoTo(5));
            ASSERT_EQ(t.FieldGet("NR"), Value(5));  // the buffers hold another record
            if (c.heldAtSeek) {
                ASSERT_TRUE(t.RLock(3));
            }
            ASSERT_TRUE(t.Seek(Value("MÜ")));
            ASSERT_EQ(t.RecNo(), 3);
            if (c.heldAtSeek) {
                ASSERT_TRUE(t.Unlock());
            }
            ASSERT_TRUE(other.FieldPut("NAME", renamed) && other.SaveRecord()) << other.lastError().toStdString();
            if (c.lock) {
                ASSERT_TRUE(c.lock(t)) << t.lastError().toStdString();
            }
            ASSERT_TRUE(t.FieldPut("NR", 40 + round));
            ASSERT_TRUE(t.SaveRecord()) << t.lastError().toStdString();
            ASSERT_TRUE(t.Unlock());
            ASSERT_TRUE(check.GoTo(3));
            EXPECT_EQ(check.FieldGetTrim("NAME"), Value(renamed));
            EXPECT_EQ(check.FieldGet("NR"), Value(40 + round));
            ASSERT_TRUE(check.GoTo(5));
            EXPECT_EQ(check.FieldGetTrim("NAME"), Value(QStringLiteral("Zander")));
            EXPECT_EQ(check.FieldGet("NR"), Value(5));
        }
    }
}

TEST_F(IndexTest, OpenOrdersFollowAppendsChangesDeletesAndRecalls)
{
    makeTable("PEOPLE", kPeople);
    Table t;
    ASSERT_TRUE(t.Open("PEOPLE"));
    QString err;
    ASSERT_TRUE(CreateIndex(t, "PNR", "STR(NR,4,0)", &err)) << err.toStdString();
    ASSERT_TRUE(SetIndex(t, "PNAME.NTX", &err) == false);  // not there yet
    ASSERT_TRUE(CreateOrder(t, "NAME", "PEOPLE", "UPPER(NAME)", &err)) << err.toStdString();
    ASSERT_TRUE(SetIndex(t, "PNR", &err)) << err.toStdString();
    ASSERT_EQ(t.orderCount(), 2);

    ASSERT_TRUE(t.Append());
    t.FieldPut("NAME", "Becker");
    t.FieldPut("NR", 1);
    ASSERT_TRUE(t.GoTo(1));  // the move writes the new record and its keys
    t.FieldPut("NAME", "Aal");  // record 1 moves to the front by name
    ASSERT_TRUE(t.SaveRecord());
    ASSERT_TRUE(t.GoTo(5));
    ASSERT_TRUE(t.Delete());

    ASSERT_TRUE(t.SetOrder("name"));
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{1, 2, 4, 6, 3}));
    ASSERT_TRUE(t.SetOrder("PNR"));
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{6, 2, 4, 1, 3}));
    t.setDeletedHidden(false);
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{6, 5, 2, 4, 1, 3}));
    ASSERT_TRUE(t.GoTo(5));
    ASSERT_TRUE(t.Recall());
    t.setDeletedHidden(true);
    EXPECT_EQ(walk(t).size(), 6u);

    // A record whose key changed moves on from its new place in the order.
    ASSERT_TRUE(t.SetOrder("NAME"));
    ASSERT_TRUE(t.Seek(Value("ADLER")));
    t.FieldPut("NAME", "Neumann");
    ASSERT_TRUE(t.Skip(1));
    EXPECT_EQ(t.FieldGetTrim("NAME").toString(), QStringLiteral("Zander"));
    ASSERT_TRUE(t.Close());

    // Everything survives a reopen.
    Table again;
    ASSERT_TRUE(again.Open("PEOPLE"));
    ASSERT_TRUE(SetIndex(again, "PNR", &err)) << err.toStdString();
    ASSERT_TRUE(SetIndex(again, "people.cdx", &err)) << err.toStdString();
    ASSERT_TRUE(again.SetOrder("NAME"));
    EXPECT_EQ(walk(again), (std::vector<std::int64_t>{1, 4, 6, 3, 2, 5}));
}

TEST_F(IndexTest, StaleAndDamagedIndexesAreRebuiltOnOpen)
{
    makeTable("PEOPLE", kPeople);
    QString err;
    {
        Table t;
        ASSERT_TRUE(t.Open("PEOPLE"));
        ASSERT_TRUE(CreateIndex(t, "PNAME", "UPPER(NAME)", &err));
    }
    {
        Table t;  // a change made without the index open
        ASSERT_TRUE(t.Open("PEOPLE"));
        ASSERT_TRUE(t.Append());
        t.FieldPut("NAME", "Abel");
    }
    {
        Table t;  // read-only: refused, not rebuilt
        ASSERT_TRUE(t.Open("PEOPLE", std::nullopt, true));
        const QByteArray stale = readFile(path("PNAME.NTX"));
        EXPECT_FALSE(SetIndex(t, "PNAME", &err));
        EXPECT_TRUE(err.contains(QStringLiteral("PNAME.NTX"))) << err.toStdString();
        EXPECT_EQ(readFile(path("PNAME.NTX")), stale);
    }
    Table t;
    ASSERT_TRUE(t.Open("PEOPLE"));
    ASSERT_TRUE(SetIndex(t, "PNAME", &err)) << err.toStdString();
    EXPECT_TRUE(t.Seek(Value("ABEL")));
    EXPECT_EQ(t.RecNo(), 6);
    t.Close();

    // Pages overwritten with garbage: the header still names the key. Only
    // an exclusive writable open rebuilds it; a shared or read-only one
    // fails naming the file and leaves it as it is.
    {
        QFile f(path("PNAME.NTX"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(1024);
        f.write(QByteArray(1024, '\x7f'));
    }
    const QByteArray damaged = readFile(path("PNAME.NTX"));
    for (const auto &[shared, readOnly] : {std::pair{true, false}, {true, true}, {false, true}}) {
        ASSERT_TRUE(t.Open("PEOPLE", shared, readOnly));
        err.clear();
        EXPECT_FALSE(SetIndex(t, "PNAME", &err)) << shared << readOnly;
        EXPECT_TRUE(err.contains(QStringLiteral("PNAME.NTX"))) << err.toStdString();
        EXPECT_EQ(t.orderCount(), 0);
        t.Close();
        EXPECT_EQ(readFile(path("PNAME.NTX")), damaged);
    }
    ASSERT_TRUE(t.Open("PEOPLE", false));
    ASSERT_TRUE(SetIndex(t, "PNAME", &err)) << err.toStdString();
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{6, 2, 4, 1, 3, 5}));
    t.Close();

    // A file that is no index at all is refused with a message naming it.
    {
        QFile f(path("PNAME.NTX"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not an index");
    }
    ASSERT_TRUE(t.Open("PEOPLE"));
    EXPECT_FALSE(SetIndex(t, "PNAME", &err));
    EXPECT_TRUE(err.contains(QStringLiteral("PNAME.NTX"))) << err.toStdString();
    EXPECT_EQ(t.orderCount(), 0);
    EXPECT_EQ(walk(t).size(), 6u);  // the table itself is fine
}

TEST_F(IndexTest, StructuralBagOpensWithTheTableAndTagNamesIgnoreCase)
{
    makeTable("FlBilDef", kPeople, "DBFCDX");
    QString err;
    {
        Table t;
        ASSERT_TRUE(t.Open("FlBilDef", std::nullopt, false, "DBFCDX"));
        ASSERT_TRUE(CreateOrder(t, "FlBiln", "FlBilDef", "STR(NR,4,0)+UPPER(NAME)", &err)) << err.toStdString();
        ASSERT_TRUE(CreateOrder(t, "sb_code", {}, "upper(name)", &err)) << err.toStdString();
        EXPECT_EQ(t.orderCount(), 2);
    }
    Table t;
    ASSERT_TRUE(t.Open("flbildef", std::nullopt, false, "DBFCDX"));
    ASSERT_TRUE(OpenStructuralBag(t, &err)) << err.toStdString();
    ASSERT_EQ(t.orderCount(), 2);
    ASSERT_TRUE(SetIndex(t, "FLBILDEF.CDX", &err));  // again: harmless
    EXPECT_EQ(t.orderCount(), 2);
    EXPECT_TRUE(t.SetOrder("FLBILN"));
    EXPECT_TRUE(t.SetOrder("SB_CODE"));
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{2, 4, 1, 3, 5}));
    ASSERT_TRUE(t.SetOrder("flbilN"));
    EXPECT_TRUE(t.Seek(Value("  30MÜ")));
    EXPECT_EQ(t.RecNo(), 3);
    // Replacing a tag keeps one order of that name.
    ASSERT_TRUE(CreateOrder(t, "SB_CODE", {}, "upper(name)", &err)) << err.toStdString();
    EXPECT_EQ(t.orderCount(), 2);
    t.Close();

    // A damaged structural bag fails the table's open naming it and stays as
    // it is: its tags cannot be rebuilt without it.
    {
        QFile f(resolvePath(path("FlBilDef.cdx")));
        ASSERT_TRUE(f.exists());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(1024, '\xff'));
    }
    const QByteArray damaged = readFile(resolvePath(path("FlBilDef.cdx")));
    EXPECT_FALSE(t.Open("FlBilDef", false, false, "DBFCDX"));
    EXPECT_TRUE(t.lastError().contains(QStringLiteral("FlBilDef.cdx"), Qt::CaseInsensitive))
        << t.lastError().toStdString();
    EXPECT_FALSE(t.Used());
    EXPECT_EQ(readFile(resolvePath(path("FlBilDef.cdx"))), damaged);
}

TEST_F(IndexTest, TheStructuralBagTakesTheTableFilesBaseNameAsItStands)
{
    // Other programs look for the bag under the table's own base name; the
    // extension follows the case of the table's.
    const struct {
        const char *table, *bag;
    } cases[] = {{"FL_Plan3.DBF", "FL_Plan3.CDX"}, {"plan.dbf", "plan.cdx"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        makeTable(QString::fromLatin1(c.table), kPeople, "DBFCDX");
        QString err;
        {
            Table t;
            ASSERT_TRUE(t.Open(QString::fromLatin1(c.table), std::nullopt, false, "DBFCDX"));
            ASSERT_TRUE(CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)) << err.toStdString();
        }
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).contains(QString::fromLatin1(c.bag)))
            << QDir(dir.path()).entryList(QDir::Files).join(u' ').toStdString();
        Table t;
        ASSERT_TRUE(t.Open(QString::fromLatin1(c.table), std::nullopt, false, "DBFCDX"));
        EXPECT_EQ(t.orderCount(), 1);
    }
    // A bag an earlier version wrote in capitals still opens with its table.
    ASSERT_TRUE(QFile::rename(path("FL_Plan3.CDX"), path("FL_PLAN3.CDX")));
    Table t;
    ASSERT_TRUE(t.Open("FL_Plan3.DBF", std::nullopt, false, "DBFCDX"));
    EXPECT_EQ(t.orderCount(), 1);
}

TEST_F(IndexTest, LongKeysOfTheSystem)
{
    // PROJEKTE.NTX on a C256 name and the 163-character balance schema key.
    const FieldList fields = {{"P_NR", 'N', 8, 0}, {"NAME", 'C', 256, 0}, {"BIL_NR", 'N', 3, 0},
                              {"CODE_NR", 'C', 5, 0}, {"PARENTNAME", 'C', 155, 0}};
    ASSERT_TRUE(Table::Create("PROJEKTE", fields, "DBFCDX"));
    Table t;
    ASSERT_TRUE(t.Open("PROJEKTE", false, false, "DBFCDX"));
    const QString longName = QString(250, QLatin1Char('x'));
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(t.Append());
        t.FieldPut("NAME", longName + QString::number(39 - i));
        t.FieldPut("P_NR", 1000 + i);
        t.FieldPut("BIL_NR", i % 3);
        t.FieldPut("CODE_NR", QStringLiteral("0%1").arg(i % 7));
        t.FieldPut("PARENTNAME", QStringLiteral("ROOT"));
    }
    QString err;
    ASSERT_TRUE(CreateIndex(t, "PROJEKTE.NTX", "UPPER(NAME)", &err)) << err.toStdString();
    EXPECT_TRUE(t.Seek(Value((longName + QStringLiteral("0")).toUpper())));
    EXPECT_EQ(t.RecNo(), 40);
    ASSERT_TRUE(CreateOrder(t, "FLBILN", {}, "STR(BIL_NR,3,0)+CODE_NR+PARENTNAME", &err)) << err.toStdString();
    EXPECT_EQ(std::dynamic_pointer_cast<IndexOrder>(t.order(t.currentOrder()))->keyWidth(), 163);
    EXPECT_TRUE(t.Seek(Value("  2")));
    EXPECT_EQ(t.FieldGet("BIL_NR"), Value(2));
    EXPECT_EQ(walk(t).size(), 40u);
}

TEST_F(IndexTest, TwoProcessesAppendingThroughOneBagLoseNothing)
{
    makeTable("SHARED", {}, "DBFCDX");
    {
        Table t;
        ASSERT_TRUE(t.Open("SHARED", false, false, "DBFCDX"));
        QString err;
        ASSERT_TRUE(CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)) << err.toStdString();
    }
    auto work = [&](const char *prefix) {
        Table t;
        if (!t.Open("SHARED", true, false, "DBFCDX") || !OpenStructuralBag(t))
            return false;
        for (int i = 0; i < 200; ++i) {
            if (!t.Append())
                return false;
            t.FieldPut("NAME", QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 3, 10, QLatin1Char('0')));
            t.FieldPut("NR", i);
            if (!t.Commit() || !t.Unlock())
                return false;
        }
        return t.Close();
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(work("B") ? 0 : 1);
    const bool mine = work("A");
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Table t;
    ASSERT_TRUE(t.Open("SHARED", true, false, "DBFCDX"));
    ASSERT_TRUE(OpenStructuralBag(t));
    ASSERT_TRUE(t.SetOrder("NAME"));
    EXPECT_EQ(t.RecCount(), 400);
    EXPECT_EQ(walk(t).size(), 400u);
    EXPECT_TRUE(t.Seek(Value("A199")));
    EXPECT_TRUE(t.Seek(Value("B000")));
    EXPECT_FALSE(t.Seek(Value("C")));
}

TEST_F(IndexTest, OpeningIndexesWhileAnotherProcessAppendsMakesNoAppendFail)
{
    // A handle opening an index compares its key count with the record count
    // while the other process appends. The counts may differ for a moment;
    // that must not make the opener lock the file, which fails the appends.
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        SCOPED_TRACE(driver);
        const QString name = QStringLiteral("BUSY%1").arg(driver[3] == 'C' ? 2 : 1);
        const QString drv = QLatin1String(driver);
        const bool ntx = driver[3] == 'N';
        makeTable(name, {}, drv);
        {
            Table t;
            ASSERT_TRUE(t.Open(name, false, false, drv));
            QString err;
            const bool made = ntx ? CreateIndex(t, name, "UPPER(NAME)", &err)
                                  : CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err);
            ASSERT_TRUE(made) << err.toStdString();
        }
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Opens and closes until the appender closes its end of the pipe.
            ::close(done[1]);
            pollfd p{done[0], POLLIN, 0};
            int opened = 0;
            while (::poll(&p, 1, 0) == 0 || opened < 20) {
                Table t;
                if (!t.Open(name, true, false, drv) || (ntx && !SetIndex(t, name)) || t.orderCount() != 1)
                    _exit(1);
                ++opened;
            }
            _exit(0);
        }
        ::close(done[0]);
        Table t;
        int status = 0;
        {
            auto reap = qScopeGuard([&] {
                ::close(done[1]);
                waitpid(child, &status, 0);
            });
            ASSERT_TRUE(t.Open(name, true, false, drv));
            ASSERT_TRUE(!ntx || SetIndex(t, name));
            // No commit in between: the appends follow each other closely.
            for (int i = 0; i < 1000; ++i) {
                ASSERT_TRUE(t.Append()) << i << ": " << t.lastError().toStdString();
                t.FieldPut("NAME", QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
                ASSERT_TRUE(t.Unlock()) << t.lastError().toStdString();
            }
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(walk(t).size(), 1000u);
        EXPECT_TRUE(t.Seek(Value("N999")));
    }
}

TEST_F(IndexTest, KeysOfTheSystemOrderRecordsByTheirKeyText)
{
    // Each key over a few records; expected: the records sorted by the key
    // text written out by hand (cp1252 byte order), equal keys by record.
    struct Case {
        const char *key;
        FieldList fields;
        std::vector<std::vector<Value>> rows;
        std::vector<std::int64_t> order;
        const char *seek;  // a prefix of some key, and the record it finds
        std::int64_t seekRec;
    };
    const QDate d1(2021, 1, 5), d2(2020, 12, 31);
    const std::vector<Case> cases = {
        {"UPPER(SEARCHKEY)", {{"SEARCHKEY", 'C', 20, 0}}, {{"p_nr"}, {"ObjProf"}, {"LG"}}, {3, 2, 1}, "OBJ", 2},
        // text order: "   3" before "  -1" (a blank sorts before the sign)
        {"STR(NR)", {{"NR", 'N', 4, 0}}, {{12}, {3}, {-1}, {12}}, {2, 3, 1, 4}, "  12", 1},
        {"STR(NR)+UPPER(NAME)",
         {{"NR", 'N', 4, 0}, {"NAME", 'C', 10, 0}},
         {{2, "b"}, {2, "A"}, {1, "z"}},
         {3, 2, 1},
         "   2B",
         1},
        {"STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)",
         {{"P_NR", 'N', 8, 0}, {"Z_NAME", 'C', 100, 0}, {"D_BEARB", 'D', 8, 0}},
         {{1001, "plan", Value(Date{d1})}, {1001, "Plan", Value(Date{})}, {1000, "x", Value(Date{d2})}},
         {3, 2, 1},
         "    1001PLAN    ",
         2},
        {"upper(alt_code)", {{"ALT_CODE", 'C', 5, 0}}, {{"0110a"}, {"0110A"}, {"01000"}}, {3, 1, 2}, "0110", 1},
        {"STR(BIL_NR,3,0)+UPPER(PARENTNAME)",
         {{"BIL_NR", 'N', 3, 0}, {"PARENTNAME", 'C', 155, 0}},
         {{1, "Wohnen"}, {1, "ROOT"}, {0, "zz"}},
         {3, 2, 1},
         "  1W",
         1},
        {"STR(LG_NR,4,0)+UPPER(NAME)",
         {{"LG_NR", 'N', 4, 0}, {"NAME", 'C', 30, 0}},
         {{10, "Gewässer"}, {9, "Straße"}, {10, "Grün"}},
         {2, 1, 3},
         "  10GR",
         3},
        {"UPPER(LINDAT)+UPPER(LTYP)",
         {{"LINDAT", 'C', 12, 0}, {"LTYP", 'C', 20, 0}},
         {{"acad.lin", "dashed"}, {"ACAD.LIN", "BORDER"}, {"plan.lin", "a"}},
         {2, 1, 3},
         "ACAD.LIN    D",
         1},
        {"UPPER(CODE_VDR)", {{"CODE_VDR", 'C', 5, 0}}, {{"02000"}, {"01100"}}, {2, 1}, "02", 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        for (const char *driver : {"DBFNTX", "DBFCDX"}) {
            SCOPED_TRACE(driver);
            const QString name = QStringLiteral("K%1").arg(++n);
            ASSERT_TRUE(Table::Create(name, c.fields, QLatin1String(driver)));
            Table t;
            ASSERT_TRUE(t.Open(name, false, false, QLatin1String(driver)));
            for (const auto &row : c.rows) {
                ASSERT_TRUE(t.Append());
                for (size_t i = 0; i < row.size(); ++i)
                    ASSERT_TRUE(t.FieldPut(int(i) + 1, row[i])) << t.lastError().toStdString();
            }
            QString err;
            ASSERT_TRUE(CreateIndex(t, QStringLiteral("I%1").arg(n), QLatin1String(c.key), &err)) << err.toStdString();
            EXPECT_EQ(walk(t), c.order);
            EXPECT_TRUE(t.Seek(Value(QString::fromUtf8(c.seek))));
            EXPECT_EQ(t.RecNo(), c.seekRec);
        }
    }
}

namespace {
// A table opened exclusively and read-only (its descriptors cannot take write
// locks) still opens its NTX file and its structural bag, and refuses them
// while another handle writes.
TEST_F(IndexTest, ReadOnlyExclusiveOpenOpensItsIndexes)
{
    makeTable("NTXT", {{"b", 2, {}}, {"a", 1, {}}});
    makeTable("CDXT", {{"b", 2, {}}, {"a", 1, {}}}, "DBFCDX");
    {
        Table t;
        ASSERT_TRUE(t.Open("NTXT", false, false));
        ASSERT_TRUE(CreateIndex(t, "NTXT", "UPPER(NAME)"));
        Table c;
        ASSERT_TRUE(c.Open("CDXT", false, false, "DBFCDX"));
        ASSERT_TRUE(CreateOrder(c, "NAME", "", "UPPER(NAME)"));
    }
    Table t;
    ASSERT_TRUE(t.Open("NTXT", false, true));
    QString error;
    ASSERT_TRUE(SetIndex(t, "NTXT", &error)) << error.toStdString();
    EXPECT_EQ(walk(t), (std::vector<std::int64_t>{2, 1}));
    Table c;
    ASSERT_TRUE(c.Open("CDXT", false, true, "DBFCDX"));
    ASSERT_EQ(c.orderCount(), 1);
    EXPECT_EQ(walk(c), (std::vector<std::int64_t>{2, 1}));
}
}  // namespace

TEST_F(IndexTest, KeysTakenFromRecordBytesEqualTheEvaluatedKeys)
{
    // Text fields holding every byte value, through each form of key: where
    // the key is taken straight from the record's bytes, it must be the
    // evaluated key to the byte; the other forms go through the evaluator.
    const FieldList fields = {{"KEY", 'C', 16, 0}, {"NAME", 'C', 5, 0}, {"NR", 'N', 8, 2}, {"D", 'D', 8, 0}};
    ASSERT_TRUE(Table::Create("BYTES", fields, "DBFNTX"));
    Table t;
    ASSERT_TRUE(t.Open("BYTES", false, false, "DBFNTX"));
    for (int row = 0; row < 16; ++row) {
        QByteArray key(16, ' '), name(5, ' ');
        for (int i = 0; i < 16; ++i)
            key[i] = char(row * 16 + i);
        for (int i = 0; i < 5; ++i)
            name[i] = char(255 - row * 16 - i * 3);
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("KEY", fromCp1252(key))) << t.lastError().toStdString();
        ASSERT_TRUE(t.FieldPut("NAME", fromCp1252(name))) << t.lastError().toStdString();
        ASSERT_TRUE(t.FieldPut("NR", row * 1.25 - 3));
        ASSERT_TRUE(t.SaveRecord());
        ASSERT_EQ(t.fieldBytes(1), key);
    }
    struct Case {
        const char *key;
        bool fromBytes;
    };
    const std::vector<Case> cases = {
        {"KEY", true},
        {"upper(key)", true},
        {"LOWER(KEY)", true},
        {"KEY+NAME", true},
        {"UPPER(KEY+NAME)", true},
        {"UPPER(NAME)+LOWER(KEY)+NAME", true},
        {"FIELD->KEY", true},
        {"UPPER(LOWER(KEY))", false},
        {"TRIM(KEY)+NAME", false},
        {"LEFT(KEY,3)", false},
        {"NAME+\"X\"", false},
        {"STR(NR,8,2)+UPPER(NAME)", false},
        {"DTOS(D)+KEY", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QString err;
        ASSERT_TRUE(CreateIndex(t, "BYTES", QLatin1String(c.key), &err)) << err.toStdString();
        auto order = std::dynamic_pointer_cast<IndexOrder>(t.order(1));
        ASSERT_TRUE(order);
        const ExpressionRef expr = Expression::compile(QLatin1String(c.key), &t);
        ASSERT_TRUE(expr);
        EXPECT_EQ(expr->hasByteForm(), c.fromBytes);
        int records = 0;
        t.scanRecords([&](std::int64_t recNo, const char *bytes) {
            const Table::RecordView record(t, bytes, recNo);
            const QByteArray evaluated = indexKeyBytes(*expr, expr->evaluate(record));
            EXPECT_EQ(order->keyOf(record), evaluated) << "record " << recNo;
            if (expr->hasByteForm()) {
                QByteArray direct(expr->width(), '\0');
                expr->writeBytes(bytes, direct.data());
                EXPECT_EQ(direct, evaluated) << "record " << recNo;
            }
            ++records;
            return true;
        });
        EXPECT_EQ(records, 16);
        // The built index holds the same keys, in key order.
        std::vector<QByteArray> walked;
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            walked.push_back(order->keyOf(t));
        ASSERT_EQ(walked.size(), 16u);
        EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
    }
}

// Key text is cp1252: characters that are their own byte, others by the
// code page (the euro sign), and '?' for what it cannot hold; cut or padded
// to the key's width.
TEST(IndexKeyBytes, TextKeysAreCp1252WithAQuestionMarkForWhatItCannotHold)
{
    const ExpressionRef key = Expression::compile(QStringLiteral("\"123456\""), nullptr);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->width(), 6);
    struct Case {
        QString text;
        QByteArray key;
    };
    const std::vector<Case> cases = {
        {QString::fromUtf8("Aä€Ωz"), QByteArray("A\xE4\x80?z ")},
        {QString::fromUtf8("\u00A0\u00FF\u0152\u2122"), QByteArray("\xA0\xFF\x8C\x99  ")},
        {QChar(0xD800) + QStringLiteral("ab") + QChar(0x100) + QStringLiteral("cdef"), QByteArray("?ab?cd")},
    };
    for (const Case &c : cases) {
        const QString &text = c.text;
        EXPECT_EQ(indexKeyBytes(*key, Value(text)), c.key) << text.toStdString();
        EXPECT_EQ(indexKeyBytes(*key, Value(text), false), c.key.left(std::min<qsizetype>(text.size(), 6)));
    }
}

TEST_F(IndexTest, ReadAheadHintsNameTheRecordsAWalkReachesNext)
{
    // A hint may be missing (0) but never names another record than the
    // one that many steps on, in either direction and either driver.
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        SCOPED_TRACE(driver);
        const QString name = QStringLiteral("AHEAD%1").arg(driver[3] == 'C' ? 2 : 1);
        std::vector<Row> rows;
        for (int i = 0; i < 600; ++i)
            rows.push_back({"", i, QDate()});
        makeTable(name, rows, QLatin1String(driver));
        Table t;
        ASSERT_TRUE(t.Open(name, false, false, QLatin1String(driver)));
        QString err;
        ASSERT_TRUE(CreateIndex(t, QStringLiteral("AHX"), QStringLiteral("STR((NR*7919)%600,4,0)"), &err))
            << err.toStdString();
        const std::vector<std::int64_t> order = walk(t);
        ASSERT_EQ(order.size(), 600u);
        auto o = t.order(t.currentOrder());
        int hinted = 0;
        size_t i = 0;
        for (t.GoTop(); !t.EoF(); t.Skip(1), ++i) {
            for (int d : {1, 6, 40}) {
                for (bool forward : {true, false}) {
                    const std::int64_t r = o->recNoAhead(forward, d);
                    const std::ptrdiff_t at = std::ptrdiff_t(i) + (forward ? d : -d);
                    if (r == 0)
                        continue;
                    ++hinted;
                    ASSERT_TRUE(at >= 0 && at < 600) << "position " << i << " distance " << d;
                    EXPECT_EQ(r, order[size_t(at)]) << "position " << i << " distance " << d;
                }
            }
        }
        EXPECT_GT(hinted, 1800);  // most steps have their neighbours at hand
    }
}

namespace {
// A number as other programs keep it in a CDX key: the IEEE double
// big-endian, the sign bit flipped when positive, every bit when negative.
QByteArray binaryKey(double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    bits = bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
    QByteArray out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = char(std::uint8_t(bits >> (56 - 8 * i)));
    return out;
}
}  // namespace

// Tags of other programs with numeric and date keys are kept up to date in
// their binary form; numeric and date tags this engine wrote as text before
// stay text; a tag the engine cannot maintain keeps the table unchanged.
// A leaf of binary keys leaves out trailing zero bytes; read as if they were
// blanks, 4096 (C0 B0 00 ...) would sort after 4097 (C0 B0 01 ...), and so
// would 8 June 1904 (Julian day 2416640, C1 42 70 00 ...) after 10 June
// (C1 42 70 01 ...). Such a tag opens, as one leaf (its root, read as the bag
// opens) and as a tree whose first leaf holds both (read to tell binary keys
// from text ones where both are 8 bytes wide, as for dates).
TEST_F(IndexTest, ABinaryTagWhoseKeysDifferInOmittedBytesOpensAndSortsByItsValues)
{
    for (const bool dates : {false, true}) {
        for (const int more : {0, 300}) {
            SCOPED_TRACE(std::to_string(more) + (dates ? " dates" : " numbers"));
            const QString name = QStringLiteral("LEAF%1%2").arg(more).arg(dates ? "D" : "N");
            const QDate first(1904, 6, 10), second(1904, 6, 8);
            std::vector<Row> rows = {{"a", 4097, first}, {"b", 4096, second}, {"c", 1, QDate(1900, 1, 1)}};
            for (int i = 0; i < more; ++i)
                rows.push_back({"d", 5000 + i, QDate(1950, 1, 1).addDays(i)});
            makeTable(name, rows, "DBFCDX");
            {
                auto bag = CdxBag::create(resolvePath(path(name + ".CDX")));
                ASSERT_TRUE(bag);
                KeyList keys(8);
                for (size_t i = 0; i < rows.size(); ++i)
                    keys.append(binaryKey(dates ? double(rows[i].date.toJulianDay()) : rows[i].nr),
                                std::uint32_t(i + 1));
                ASSERT_EQ(bag->addTag("K", dates ? "D" : "NR", keys, nullptr, true), CdxStatus::Ok);
            }
            std::vector<std::int64_t> expected{3, 2, 1};
            for (int i = 0; i < more; ++i)
                expected.push_back(4 + i);
            for (const bool shared : {false, true}) {
                SCOPED_TRACE(shared);
                Table t;
                ASSERT_TRUE(t.Open(name, shared, false, "DBFCDX")) << t.lastError().toStdString();
                ASSERT_EQ(t.orderCount(), 1);
                ASSERT_TRUE(t.SetOrder("K"));
                EXPECT_EQ(walk(t), expected);
                EXPECT_TRUE(t.Seek(dates ? Value(Date{second}) : Value(4096)));
                EXPECT_EQ(t.RecNo(), 2);
                ASSERT_TRUE(t.Append());
                ASSERT_TRUE(dates ? t.FieldPut("D", Value(Date{QDate(2020, 1, 1).addDays(qint64(expected.size()))}))
                                  : t.FieldPut("NR", 9000 + int(expected.size())));
                expected.push_back(t.RecNo());
                EXPECT_EQ(walk(t), expected);
            }
        }
    }
}

TEST_F(IndexTest, BagWithATagThisEngineCannotMaintainKeepsTheTableUnchanged)
{
    enum class Kind { Binary, Unique, OwnText };
    struct Case {
        const char *tag;
        const char *expr;
        Kind kind;
    };
    const Case cases[] = {
        {"NRBIN", "NR", Kind::Binary},          // wider as text than the tag's 8 bytes
        {"DBIN", "D", Kind::Binary},            // 8 bytes either way: told by its keys
        {"UNIQ", "LOWER(NAME)", Kind::Unique},  // no numbers, but unique
        {"NRTXT", "NR", Kind::OwnText},         // the engine's text tags stay writable
        {"DTXT", "D", Kind::OwnText},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        const QString name = QStringLiteral("CASE%1").arg(++n);
        makeTable(name, kPeople, "DBFCDX");
        QString err;
        {
            Table t;
            ASSERT_TRUE(t.Open(name, false, false, "DBFCDX"));
            ASSERT_TRUE(CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)) << err.toStdString();
            if (c.kind == Kind::Unique) {
                ASSERT_TRUE(CreateOrder(t, c.tag, {}, c.expr, &err)) << err.toStdString();
            }
        }
        const QString bagPath = resolvePath(path(name + ".CDX"));
        const bool numbers = QString(c.expr) == "NR";
        if (c.kind != Kind::Unique) {
            // The tag as another program writes it, or as this engine did before.
            auto bag = CdxBag::open(bagPath, CdxShare::Exclusive);
            ASSERT_TRUE(bag);
            const bool binary = c.kind == Kind::Binary;
            KeyList keys(binary ? 8 : (numbers ? 4 : 8));
            for (std::size_t i = 0; i < kPeople.size(); ++i) {
                const QDate d = kPeople[i].date;
                if (binary)
                    keys.append(binaryKey(numbers ? kPeople[i].nr : (d.isValid() ? d.toJulianDay() : 0)),
                                std::uint32_t(i + 1));
                else
                    keys.append(numbers ? QByteArray::number(kPeople[i].nr).rightJustified(4)
                                        : (d.isValid() ? d.toString("yyyyMMdd").toLatin1() : QByteArray(8, ' ')),
                                std::uint32_t(i + 1));
            }
            ASSERT_EQ(bag->addTag(c.tag, c.expr, keys, nullptr, binary), CdxStatus::Ok);
        }
        QByteArray bagBytes;
        {
            QFile f(bagPath);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            bagBytes = f.readAll();
            if (c.kind == Kind::Unique) {
                const qsizetype header = bagBytes.indexOf(QByteArray("LOWER(NAME)\0", 12)) - 512;
                ASSERT_GT(header, 0);
                bagBytes[header + 14] = char(bagBytes[header + 14] | 0x01);
                f.seek(0);
                f.write(bagBytes);
            }
        }
        const bool writable = c.kind != Kind::Unique;

        // Opening and reading work in every mode; a change is refused naming the tag.
        for (const int mode : {0, 1, 2}) {
            SCOPED_TRACE(mode);
            Table t;
            ASSERT_TRUE(t.Open(name, mode == 0, mode == 2, "DBFCDX"));
            ASSERT_TRUE(OpenStructuralBag(t, &err)) << err.toStdString();
            EXPECT_EQ(t.orderCount(), writable ? 2 : 1);
            ASSERT_TRUE(t.SetOrder("NAME"));
            EXPECT_EQ(walk(t), (std::vector<std::int64_t>{2, 4, 1, 3, 5}));
            EXPECT_TRUE(t.Seek(Value("MÜ")));
            EXPECT_EQ(t.RecNo(), 3);
            if (writable || mode == 2)
                continue;
            EXPECT_FALSE(t.Append());
            EXPECT_TRUE(t.lastError().contains(c.tag)) << t.lastError().toStdString();
            EXPECT_FALSE(t.FieldPut("NR", 99));
            EXPECT_FALSE(t.Delete());
            EXPECT_TRUE(t.Close());
            QFile f(bagPath);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == bagBytes);  // the tag was never touched
        }
        Table t;
        ASSERT_TRUE(t.Open(name, true, false, "DBFCDX"));
        ASSERT_TRUE(OpenStructuralBag(t, &err)) << err.toStdString();
        EXPECT_EQ(t.Append(), writable);
        if (writable) {
            ASSERT_TRUE(t.FieldPut("NR", 1));
            ASSERT_TRUE(t.GoTo(1));
            ASSERT_TRUE(t.FieldPut("NR", 99));
            ASSERT_TRUE(t.FieldPut("D", Value(Date{QDate(2022, 2, 2)})));
            ASSERT_TRUE(t.SetOrder(c.tag));
            auto o = std::dynamic_pointer_cast<IndexOrder>(t.order(t.orderPos(c.tag)));
            ASSERT_TRUE(o);
            EXPECT_EQ(o->hasBinaryKeys(), c.kind == Kind::Binary);
            // Numbers and dates sort as such in both forms; the new record has the empty date.
            EXPECT_EQ(walk(t), numbers ? (std::vector<std::int64_t>{6, 5, 2, 4, 3, 1})
                                       : (std::vector<std::int64_t>{2, 6, 3, 5, 4, 1}));
            EXPECT_TRUE(t.Seek(numbers ? Value(30) : Value(Date{QDate(2020, 5, 1)})));
            EXPECT_EQ(t.RecNo(), numbers ? 3 : 5);
            EXPECT_TRUE(t.Seek(numbers ? Value(99) : Value(Date{QDate(2022, 2, 2)})));
            EXPECT_EQ(t.RecNo(), 1);
        }
        EXPECT_EQ(t.RecCount(), writable ? 6 : 5);
        if (!writable)
            continue;
        // Reopened, each tag is still taken in its own form.
        ASSERT_TRUE(t.Close());
        ASSERT_TRUE(t.Open(name, true, true, "DBFCDX"));
        ASSERT_TRUE(OpenStructuralBag(t, &err)) << err.toStdString();
        auto o = std::dynamic_pointer_cast<IndexOrder>(t.order(t.orderPos(c.tag)));
        ASSERT_TRUE(o);
        EXPECT_EQ(o->hasBinaryKeys(), c.kind == Kind::Binary);
        ASSERT_TRUE(t.SetOrder(c.tag));
        EXPECT_EQ(walk(t).size(), 6u);
    }
}
