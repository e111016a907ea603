// Damaged tables and index files as a crash or another program leaves them:
// a header count too low, index files cut, emptied or overwritten. Every
// damage is named; nothing is appended over records that are there, and no
// seek lands on a record its order did not find.
#include "platform/xbase/indexorder.h"
#include "xbase_test.h"

using namespace xbase_test;

namespace {
// Fixture for tables whose files are patched by hand after creation; the helpers build a known
// table and rewrite its header bytes directly.
class Damaged : public TableTest {
protected:
    // n records NAME "r<i>", NR i, with memo; closed.
    void makeRows(const QString &name, int n, const QString &driver)
    {
        // Record i gets NAME "r<i>" and NR i, so a record number can be checked from its name
        // alone.
        std::vector<std::pair<QString, int>> rows;
        for (int i = 1; i <= n; ++i)
            rows.emplace_back(QStringLiteral("r%1").arg(i), i);
        makePeople(name, rows, driver);
    }
    // Writes n as the little-endian 32-bit record count in bytes 4 to 7 of the DBF header and
    // leaves the records where they are; n = 5 gives 05 00 00 00.
    static void setCount(QByteArray &dbf, quint32 n)
    {
        for (int i = 0; i < 4; ++i)
            dbf[4 + i] = char((n >> (8 * i)) & 0xFF);
    }
    // A 32-byte file header, one 32-byte descriptor for each of the three fields, and the
    // terminator byte: 129 bytes.
    static constexpr int kHeader = 32 + 3 * 32 + 1;
    // Deletion flag plus the three field widths: 26 bytes per record. Five records make 129 + 130
    // + 1 = 260 bytes with the end marker, as asserted below.
    static constexpr int kRecord = 1 + 10 + 5 + 10;
};
}  // namespace

TEST_F(Damaged, OneRecordPastTheCountIsAnInterruptedAppendAndIsOverwritten)
{
    makeRows("T", 5, "DBFNTX");
    const QByteArray whole = readFile(path("T.DBF"));
    ASSERT_EQ(whole.size(), kHeader + 5 * kRecord + 1);
    struct Case {
        const char *what;
        int cut;  // bytes kept
    };
    // Each cut leaves at most one record beyond the count of 4: the whole file, the file without
    // its end marker, and 240 bytes, which is the header, four records and the first 7 bytes of
    // the fifth.
    const std::vector<Case> cases = {
        {"record and end marker", int(whole.size())},
        {"record without end marker", int(whole.size()) - 1},
        {"part of a record", kHeader + 4 * kRecord + 7},
    };
    for (const Case &c : cases) {
        QByteArray bytes = whole.left(c.cut);
        // Lowering the count to 4 puts r5 past it, as an append would leave it if it stopped
        // before the header was updated.
        setCount(bytes, 4);
        writeFile(path("T.DBF"), bytes);
        Table t;
        ASSERT_TRUE(t.Open("T", true, false)) << c.what;
        // This much excess counts as an unfinished append, so the open neither warns nor drops to
        // read-only.
        EXPECT_TRUE(t.openWarning().isEmpty()) << c.what;
        EXPECT_FALSE(t.isReadOnly()) << c.what;
        EXPECT_EQ(t.RecCount(), 4) << c.what;
        // The append takes the slot after record 4, so r5's bytes are overwritten rather than kept
        // behind the new record.
        ASSERT_TRUE(t.Append()) << c.what << ": " << t.lastError().toStdString();
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("neu"))) << c.what;
        ASSERT_TRUE(t.Close()) << c.what;
        // Reopening reads the count back from disk, showing that the header was rewritten as 5.
        ASSERT_TRUE(t.Open("T")) << c.what;
        EXPECT_EQ(t.RecCount(), 5) << c.what;
        EXPECT_EQ(names(t), QStringList({"r1", "r2", "r3", "r4", "neu"})) << c.what;
    }
    // One byte more than a record and its end marker is damage.
    QByteArray bytes = whole + ' ';
    setCount(bytes, 4);
    writeFile(path("T.DBF"), bytes);
    Table t;
    // The open still succeeds, but it carries a warning and keeps the table read-only.
    ASSERT_TRUE(t.Open("T", true, false));
    EXPECT_FALSE(t.openWarning().isEmpty());
    EXPECT_TRUE(t.isReadOnly());
}

TEST_F(Damaged, MoreThanOneRecordPastTheCountOpensReadOnlyAndNamesTheFile)
{
    // Both drivers must refuse in the same way. DBFCDX also gets a bag with a NAME tag, so the
    // bag's handling under a hidden-record count is tested as well.
    for (const QString &driver : {QStringLiteral("DBFNTX"), QStringLiteral("DBFCDX")}) {
        const std::string what = driver.toStdString();
        makeRows("T", 8, driver);
        if (driver == QLatin1String("DBFCDX")) {
            Table t;
            ASSERT_TRUE(t.Open("T", false, false, driver));
            QString err;
            ASSERT_TRUE(CreateOrder(t, "NAME", {}, "NAME", &err)) << err.toStdString();
        }
        QByteArray bytes = readFile(path("T.DBF"));
        setCount(bytes, 5);  // records 6..8 hidden behind the count
        writeFile(path("T.DBF"), bytes);
        // Snapshots of the memo file and the bag are compared after each open, to show that
        // nothing was written in any mode.
        const QByteArray memo = readFile(path(driver == QLatin1String("DBFCDX") ? "T.FPT" : "T.DBT"));
        const QByteArray bag = readFile(path("T.CDX"));
        // Exclusive, shared, and shared read-only: whatever mode is asked for, the damage forces
        // read-only.
        for (const auto &[shared, readOnly] : {std::pair{false, false}, {true, false}, {true, true}}) {
            Table t;
            ASSERT_TRUE(t.Open("T", shared, readOnly, driver)) << what << ": " << t.lastError().toStdString();
            EXPECT_TRUE(t.isReadOnly()) << what;
            // The warning must carry the table file's full path, so the user can tell which file
            // is damaged.
            EXPECT_TRUE(t.openWarning().contains(path("T.DBF"))) << what << ": " << t.openWarning().toStdString();
            EXPECT_TRUE(t.openWarning().contains(QStringLiteral("beschädigt"))) << what;
            // Only the records within the header count are visible; 6 to 8 stay hidden.
            EXPECT_EQ(t.RecCount(), 5) << what;
            EXPECT_EQ(names(t), QStringList({"r1", "r2", "r3", "r4", "r5"})) << what;
            // A bag that counts the hidden records cannot be rebuilt read-only:
            // it is left out, and a seek without order finds nothing.
            EXPECT_EQ(t.orderCount(), 0) << what;
            EXPECT_FALSE(t.Seek(Value(QStringLiteral("r2")))) << what;
            EXPECT_FALSE(t.Found()) << what;
            EXPECT_TRUE(t.EoF()) << what;

            // Every writing call fails; the append and the field put also name the table file in
            // lastError.
            EXPECT_FALSE(t.Append()) << what;
            EXPECT_TRUE(t.lastError().contains(path("T.DBF"))) << what << ": " << t.lastError().toStdString();
            ASSERT_TRUE(t.GoTop());
            EXPECT_FALSE(t.FieldPut("NAME", QStringLiteral("x"))) << what;
            EXPECT_TRUE(t.lastError().contains(path("T.DBF"))) << what;
            EXPECT_FALSE(t.Delete()) << what;
            EXPECT_FALSE(t.Zap()) << what;
            EXPECT_FALSE(t.AppendDB(path("T.DBF"))) << what;
            t.Close();
            // After Close, all three files must equal their snapshots byte for byte.
            EXPECT_EQ(readFile(path("T.DBF")), bytes) << what;
            EXPECT_EQ(readFile(path(driver == QLatin1String("DBFCDX") ? "T.FPT" : "T.DBT")), memo) << what;
            EXPECT_EQ(readFile(path("T.CDX")), bag) << what;
        }
        // Removes the bag made in this pass, so no T.CDX is left behind.
        QFile::remove(path("T.CDX"));
    }
}

namespace {
// A bag or NTX file cut, emptied or overwritten, as a crash, a full disk or
// another program leaves it.
struct FileDamage {
    // Label used in failure messages, together with the open mode.
    const char *what;
    // Changes a copy of the intact file's bytes in place.
    std::function<void(QByteArray &)> damage;
};
// The 100- and 1024-byte cuts and the fill from byte 1024 need a file longer than 1024 bytes; both
// tests that use this list assert more than 4096. "last page missing" drops the final 512 bytes.
const std::vector<FileDamage> kFileDamage = {
    {"empty", [](QByteArray &b) { b.clear(); }},
    {"cut to 100 bytes", [](QByteArray &b) { b.truncate(100); }},
    {"cut to 1024 bytes", [](QByteArray &b) { b.truncate(1024); }},
    {"cut in half", [](QByteArray &b) { b.truncate(b.size() / 2); }},
    {"last page missing", [](QByteArray &b) { b.truncate(b.size() - 512); }},
    {"all garbage", [](QByteArray &b) { b.fill('\x5a'); }},
    {"second half garbage", [](QByteArray &b) { std::fill(b.begin() + b.size() / 2, b.end(), '\xa5'); }},
    {"zeros after the header", [](QByteArray &b) { std::fill(b.begin() + 1024, b.end(), '\0'); }},
};

// Whether every NAME seek through the controlling order finds its record
// (NAME "r<i>" is record i), and misses land at end of file.
::testing::AssertionResult seeksRight(Table &t, int rows)
{
    // Checks every seventh record, that is 1, 8, 15 … 295 for 300 rows, which keeps the loop short
    // while still spanning the whole key range.
    for (int i = 1; i <= rows; i += 7) {
        // Upper-case keys, because the orders used with this helper are built on UPPER(NAME). R8
        // must land on record 8 even though the keys R80 to R89 exist.
        const QString name = QStringLiteral("R%1").arg(i);
        if (!t.Seek(Value(name)) || t.RecNo() != i)
            return ::testing::AssertionFailure() << "seek " << name.toStdString() << " at " << t.RecNo() << ": "
                                                 << t.lastError().toStdString();
    }
    // A key that matches nothing must fail, leave Found false and stand at end of file.
    if (t.Seek(Value(QStringLiteral("NONE"))) || t.Found() || !t.EoF())
        return ::testing::AssertionFailure() << "a missing key found " << t.RecNo();
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST_F(Damaged, AStructuralBagThatCannotBeUsedFailsTheOpenNamingIt)
{
    // 300 rows make the bag larger than 4096 bytes, as asserted below, so every damage in the list
    // has bytes to act on.
    constexpr int kRows = 300;
    makeRows("T", kRows, "DBFCDX");
    {
        Table t;
        ASSERT_TRUE(t.Open("T", false, false, "DBFCDX"));
        QString err;
        ASSERT_TRUE(CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)) << err.toStdString();
        // A second tag, so a bag that survives must still serve both of its orders.
        ASSERT_TRUE(CreateOrder(t, "NR", {}, "STR(NR,5,0)", &err)) << err.toStdString();
        ASSERT_TRUE(t.SetOrder("NAME"));
        // The intact bag must seek correctly before anything is damaged.
        ASSERT_TRUE(seeksRight(t, kRows));
    }
    const QByteArray bag = readFile(path("T.CDX"));
    const QByteArray dbf = readFile(path("T.DBF"));
    ASSERT_GT(bag.size(), 4096);
    for (const FileDamage &c : kFileDamage) {
        QByteArray bytes = bag;
        c.damage(bytes);
        for (const auto &[shared, readOnly] : {std::pair{false, false}, {true, false}, {true, true}}) {
            // Written again before each mode, so every open sees the same damaged bytes.
            writeFile(path("T.CDX"), bytes);
            const std::string what = std::string(c.what) + (shared ? " shared" : " exclusive") +
                (readOnly ? " read-only" : "");
            Table t;
            // Either outcome is accepted, but a failed open must name the bag, leave the table
            // unused and not touch the bag.
            if (!t.Open("T", shared, readOnly, "DBFCDX")) {
                EXPECT_TRUE(t.lastError().contains(path("T.CDX"))) << what << ": " << t.lastError().toStdString();
                EXPECT_FALSE(t.Used()) << what;
                EXPECT_EQ(readFile(path("T.CDX")), bytes) << what;
            } else {
                // Only a bag that passes every check may serve its orders.
                EXPECT_EQ(t.orderCount(), 2) << what;
                EXPECT_TRUE(t.SetOrder("NAME")) << what;
                EXPECT_TRUE(seeksRight(t, kRows)) << what;
            }
            t.Close();
            // The table file never changes, whichever branch was taken.
            EXPECT_EQ(readFile(path("T.DBF")), dbf) << what;
        }
    }
}

TEST_F(Damaged, AnNtxFileThatCannotBeUsedIsRefusedNamingItOrRebuiltWhenExclusive)
{
    constexpr int kRows = 300;
    makeRows("T", kRows, "DBFNTX");
    {
        Table t;
        ASSERT_TRUE(t.Open("T", false, false));
        QString err;
        ASSERT_TRUE(CreateIndex(t, "TNAME", "UPPER(NAME)", &err)) << err.toStdString();
        ASSERT_TRUE(seeksRight(t, kRows));
    }
    const QByteArray ntx = readFile(path("TNAME.NTX"));
    ASSERT_GT(ntx.size(), 4096);
    for (const FileDamage &c : kFileDamage) {
        QByteArray bytes = ntx;
        c.damage(bytes);
        // The header (the first page) names the key: with it intact an
        // exclusive writable open rebuilds the file.
        const bool headerIntact = bytes.size() >= 1024 && bytes.left(1024) == ntx.left(1024);
        // The exclusive writable mode, the only one that may rebuild, comes last.
        for (const auto &[shared, readOnly] : {std::pair{true, false}, {true, true}, {false, true}, {false, false}}) {
            // Rewritten before every mode, so each open starts from the same damaged bytes
            // whatever an earlier pass did.
            writeFile(path("TNAME.NTX"), bytes);
            const std::string what = std::string(c.what) + (shared ? " shared" : " exclusive") +
                (readOnly ? " read-only" : "");
            Table t;
            // Opening the table succeeds whatever the NTX damage; only SetIndex refuses or
            // rebuilds.
            ASSERT_TRUE(t.Open("T", shared, readOnly)) << what;
            QString err;
            if (!shared && !readOnly && headerIntact) {
                ASSERT_TRUE(SetIndex(t, "TNAME", &err)) << what << ": " << err.toStdString();
                EXPECT_TRUE(seeksRight(t, kRows)) << what;
                // A rebuilt file no longer holds the damaged bytes, so the refusal checks below do
                // not apply.
                continue;
            }
            // When refused, the error names the NTX file, no order is attached, and selecting the
            // order by name fails too.
            EXPECT_FALSE(SetIndex(t, "TNAME", &err)) << what;
            EXPECT_TRUE(err.contains(path("TNAME.NTX"))) << what << ": " << err.toStdString();
            EXPECT_EQ(t.orderCount(), 0) << what;
            EXPECT_FALSE(t.SetOrder("TNAME")) << what;
            EXPECT_TRUE(t.lastError().contains(path("TNAME.NTX"))) << what << ": " << t.lastError().toStdString();
            ASSERT_TRUE(t.GoTop());
            // With no order attached, the seek finds nothing and does not fall back to the natural
            // order.
            EXPECT_FALSE(t.Seek(Value(QStringLiteral("R2")))) << what;
            EXPECT_FALSE(t.Found()) << what;
            EXPECT_TRUE(t.EoF()) << what;
            t.Close();
            // A refused file is left exactly as damaged, read-only or not.
            EXPECT_EQ(readFile(path("TNAME.NTX")), bytes) << what;
        }
    }
}

TEST_F(Damaged, ASeekForAnOrderThatIsNotThereFindsNothing)
{
    makeRows("T", 20, "DBFCDX");
    Table t;
    // Shared writable open, so the tag is created while the table is in use.
    ASSERT_TRUE(t.Open("T", true, false, "DBFCDX"));
    QString err;
    ASSERT_TRUE(CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)) << err.toStdString();
    ASSERT_TRUE(t.SetOrder("NAME"));
    // Positioned on record 5, so a failed seek visibly moves to end of file.
    ASSERT_TRUE(t.GoTo(5));
    // Asked for an order the bag does not hold: the order that controlled
    // before does not serve the seek meant for the missing one.
    for (const auto &select : std::vector<std::function<bool()>>{[&] { return t.SetOrder("CODE_NR"); },
                                                                [&] { return t.SetOrder(7); }}) {
        // Each selector starts with NAME in control, so each must clear an order that works.
        ASSERT_TRUE(t.SetOrder("NAME"));
        EXPECT_FALSE(select());
        // A failed selection leaves no controlling order (0); it does not keep NAME.
        EXPECT_EQ(t.currentOrder(), 0);
        EXPECT_FALSE(t.Seek(Value(QStringLiteral("R1"))));
        EXPECT_FALSE(t.Found());
        EXPECT_TRUE(t.EoF());
        // With no order the seek's error names the table file, not the bag.
        EXPECT_TRUE(t.lastError().contains(path("T.DBF"))) << t.lastError().toStdString();
    }
}

TEST_F(Damaged, ASeekThroughABagFoundDamagedInUseFindsNothingAndNamesIt)
{
    // 300 rows, so the bag extends past the 2560 bytes kept below.
    makeRows("T", 300, "DBFCDX");
    Table t;
    ASSERT_TRUE(t.Open("T", true, false, "DBFCDX"));
    QString err;
    ASSERT_TRUE(CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)) << err.toStdString();
    // The intact bag finds record 5 first, so the failures below come from the damage alone.
    ASSERT_TRUE(t.Seek(Value(QStringLiteral("R5 "))));
    ASSERT_EQ(t.RecNo(), 5);
    // Another program overwrites the tag's pages and counts its change: the
    // next seek reads them.
    {
        // QFile closes at the end of this block, so the writes are in the file before the seeks
        // run, while t stays open.
        QFile f(path("T.CDX"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        constexpr qint64 kPages = 1536 + 1024;  // bag header, directory, the tag's header
        ASSERT_GT(size, kPages);
        // Everything from byte 2560 to the end is overwritten; the first 2560 bytes stay as they
        // were.
        f.seek(kPages);
        f.write(QByteArray(size - kPages, '\xa5'));
        f.seek(8);
        f.write(QByteArray("\x77\x77\x77\x77", 4));
    }
    // R5 was found before the damage and R7 was not, so neither a key seen before nor a new one
    // may be served from the damaged tag.
    for (const char *key : {"R5 ", "R7 "}) {
        EXPECT_FALSE(t.Seek(Value(QString::fromLatin1(key)))) << key;
        EXPECT_FALSE(t.Found()) << key;
        EXPECT_TRUE(t.EoF()) << key << " stays on " << t.RecNo();
        EXPECT_TRUE(t.lastError().contains(path("T.CDX"))) << key << ": " << t.lastError().toStdString();
    }
}
