// Creating and opening the balance tables of a drawing: the structure by
// decimals, file names from kind and name, re-creation beside an old index,
// key order, the failure box while another holder has the table open, and
// a client's request to make one anew.

#include "tolvadb/balancetables.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "tests/platform/core/flock_peer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvadb;
using platform::Symbol;
using platform::Value;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BalanceTableTest : public ::testing::Test {
protected:
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
    void append(FLSERVER &t, const QString &code, const QString &id)
    {
        ASSERT_TRUE(t.Append());
        t.FieldPut(Symbol("CODE_NR"), code);
        t.FieldPut(Symbol("OBJ_ID"), id);
        ASSERT_TRUE(t.SaveRecord());
    }
    QStringList ids(FLSERVER &t)
    {
        QStringList out;
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            out << t.FieldGetTrim(Symbol("OBJ_ID")).toString();
        return out;
    }

    QTemporaryDir dir;
    platform::RecordingMessages boxes;
};

TEST_F(BalanceTableTest, AreaFieldFollowsTheDecimals)
{
    const struct {
        const char *decimals;
        int length, dec;
    } cases[] = {{"2", 12, 2}, {"", 10, 0}, {"0", 10, 0}, {"10", 20, 10}, {"3abc", 13, 3}, {" 1", 11, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.decimals);
        ASSERT_TRUE(CREATEOBJEKTDB("PLAN", c.decimals, "FL", folder()));
        FLSERVER t(folder() + "FL_PLAN.DBF");
        ASSERT_TRUE(t.Used());
        const auto fields = t.DbStruct();
        ASSERT_EQ(fields.size(), 9u);
        EXPECT_EQ(fields[2].name, "FLAECHE");
        EXPECT_EQ(fields[2].type, 'N');
        EXPECT_EQ(fields[2].length, c.length);
        EXPECT_EQ(fields[2].decimals, c.dec);
        EXPECT_EQ(fields[6].name, "OBJ_ID");
        EXPECT_EQ(fields[6].length, 10);
        EXPECT_EQ(t.OrderCount(), 2);
        EXPECT_EQ(t.OrderKey(), "UPPER(CODE_NR)");
    }
    EXPECT_TRUE(boxes.entries().isEmpty());
}

TEST_F(BalanceTableTest, FileNameTakesKindUpperCasedAndNameTrimmed)
{
    ASSERT_TRUE(CREATEOBJEKTDB("  Plan Nord  ", "2", "fl", folder()));
    EXPECT_TRUE(QFile::exists(folder() + "FL_Plan Nord.DBF"));
    EXPECT_EQ(balanceCreatedTablePath("  Plan Nord  ", " li ", folder()), folder() + "LI_Plan Nord.DBF");
}

// The one rule of the balance tables' names, composed from folder, drawing
// and kind and taken apart again. folder nullptr: the path is given (a path
// the program does not compose, from a Windows peer or a file on disk).
TEST(BalanceTableNames, ComposedAndTakenApartByOneRule)
{
    const struct {
        const char *folder, *drawing;
        const char *path;
        const char *siblingKind, *sibling, *stem, *drawingOf;
    } cases[] = {
        // A drawing with a dot keeps its whole name; so does one ending in ".DBF".
        {"/p/daten/", "Plan.v2", "/p/daten/FL_Plan.v2.DBF", "LI", "/p/daten/LI_Plan.v2.DBF", "/p/daten/Plan.v2",
         "Plan.v2"},
        {"/p/daten/", "Plan.DBF", "/p/daten/FL_Plan.DBF.DBF", "ME", "/p/daten/ME_Plan.DBF.DBF", "/p/daten/Plan.DBF",
         "Plan.DBF"},
        // A folder without its final "/" gets one.
        {"/p/daten", "Plan", "/p/daten/FL_Plan.DBF", "ME", "/p/daten/ME_Plan.DBF", "/p/daten/Plan", "Plan"},
        // Folders and drawings named "FL_...": only the file name's prefix counts.
        {"/p/FL_Daten/", "FL_PLAN", "/p/FL_Daten/FL_FL_PLAN.DBF", "LI", "/p/FL_Daten/LI_FL_PLAN.DBF",
         "/p/FL_Daten/FL_PLAN", "FL_PLAN"},
        // A folder with a final backslash: a name of the folder here, not a separator.
        {"C:\\PROJ\\SACHDAT\\", "PLAN", "C:\\PROJ\\SACHDAT\\/FL_PLAN.DBF", "LI", "C:\\PROJ\\SACHDAT\\/LI_PLAN.DBF",
         "C:\\PROJ\\SACHDAT\\/PLAN", "PLAN"},
        // A Windows peer's path: the file name begins after the last backslash.
        {nullptr, nullptr, "C:\\FL_X\\FL_PLAN.DBF", "LI", "C:\\FL_X\\LI_PLAN.DBF", "C:\\FL_X\\PLAN", "PLAN"},
        // Prefix and ending in lower case; the sibling's prefix is the kind's.
        {nullptr, nullptr, "/p/daten/fl_plan.dbf", "li", "/p/daten/LI_plan.dbf", "/p/daten/plan", "plan"},
        {nullptr, nullptr, "/p/daten/FL_Plan.dbf", "ME", "/p/daten/ME_Plan.dbf", "/p/daten/Plan", "Plan"},
        // From a line table to the area table; a table named without ".DBF".
        {nullptr, nullptr, "/p/daten/LI_PLAN.DBF", "FL", "/p/daten/FL_PLAN.DBF", "/p/daten/PLAN", "PLAN"},
        {nullptr, nullptr, "FL_X", "LI", "LI_X", "X", "X"},
        // Names that are no balance table: no sibling; titles keep the name.
        {nullptr, nullptr, "/p/daten/PLAN.DBF", "LI", "", "/p/daten/PLAN", "PLAN"},
        {nullptr, nullptr, "/p/daten/XX_PLAN.DBF", "LI", "", "/p/daten/XX_PLAN", "XX_PLAN"},
        {nullptr, nullptr, "/p/FL_daten/FLPLAN.DBF", "LI", "", "/p/FL_daten/FLPLAN", "FLPLAN"},
        // Drawings and folders that name no table file.
        {"/p/daten/", "a\\b", "", nullptr, nullptr, nullptr, nullptr},
        {"/p/daten/", "a/b", "", nullptr, nullptr, nullptr, nullptr},
        {"/p/daten/", "  ", "", nullptr, nullptr, nullptr, nullptr},
        {"", "Plan", "", nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.folder) {
            EXPECT_EQ(balanceTablePath(c.folder, c.drawing, "FL"), c.path) << c.drawing;
        }
        if (!c.siblingKind)
            continue;
        EXPECT_EQ(balanceSiblingPath(c.path, c.siblingKind), c.sibling);
        EXPECT_EQ(balanceTableStem(c.path), c.stem);
        EXPECT_EQ(balanceDrawing(c.path), c.drawingOf);
    }
    // The kind in any case names the same table; CREATEOBJEKTDB makes it.
    EXPECT_EQ(balanceTablePath("/p/daten/", "Plan", "me"), "/p/daten/ME_Plan.DBF");
    EXPECT_EQ(balanceCreatedTablePath("Plan", "me", "/p/daten/"), balanceTablePath("/p/daten/", "Plan", "me"));
}

TEST_F(BalanceTableTest, DrawingNamesWithDotsKeepTheirWholeNameAndTheirOwnTable)
{
    // Each drawing gets kind + "_" + its whole name + ".DBF", the file that
    // the drawings tab and the balance window look for.
    const struct {
        const char *drawing, *file, *index;
    } cases[] = {
        {"Plan", "FL_Plan.DBF", "FL_Plan.CDX"},
        {"Plan.v2", "FL_Plan.v2.DBF", "FL_Plan.v2.CDX"},
        {"Plan.DBF", "FL_Plan.DBF.DBF", "FL_Plan.DBF.CDX"},
        {"Plan.", "FL_Plan..DBF", "FL_Plan..CDX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drawing);
        ASSERT_TRUE(CREATEOBJEKTDB(c.drawing, "2", "FL", folder()));
        FLSERVER t(balanceCreatedTablePath(c.drawing, "FL", folder()));
        ASSERT_TRUE(t.Used());
        append(t, "01100", c.drawing);
        EXPECT_EQ(t.FileSpec(), folder() + c.file);
        EXPECT_TRUE(QFile::exists(folder() + c.index));
    }
    // No drawing's table was another's: each holds its own row.
    for (const auto &c : cases) {
        FLSERVER t(folder() + "FL_" + c.drawing + ".DBF");
        EXPECT_EQ(ids(t), QStringList({QString::fromUtf8(c.drawing).left(kBalanceObjIdWidth)})) << c.drawing;
    }
    QStringList files = QDir(folder()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, QStringList({"FL_Plan..CDX", "FL_Plan..DBF", "FL_Plan.CDX", "FL_Plan.DBF", "FL_Plan.DBF.CDX",
                                  "FL_Plan.DBF.DBF", "FL_Plan.v2.CDX", "FL_Plan.v2.DBF"}));
}

TEST_F(BalanceTableTest, TablesAndIndexesLinkedOutOfTheFolderAreNotOpened)
{
    // Another project's table and a file of the user's that a link in this
    // folder points at: neither may be written through the link.
    const QString outside = dir.path() + QStringLiteral("/FREMD/");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(CREATEOBJEKTDB("FREMD", "2", "FL", outside));
    {
        FLSERVER t(outside + "FL_FREMD.DBF");
        append(t, "09900", "X1");
    }
    QFile victim(outside + "notiz.txt");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("bleibt");
    victim.close();
    const QByteArray table = [&] {
        QFile f(outside + "FL_FREMD.DBF");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    ASSERT_TRUE(QFile::link(outside + "FL_FREMD.DBF", folder() + "FL_PLAN.DBF"));
    ASSERT_TRUE(QFile::link(outside + "FL_FREMD.CDX", folder() + "FL_PLAN.CDX"));
    ASSERT_TRUE(CREATEOBJEKTDB("NOTIZ", "2", "FL", folder()));
    ASSERT_TRUE(QFile::link(outside + "notiz.txt", folder() + "FL_NOTIZ.CDX"));
    ASSERT_TRUE(QFile::link(outside + "fehlt.DBF", folder() + "FL_TOT.DBF"));
    for (const char *base : {"FL_PLAN", "fl_plan", "FL_NOTIZ", "FL_TOT"}) {
        FLSERVER t(folder() + base + ".DBF");
        EXPECT_FALSE(t.Used()) << base;
    }
    QFile f(outside + "FL_FREMD.DBF");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), table);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "bleibt");

    // A link that stays in the folder is the folder's own table.
    ASSERT_TRUE(QFile::link(folder() + "FL_NOTIZ.DBF", folder() + "FL_NOTIZ2.DBF"));
    ASSERT_TRUE(QFile::remove(folder() + "FL_NOTIZ.CDX"));
    FLSERVER near(folder() + "FL_NOTIZ2.DBF");
    EXPECT_TRUE(near.Used());
}

TEST_F(BalanceTableTest, RecreationEmptiesTheTableEvenBesideAnOldIndex)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    {
        FLSERVER t(folder() + "FL_PLAN.DBF");
        append(t, "01100", "A1");
        append(t, "02200", "B2");
    }
    ASSERT_TRUE(QFile::exists(folder() + "FL_PLAN.CDX"));
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    FLSERVER t(folder() + "FL_PLAN.DBF");
    ASSERT_TRUE(t.Used());
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_TRUE(t.EoF());
    EXPECT_EQ(t.OrderCount(), 2);
    ASSERT_TRUE(t.SetOrder("OBJ_ID"));
    EXPECT_FALSE(t.Seek(Value("A1")));
    append(t, "03300", "C3");
    EXPECT_TRUE(t.Seek(Value("C3")));
}

TEST_F(BalanceTableTest, RowsComeInKeyOrderEqualKeysInAppendOrder)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "0", "ME", folder()));
    {
        FLSERVER t(folder() + "ME_PLAN.DBF");
        append(t, "b200", "1");
        append(t, "A100", "2");
        append(t, "B200", "3");
        append(t, "a100", "4");
        append(t, "B200", "5");
    }
    FLSERVER t(folder() + "ME_PLAN.DBF");
    EXPECT_EQ(ids(t), QStringList({"2", "4", "1", "3", "5"}));
}

TEST_F(BalanceTableTest, OrdersRebuiltAtOpenStayRightForAnotherHolder)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    FLSERVER first(folder() + "FL_PLAN.DBF");
    append(first, "02200", "B2");
    append(first, "01100", "A1");
    FLSERVER second(folder() + "FL_PLAN.DBF");
    ASSERT_TRUE(second.Used());
    EXPECT_EQ(ids(second), QStringList({"A1", "B2"}));
    append(first, "00500", "C3");
    append(second, "03000", "D4");
    EXPECT_EQ(ids(first), QStringList({"C3", "A1", "B2", "D4"}));
    EXPECT_EQ(ids(second), QStringList({"C3", "A1", "B2", "D4"}));
    ASSERT_TRUE(first.SetOrder("OBJ_ID"));
    EXPECT_TRUE(first.Seek(Value("D4")));
}

// An open keeps an index that fits the rows and builds any other again: a
// key changed or a row added by a program that leaves the index alone (the
// table then is the newer file), or a tag of another key. Either way the
// rows come in key order and each object is found.
TEST_F(BalanceTableTest, AnOpenKeepsAFittingIndexAndBuildsAnyOther)
{
    using platform::xbase::Table;
    const QString dbf = folder() + "FL_PLAN.DBF", cdx = folder() + "FL_PLAN.CDX";
    const QDateTime written(QDate(2026, 3, 2), QTime(9, 0));
    const auto setTime = [](const QString &path, const QDateTime &at) {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(at, QFileDevice::FileModificationTime);
    };
    const auto timeOf = [](const QString &path) { return QFileInfo(path).lastModified(); };
    // A program that changes the table without its index.
    const auto withoutIndex = [&](const std::function<void(Table &)> &change) {
        Table t;
        ASSERT_TRUE(t.Open(dbf, false, false, QStringLiteral("DBFNTX")));
        change(t);
        ASSERT_TRUE(t.Close());
    };
    const struct {
        const char *what;
        std::function<void()> change;
        bool kept;
        QStringList ids;
    } cases[] = {
        {"nothing", [] {}, true, {"A", "B"}},
        {"a key changed without the index",
         [&] {
             withoutIndex([](Table &t) {
                 ASSERT_TRUE(t.GoTo(2));
                 ASSERT_TRUE(t.FieldPut(QStringLiteral("CODE_NR"), Value("Z900")));
             });
             ASSERT_TRUE(setTime(dbf, written.addSecs(20)));
         },
         false, {"B", "A"}},
        {"a row added without the index",
         [&] {
             withoutIndex([](Table &t) {
                 ASSERT_TRUE(t.Append());
                 ASSERT_TRUE(t.FieldPut(QStringLiteral("CODE_NR"), Value("0000")));
                 ASSERT_TRUE(t.FieldPut(QStringLiteral("OBJ_ID"), Value("C")));
             });
             ASSERT_TRUE(setTime(dbf, written.addSecs(20)));
         },
         false, {"C", "A", "B"}},
        {"a tag of another key",
         [&] {
             Table t;
             ASSERT_TRUE(t.Open(dbf, false, false, QStringLiteral("DBFCDX")));
             ASSERT_TRUE(platform::xbase::CreateOrder(t, QStringLiteral("CODE_NR"), QString(), QStringLiteral("CODE_NR")));
             ASSERT_TRUE(t.Close());
             ASSERT_TRUE(setTime(dbf, written));
             ASSERT_TRUE(setTime(cdx, written.addSecs(10)));
         },
         false, {"A", "B"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
        {
            FLSERVER t(folder() + "FL_PLAN.DBF");
            append(t, "B200", "B");
            append(t, "a100", "A");
        }
        // The index written after the table, as its writer leaves them.
        ASSERT_TRUE(setTime(dbf, written));
        ASSERT_TRUE(setTime(cdx, written.addSecs(10)));
        c.change();
        const QDateTime indexTime = timeOf(cdx);
        FLSERVER t(folder() + "FL_PLAN.DBF");
        ASSERT_TRUE(t.Used());
        EXPECT_EQ(ids(t), c.ids);
        EXPECT_EQ(timeOf(cdx) == indexTime, c.kept);
        ASSERT_TRUE(t.SetOrder("OBJ_ID"));
        for (const QString &id : c.ids)
            EXPECT_TRUE(t.Seek(Value(id))) << id.toStdString();
    }
}

TEST_F(BalanceTableTest, CreationFailsWithTheBoxWhileAnotherHolderHasTheTable)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    const QString box = "Ich kann die Sachdatenbank nicht erzeugen.\r\nBitte überprüfen Sie, ob Sie gerade die "
                        "Flächenbilanz\r\nzur aktuellen Zeichnung geöffnet haben,\r\ndie Datei " +
                        folder() + "FL_PLAN mit einem\r\nanderen Datenbankprogramm bearbeiten oder\r\nkeine "
                                   "Schreibrechte auf der Festplatte besitzen\r\nund exportieren Sie dann die "
                                   "Daten erneut.\r\nDie Daten sind inkonsistent!";
    // The reason comes last.
    const QString otherProgram = "\r\nDie Datei " + folder() +
                                 "FL_PLAN.DBF ist in einem anderen Programm oder auf einem anderen Arbeitsplatz geöffnet.";
    {
        // The balance window of this process holds it.
        FLSERVER window(folder() + "FL_PLAN.DBF");
        append(window, "01100", "A1");
        EXPECT_FALSE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
        ASSERT_EQ(boxes.entries().size(), 1);
        EXPECT_EQ(boxes.entries()[0].caption, "Fehler beim Erzeugen der Sachdatenbank!");
        EXPECT_EQ(boxes.entries()[0].text, box + "\r\nDie Datei " + folder() + "FL_PLAN.DBF wird in diesem Programm noch verwendet.");
        EXPECT_EQ(ids(window), QStringList({"A1"}));
    }
    boxes.clear();
    // Another process holds it.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FLSERVER other(folder() + "FL_PLAN.DBF");
        const char c = other.Used() ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        char x;
        (void)!read(done[0], &x, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    EXPECT_FALSE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    ASSERT_EQ(boxes.entries().size(), 1);
    EXPECT_EQ(boxes.entries()[0].text, box + otherProgram);
    (void)!write(done[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    boxes.clear();
    // Another xBase program has it open: it marks that with flock() alone.
    {
        const QString dbf = folder() + "FL_PLAN.DBF";
        const QByteArray bytes = readFile(dbf);
        test_support::FlockPeer peer({dbf});
        ASSERT_TRUE(peer.holding());
        EXPECT_FALSE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
        ASSERT_EQ(boxes.entries().size(), 1);
        EXPECT_EQ(boxes.entries()[0].text, box + otherProgram);
        EXPECT_EQ(readFile(dbf), bytes);
    }
    FLSERVER t(folder() + "FL_PLAN.DBF");
    EXPECT_EQ(ids(t), QStringList({"A1"}));
}

// A client's request: its values checked first, in the order clients hear
// them, and nothing touched on a refusal; then whatever the client holds goes
// and the table, found under the names it has, is made anew and opened into
// the client's slot; a table another program holds is left with the box.
TEST_F(BalanceTableTest, AClientsRequestIsCheckedThenMadeAnewInPlaceOfWhatTheClientHeld)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    {
        FLSERVER t(folder() + "FL_PLAN.DBF");
        append(t, "01100", "A1");
    }
    // Named otherwise than the request composes it.
    ASSERT_TRUE(QFile::rename(folder() + "FL_PLAN.DBF", folder() + "fl_plan.dbf"));
    ASSERT_TRUE(QFile::rename(folder() + "FL_PLAN.CDX", folder() + "fl_plan.cdx"));
    auto slot = std::make_unique<FLSERVER>(folder() + "FL_PLAN.DBF");
    ASSERT_TRUE(slot->Used());
    FLSERVER *const held = slot.get();
    int letGoCalls = 0;
    QStringList statuses;
    const auto status = [&](const QString &text) { statuses << text; };

    const struct {
        BalanceTableRequest request;
        std::optional<QString> fault;
    } refused[] = {
        {{"", "11", "XX", ""}, balanceNameFault("")},
        {{"PLAN", "11", "XX", ""}, balanceKindFault("XX")},
        {{"PLAN", "11", "FL", ""}, balanceDecimalsFault("11")},
        {{"PLAN", "2", "FL", ""}, balanceFolderFault("")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.fault->toStdString());
        const MadeBalanceTable made = makeBalanceTable(c.request, slot, status, [&] { ++letGoCalls; });
        EXPECT_EQ(made.outcome, MadeBalanceTable::Outcome::Refused);
        EXPECT_EQ(made.fault, *c.fault);
        EXPECT_TRUE(made.path.isEmpty());
        EXPECT_EQ(slot.get(), held);
        EXPECT_TRUE(held->Used());
    }
    EXPECT_EQ(letGoCalls, 0);
    EXPECT_TRUE(statuses.isEmpty());

    // Another of the client's holders, which the create would refuse to
    // empty under it: the client lets go of it first.
    auto window = std::make_unique<FLSERVER>(folder() + "FL_PLAN.DBF");
    ASSERT_TRUE(window->Used());
    const BalanceTableRequest request{" PLAN ", "2", "fl", folder()};
    MadeBalanceTable made = makeBalanceTable(request, slot, status, [&] {
        ++letGoCalls;
        window.reset();
    });
    ASSERT_EQ(made.outcome, MadeBalanceTable::Outcome::Opened) << made.fault.toStdString();
    EXPECT_EQ(made.path, folder() + "FL_PLAN.DBF");
    EXPECT_EQ(letGoCalls, 1);
    EXPECT_EQ(statuses, QStringList({"Ich erzeuge die Datenbank " + folder() + "FL_PLAN"}));
    ASSERT_TRUE(slot && slot->Used());
    EXPECT_EQ(slot->FileSpec(), folder() + "fl_plan.dbf");
    EXPECT_EQ(slot->RecCount(), 0);
    EXPECT_EQ(slot->OrderCount(), 2);
    EXPECT_EQ(slot->OrderKey(), "UPPER(CODE_NR)");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name), QStringList({"fl_plan.cdx", "fl_plan.dbf"}));
    EXPECT_TRUE(boxes.entries().isEmpty());

    // Another program has it open: the slot has let go before, and the
    // table stays as it was.
    append(*slot, "02200", "B2");
    const QByteArray bytes = readFile(folder() + "fl_plan.dbf");
    test_support::FlockPeer peer({folder() + "fl_plan.dbf"});
    ASSERT_TRUE(peer.holding());
    made = makeBalanceTable(request, slot);
    EXPECT_EQ(made.outcome, MadeBalanceTable::Outcome::NotCreated);
    EXPECT_EQ(made.path, folder() + "FL_PLAN.DBF");
    EXPECT_FALSE(slot);
    ASSERT_EQ(boxes.entries().size(), 1);
    EXPECT_EQ(boxes.entries()[0].caption, "Fehler beim Erzeugen der Sachdatenbank!");
    EXPECT_EQ(readFile(folder() + "fl_plan.dbf"), bytes);
}

TEST_F(BalanceTableTest, ADamagedBagIsRebuiltOnlyWhileNobodyElseHasTheTable)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    {
        FLSERVER t(folder() + "FL_PLAN.DBF");
        append(t, "01100", "A1");
    }
    const QString bag = folder() + "FL_PLAN.CDX";
    {
        QFile f(bag);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(1024, 'x'));
    }
    {
        test_support::FlockPeer peer({folder() + "FL_PLAN.DBF"});
        ASSERT_TRUE(peer.holding());
        FLSERVER t(folder() + "FL_PLAN.DBF");
        EXPECT_FALSE(t.Used());
        // The fault says why the bag was not rebuilt.
        EXPECT_TRUE(t.fault().endsWith("Sie wurde nicht neu aufgebaut: Die Datei " + folder() +
                                       "FL_PLAN.DBF ist in einem anderen Programm oder auf einem anderen Arbeitsplatz "
                                       "geöffnet."))
            << t.fault().toStdString();
        EXPECT_EQ(readFile(bag), QByteArray(1024, 'x'));
    }
    FLSERVER t(folder() + "FL_PLAN.DBF");
    ASSERT_TRUE(t.Used());
    EXPECT_EQ(ids(t), QStringList({"A1"}));
}

}  // namespace

namespace {

// A writer killed right after it appended a balance row, before the row's
// values were written: no blank row is left to sort first, and the next
// writer stores the row.
TEST_F(BalanceTableTest, AWriterKilledRightAfterItsAppendLeavesNoBlankRow)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    {
        FLSERVER t(folder() + "FL_PLAN.DBF");
        ASSERT_FALSE(writeBalanceRow(t, {"01100", "Wohnen", Value(10.5), "A1", std::nullopt}));
    }
    const BalanceRow row{"02000", "Gewerbe", Value(3.25), "B2", std::nullopt};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::xbase::setAppendHook([](const platform::xbase::Table &) { ::raise(SIGKILL); });
        FLSERVER t(folder() + "FL_PLAN.DBF");
        writeBalanceRow(t, row);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer did not append";
    {
        FLSERVER t(folder() + "FL_PLAN.DBF");
        EXPECT_EQ(t.RecCount(), 1);
        EXPECT_EQ(ids(t), QStringList({"A1"}));
        ASSERT_FALSE(writeBalanceRow(t, row));
    }
    FLSERVER t(folder() + "FL_PLAN.DBF");
    EXPECT_EQ(ids(t), QStringList({"A1", "B2"}));
    t.GoTop();
    EXPECT_EQ(t.FieldGetTrim(Symbol("CODE_NR")).toString(), "01100");
}

}  // namespace
