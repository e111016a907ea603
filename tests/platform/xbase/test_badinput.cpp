// Truncated, corrupted and foreign files: a clear error naming the file, no
// crash, and never a write to the damaged file.
#include "xbase_test.h"

using namespace xbase_test;

namespace {
// Fixture holding the bytes of a good DBFCDX table (BASE.DBF and BASE.FPT with three records and
// memos) that each case damages in a copy before opening that copy.
class BadInput : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // The four fields give a record of 1 + 10 + 5 + 8 + 10 = 34 bytes and four 32-byte
        // descriptors, which the offsets below rely on.
        ASSERT_TRUE(Table::Create("BASE",
                                  {{"NAME", 'C', 10, 0}, {"NR", 'N', 5, 0}, {"DATUM", 'D', 8, 0}, {"INFO", 'M', 10, 0}},
                                  "DBFCDX"));
        Table t;
        ASSERT_TRUE(t.Open("BASE", false, false, "DBFCDX"));
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(t.Append());
            ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("n%1").arg(i)));
            ASSERT_TRUE(t.FieldPut("NR", i));
            ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("memo %1").arg(i)));
        }
        // Closing before reading back makes the captured bytes the finished files.
        ASSERT_TRUE(t.Close());
        dbf = readFile(path("BASE.DBF"));
        fpt = readFile(path("BASE.FPT"));
        // 32-byte prefix, 4 descriptors of 32, the 0x0D terminator, 3 records of 34 and one
        // end-of-file byte: 264 bytes, so kFirstRecord is 161.
        ASSERT_EQ(dbf.size(), 32 + 4 * 32 + 1 + 3 * 34 + 1);
    }
    // Writes v little-endian into two bytes, as the header's 16-bit header and record lengths are
    // stored at offsets 8 and 10.
    static void putLe16(QByteArray &b, int at, int v)
    {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    }
    // Writes v little-endian into four bytes, as the record count is stored at offset 4.
    static void putLe32(QByteArray &b, int at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
    static constexpr int kFirstRecord = 32 + 4 * 32 + 1;
    // Deletion flag, NAME, NR and DATUM come first: INFO's 10 bytes start 24 bytes into a record.
    static constexpr int kInfo = 1 + 10 + 5 + 8;  // offset of INFO in a record
    QByteArray dbf;
    QByteArray fpt;
};
}  // namespace

TEST_F(BadInput, DamagedHeadersAreRefusedAndLeftAlone)
{
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    // Descriptor n starts at 32 * n, with its type at +11, its length at +16 and its decimals at
    // +17; a record count of 4 claims one record more than the file holds.
    const std::vector<Case> cases = {
        {"empty file", [](QByteArray &b) { b.clear(); }},
        {"truncated prefix", [](QByteArray &b) { b.truncate(20); }},
        {"truncated descriptors", [](QByteArray &b) { b.truncate(100); }},
        {"foreign version", [](QByteArray &b) { b[0] = char(0x30); }},
        {"no version", [](QByteArray &b) { b[0] = 0; }},
        {"header length too small", [](QByteArray &b) { putLe16(b, 8, 40); }},
        {"header length beyond the file", [](QByteArray &b) { putLe16(b, 8, 60000); }},
        {"header length cuts the terminator", [](QByteArray &b) { putLe16(b, 8, kFirstRecord - 1); }},
        {"terminator missing", [](QByteArray &b) { b[kFirstRecord - 1] = ' '; }},
        {"record length does not add up", [](QByteArray &b) { putLe16(b, 10, 35); }},
        {"record count beyond the file", [](QByteArray &b) { putLe32(b, 4, 4); }},
        {"huge record count", [](QByteArray &b) { putLe32(b, 4, 0xFFFFFFFFu); }},
        {"unknown field type", [](QByteArray &b) { b[32 + 11] = 'X'; }},
        {"numeric field of length 0", [](QByteArray &b) { b[64 + 16] = 0; }},
        {"date field of length 9", [](QByteArray &b) { b[96 + 16] = 9; }},
        {"memo field of length 4", [](QByteArray &b) { b[128 + 16] = 4; }},
        {"field without a name", [](QByteArray &b) { b[32] = 0; }},
        {"decimals as wide as the field", [](QByteArray &b) { b[64 + 17] = 5; }},
    };
    for (const Case &c : cases) {
        QByteArray bytes = dbf;
        c.damage(bytes);
        writeFile(path("CASE.DBF"), bytes);
        writeFile(path("CASE.FPT"), fpt);
        {
            Table t;
            EXPECT_FALSE(t.Open("CASE", false, false, "DBFCDX")) << c.what;
            EXPECT_TRUE(t.lastError().contains(path("CASE.DBF"))) << c.what << ": " << t.lastError().toStdString();
            // After a refused Open the table stays unused: Append is refused and the position
            // reads as end of file.
            EXPECT_FALSE(t.Used());
            EXPECT_FALSE(t.Append());
            EXPECT_TRUE(t.EoF());
        }
        // Byte-for-byte equality shows the refused open wrote nothing to either file.
        EXPECT_EQ(readFile(path("CASE.DBF")), bytes) << c.what;
        EXPECT_EQ(readFile(path("CASE.FPT")), fpt) << c.what;
    }
}

TEST_F(BadInput, DamagedMemosGiveAnErrorAndAnEmptyMemo)
{
    struct Case {
        const char *what;
        std::function<void(QByteArray &, QByteArray &)> damage;
    };
    // Overwrites record 1's 10-byte INFO field, which holds the memo's block number as text.
    auto pointer = [](QByteArray &d, const char *text) { d.replace(kFirstRecord + kInfo, 10, QByteArray(text)); };
    const std::vector<Case> cases = {
        {"pointer not a number", [&](QByteArray &d, QByteArray &) { pointer(d, "   12ab   "); }},
        {"pointer beyond the memo file", [&](QByteArray &d, QByteArray &) { pointer(d, "    999999"); }},
        {"pointer into the memo header", [&](QByteArray &d, QByteArray &) { pointer(d, "         1"); }},
        {"pointer beyond 32 bits", [&](QByteArray &d, QByteArray &) { pointer(d, "9999999999"); }},
        {"memo length beyond the file", [](QByteArray &, QByteArray &m) { m[512 + 4] = char(0x7F); }},
    };
    for (const Case &c : cases) {
        QByteArray d = dbf, m = fpt;
        c.damage(d, m);
        writeFile(path("CASE.DBF"), d);
        writeFile(path("CASE.FPT"), m);
        {
            Table t;
            // Unlike a damaged header, a damaged memo must not stop the open.
            ASSERT_TRUE(t.Open("CASE", true, false, "DBFCDX")) << c.what << ": " << t.lastError().toStdString();
            // Only record 1's memo is damaged; it reads as empty and leaves its error naming
            // CASE.DBF or CASE.FPT.
            EXPECT_EQ(t.FieldGet("INFO"), Value(QString())) << c.what;
            EXPECT_TRUE(t.lastError().contains(QStringLiteral("CASE.")))
                << c.what << ": " << t.lastError().toStdString();
            EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("n1")));
            ASSERT_TRUE(t.Skip());
            EXPECT_EQ(t.FieldGet("INFO"), Value(QStringLiteral("memo 2"))) << c.what;
            // The filter reads every memo during the walk: record 1, empty, is skipped and the
            // walk still reaches n2 and n3.
            t.SetFilter([](const Table &r) { return !r.FieldGet("INFO").toString().isEmpty(); });
            EXPECT_EQ(names(t), QStringList({"n2", "n3"}));
        }
        EXPECT_EQ(readFile(path("CASE.DBF")), d) << c.what;
        EXPECT_EQ(readFile(path("CASE.FPT")), m) << c.what;
    }
}

TEST_F(BadInput, DamagedMemoFilesAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    // The FPT header holds the block size big-endian in bytes 6 and 7.
    const std::vector<Case> cases = {
        {"memo file shorter than its header", [](QByteArray &m) { m.truncate(100); }},
        {"block size 0", [](QByteArray &m) { m[6] = m[7] = 0; }},
    };
    for (const Case &c : cases) {
        QByteArray m = fpt;
        c.damage(m);
        writeFile(path("CASE.DBF"), dbf);
        writeFile(path("CASE.FPT"), m);
        Table t;
        EXPECT_FALSE(t.Open("CASE", false, false, "DBFCDX")) << c.what;
        EXPECT_TRUE(t.lastError().contains(path("CASE.FPT"))) << c.what << ": " << t.lastError().toStdString();
        EXPECT_EQ(readFile(path("CASE.FPT")), m) << c.what;
    }
}

TEST_F(BadInput, ADbtMemoWithoutEndMarkerEndsAtTheEndOfTheFile)
{
    ASSERT_TRUE(Table::Create("DB3", {{"INFO", 'M', 10, 0}}, "DBFNTX"));
    {
        Table t;
        ASSERT_TRUE(t.Open("DB3"));
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut(1, QStringLiteral("abc")));
    }
    QByteArray m = readFile(path("DB3.DBT"));
    // The 512-byte header block plus block 1's three bytes.
    m.truncate(512 + 3);  // "abc" without end marker and padding
    writeFile(path("DB3.DBT"), m);
    Table t;
    ASSERT_TRUE(t.Open("DB3"));
    EXPECT_EQ(t.FieldGet(1), Value(QStringLiteral("abc")));
    // New memos never overwrite what is there, whatever the header claims.
    m[0] = 1;
    writeFile(path("DB3.DBT"), m);
    // Reopening makes the engine read the altered header.
    t.Close();
    ASSERT_TRUE(t.Open("DB3"));
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut(1, QStringLiteral("neu")));
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.FieldGet(1), Value(QStringLiteral("abc")));
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.FieldGet(1), Value(QStringLiteral("neu")));
}

TEST_F(BadInput, ANameNoFileCanTakeCreatesNothingAndLeavesNoTemporaryFile)
{
    // A lone surrogate has no UTF-8 form: the temporary file would be made
    // under one spelling and renamed or removed under another.
    const QString lone = QStringLiteral("FL_A") + QChar(0xD800) + QStringLiteral("B");
    // Hidden and system files are listed too, so a leftover temporary file of any spelling shows
    // up.
    const QStringList before = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Both IfExists modes with both drivers: four attempts, each leaving the directory as it was.
    for (const auto existing : {Table::IfExists::Keep, Table::IfExists::Replace}) {
        for (const char *driver : {"DBFCDX", "DBFNTX"}) {
            SCOPED_TRACE(driver);
            QString error;
            EXPECT_FALSE(Table::Create(lone, {{"NAME", 'C', 10, 0}, {"INFO", 'M', 10, 0}}, driver, &error, existing));
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        }
    }
}
