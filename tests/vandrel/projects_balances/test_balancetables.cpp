// Creating and opening the balance tables of a drawing: the structure by
// decimals, file names from kind and name, re-creation beside an old index,
// key order, and the failure box while another holder has the table open.

#include "vandrel/projects/balancetables.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vandrel;
using platform::Symbol;
using platform::Value;

namespace {

// Tests create balance tables with CREATEOBJEKTDB in a SACHDATEN folder of a temporary directory,
// open them through FLSERVER, and check the field layout, file names, re-creation, key order,
// sharing between holders and the refusal while a table is held. SetUp makes the folder. append
// adds one row with CODE_NR and OBJ_ID, and ids lists OBJ_ID in the active order, so tests compare
// rows as lists. boxes collects the message boxes shown, and tests expect it to be empty or to
// hold an exact count. The last two tests fork a child to hold the table or to be killed
// mid-write, and pipes and waitpid order the two processes.
class BalanceTableTest : public ::testing::Test {
protected:
    // The trailing slash lets callers append a file name directly.
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }
    // An ASSERT in SetUp ends the test before any table is created if the folder cannot be made.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
    void append(FLSERVER &t, const QString &code, const QString &id)
    {
        // An ASSERT in a void helper returns only from the helper, so a failed Append skips the
        // FieldPut calls but the calling test carries on.
        ASSERT_TRUE(t.Append());
        t.FieldPut(Symbol("CODE_NR"), code);
        t.FieldPut(Symbol("OBJ_ID"), id);
        // SaveRecord commits the appended row, so other holders and later opens see it.
        ASSERT_TRUE(t.SaveRecord());
    }
    QStringList ids(FLSERVER &t)
    {
        QStringList out;
        // The walk follows the active order from GoTop, so the list reflects index order,
        // UPPER(CODE_NR) just after open, not record order.
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            out << t.FieldGetTrim(Symbol("OBJ_ID")).toString();
        return out;
    }

    // The temporary directory and every table in it are removed when the fixture ends.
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
        // Each case re-creates the same table over the previous one.
        ASSERT_TRUE(CREATEOBJEKTDB("PLAN", c.decimals, "FL", folder()));
        FLSERVER t(folder() + "FL_PLAN");
        ASSERT_TRUE(t.Used());
        const auto fields = t.DbStruct();
        // The layout has nine fields. FLAECHE is at index 2 and OBJ_ID at index 6 with width 10.
        ASSERT_EQ(fields.size(), 9u);
        EXPECT_EQ(fields[2].name, "FLAECHE");
        EXPECT_EQ(fields[2].type, 'N');
        EXPECT_EQ(fields[2].length, c.length);
        EXPECT_EQ(fields[2].decimals, c.dec);
        EXPECT_EQ(fields[6].name, "OBJ_ID");
        EXPECT_EQ(fields[6].length, 10);
        // There are two orders. The active one after open is UPPER(CODE_NR), and the other one is
        // named OBJ_ID, as SetOrder("OBJ_ID") shows in the next tests.
        EXPECT_EQ(t.OrderCount(), 2);
        EXPECT_EQ(t.OrderKey(), "UPPER(CODE_NR)");
    }
    EXPECT_TRUE(boxes.entries().isEmpty());
}

TEST_F(BalanceTableTest, FileNameTakesKindUpperCasedAndNameTrimmed)
{
    // The kind "fl" becomes FL, and the name loses its outer blanks but keeps the inner one,
    // before .DBF is added.
    ASSERT_TRUE(CREATEOBJEKTDB("  Plan Nord  ", "2", "fl", folder()));
    EXPECT_TRUE(QFile::exists(folder() + "FL_Plan Nord.DBF"));
    // balanceTableBase gives the path without an extension, and the kind " li " is trimmed and
    // upper-cased as well.
    EXPECT_EQ(balanceTableBase("  Plan Nord  ", " li ", folder()), folder() + "LI_Plan Nord");
}

TEST_F(BalanceTableTest, RecreationEmptiesTheTableEvenBesideAnOldIndex)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    {
        FLSERVER t(folder() + "FL_PLAN");
        append(t, "01100", "A1");
        append(t, "02200", "B2");
    }
    // This makes sure the old .CDX index is really beside the table when it is re-created.
    ASSERT_TRUE(QFile::exists(folder() + "FL_PLAN.CDX"));
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    FLSERVER t(folder() + "FL_PLAN");
    ASSERT_TRUE(t.Used());
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_TRUE(t.EoF());
    EXPECT_EQ(t.OrderCount(), 2);
    ASSERT_TRUE(t.SetOrder("OBJ_ID"));
    // The old key A1 is gone from the OBJ_ID order, so nothing of the old index survives.
    EXPECT_FALSE(t.Seek(Value("A1")));
    append(t, "03300", "C3");
    // A row appended after re-creation enters the fresh index.
    EXPECT_TRUE(t.Seek(Value("C3")));
}

TEST_F(BalanceTableTest, RowsComeInKeyOrderEqualKeysInAppendOrder)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "0", "ME", folder()));
    {
        FLSERVER t(folder() + "ME_PLAN");
        append(t, "b200", "1");
        append(t, "A100", "2");
        append(t, "B200", "3");
        append(t, "a100", "4");
        append(t, "B200", "5");
    }
    FLSERVER t(folder() + "ME_PLAN");
    // Keys compare upper-cased: A100 (ids 2 and 4, in append order) sorts before B200 (ids 1, 3
    // and 5), although b200 was appended first.
    EXPECT_EQ(ids(t), QStringList({"2", "4", "1", "3", "5"}));
}

TEST_F(BalanceTableTest, OrdersRebuiltAtOpenStayRightForAnotherHolder)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    FLSERVER first(folder() + "FL_PLAN");
    append(first, "02200", "B2");
    append(first, "01100", "A1");
    // The second holder opens while the first still has the table, after two rows were added.
    FLSERVER second(folder() + "FL_PLAN");
    ASSERT_TRUE(second.Used());
    EXPECT_EQ(ids(second), QStringList({"A1", "B2"}));
    append(first, "00500", "C3");
    append(second, "03000", "D4");
    // C3 (code 00500) sorts first, and D4, added by the second holder, shows in the first holder's
    // walk, so both holders keep the one index current.
    EXPECT_EQ(ids(first), QStringList({"C3", "A1", "B2", "D4"}));
    EXPECT_EQ(ids(second), QStringList({"C3", "A1", "B2", "D4"}));
    ASSERT_TRUE(first.SetOrder("OBJ_ID"));
    EXPECT_TRUE(first.Seek(Value("D4")));
}

TEST_F(BalanceTableTest, CreationFailsWithTheBoxWhileAnotherHolderHasTheTable)
{
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    // The expected box embeds the table's path without extension, and its lines are separated by
    // CRLF.
    const QString box = "Ich kann die Sachdatenbank nicht erzeugen.\r\nBitte überprüfen Sie, ob Sie gerade die "
                        "Flächenbilanz\r\nzur aktuellen Zeichnung geöffnet haben,\r\ndie Datei " +
                        folder() + "FL_PLAN mit einem\r\nanderen Datenbankprogramm bearbeiten oder\r\nkeine "
                                   "Schreibrechte auf der Festplatte besitzen\r\nund exportieren Sie dann die "
                                   "Daten erneut.\r\nDie Daten sind inkonsistent!";
    {
        // The balance window of this process holds it.
        FLSERVER window(folder() + "FL_PLAN");
        // The row makes it visible below whether the refused creation emptied the table.
        append(window, "01100", "A1");
        EXPECT_FALSE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
        ASSERT_EQ(boxes.entries().size(), 1);
        EXPECT_EQ(boxes.entries()[0].caption, "Fehler beim Erzeugen der Sachdatenbank!");
        EXPECT_EQ(boxes.entries()[0].text, box);
        // The refused creation left the held table and its row intact.
        EXPECT_EQ(ids(window), QStringList({"A1"}));
    }
    // The count restarts so the second part expects exactly one new box.
    boxes.clear();
    // Another process holds it.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // The child opens the table and reports through ready whether it got it. It then blocks on
    // done until the parent has checked the refusal, so the table is held for the whole check.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FLSERVER other(folder() + "FL_PLAN");
        const char c = other.Used() ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        char x;
        (void)!read(done[0], &x, 1);
        // _exit ends the child without running the fixture's teardown or the test framework's exit
        // handlers in the copied process.
        _exit(0);
    }
    char c = 0;
    // The read blocks until the child holds the table, so the creation below always meets a
    // holder.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    EXPECT_FALSE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    ASSERT_EQ(boxes.entries().size(), 1);
    EXPECT_EQ(boxes.entries()[0].text, box);
    (void)!write(done[1], "x", 1);
    int status = 0;
    // After the child exits the table is free again, so the reopen sees the surviving row.
    waitpid(child, &status, 0);
    FLSERVER t(folder() + "FL_PLAN");
    EXPECT_EQ(ids(t), QStringList({"A1"}));
    // All four pipe ends stay open in the parent until here, and they are closed only at the end.
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

}  // namespace

namespace {

// A writer killed right after it appended a balance row, before the row's
// values were written: no blank row is left to sort first, and the next
// writer stores the row.
TEST_F(BalanceTableTest, AWriterKilledRightAfterItsAppendLeavesNoBlankRow)
{
    // A first row A1 is written normally, so the table is not empty when the writer is killed.
    ASSERT_TRUE(CREATEOBJEKTDB("PLAN", "2", "FL", folder()));
    {
        FLSERVER t(folder() + "FL_PLAN");
        // writeBalanceRow gives a result that tests false when the row was written, here and in
        // the other tests.
        ASSERT_FALSE(writeBalanceRow(t, {"01100", "Wohnen", Value(10.5), "A1", std::nullopt}));
    }
    // The row is built before fork, so the child and the later writer in the parent store the same
    // values.
    const BalanceRow row{"02000", "Gewerbe", Value(3.25), "B2", std::nullopt};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook kills the child at the moment of the append, before writeBalanceRow puts any
        // value into the new row.
        platform::xbase::setAppendHook([](const platform::xbase::Table &) { ::raise(SIGKILL); });
        FLSERVER t(folder() + "FL_PLAN");
        writeBalanceRow(t, row);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit would mean the hook never fired, so the rest of the test would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer did not append";
    {
        FLSERVER t(folder() + "FL_PLAN");
        // One record, not two: the killed append left no blank record behind.
        EXPECT_EQ(t.RecCount(), 1);
        EXPECT_EQ(ids(t), QStringList({"A1"}));
        // The parent's writer stores the same row the killed child could not.
        ASSERT_FALSE(writeBalanceRow(t, row));
    }
    FLSERVER t(folder() + "FL_PLAN");
    EXPECT_EQ(ids(t), QStringList({"A1", "B2"}));
    t.GoTop();
    // The first row in key order still has code 01100, so no row with an empty CODE_NR sorts ahead
    // of it.
    EXPECT_EQ(t.FieldGetTrim(Symbol("CODE_NR")).toString(), "01100");
}

}  // namespace
