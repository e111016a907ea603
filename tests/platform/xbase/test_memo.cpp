// Memo files: contents of every size round-trip through DBT and FPT, binary
// memos through FPT, and the memo format is found from the files.
#include "xbase_test.h"

#include "platform/xbase/memo.h"

using namespace xbase_test;

namespace {
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b.repeated(3);
}
}  // namespace

TEST_F(TableTest, MemosOfEverySizeRoundTrip)
{
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("kurz"),
        QString(510, QLatin1Char('a')),  // with its end marker exactly one DBT block
        QString(511, QLatin1Char('b')),  // one byte into the next block
        QStringLiteral("Zeile mit Umlauten äöüß €\r\n").repeated(200),  // several blocks
    };
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        SCOPED_TRACE(driver);
        ASSERT_TRUE(Table::Create("M", {{"NR", 'N', 3, 0}, {"TEXT", 'M', 10, 0}}, driver));
        {
            Table t;
            ASSERT_TRUE(t.Open("M", false, false, driver));
            for (size_t i = 0; i < texts.size(); ++i) {
                ASSERT_TRUE(t.Append());
                ASSERT_TRUE(t.FieldPut("NR", int(i)));
                ASSERT_TRUE(t.FieldPut("TEXT", texts[i])) << t.lastError().toStdString();
            }
        }
        Table t;
        ASSERT_TRUE(t.Open("M", true, true, driver));
        for (size_t i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(t.GoTo(std::int64_t(i) + 1));
            EXPECT_EQ(t.FieldGet("TEXT").toString(), texts[i]) << i;
        }
        // An empty memo takes no block: its pointer stays blank.
        ASSERT_TRUE(t.GoTo(1));
        EXPECT_EQ(t.fieldBytes(2), QByteArray(10, ' '));
        // End of file reads as an empty memo.
        ASSERT_TRUE(t.GoBottom());
        ASSERT_TRUE(t.Skip());
        EXPECT_EQ(t.FieldGet("TEXT"), Value(QString()));
        t.Close();
        ASSERT_TRUE(QFile::remove(path("M.DBF")));
    }
}

TEST_F(TableTest, BinaryMemosRoundTripThroughFpt)
{
    ASSERT_TRUE(Table::Create("BIN", {{"DATA", 'M', 10, 0}}, "DBFCDX"));
    const QByteArray bytes = allBytes();
    {
        Table t;
        ASSERT_TRUE(t.Open("BIN", false, false, "DBFCDX"));
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.putMemoBytes(1, bytes));
        ASSERT_TRUE(t.Append());
        // The same bytes as text: cp1252 decodes every byte and encodes it back.
        ASSERT_TRUE(t.FieldPut(1, fromCp1252(bytes)));
    }
    Table t;
    ASSERT_TRUE(t.Open("BIN", true, true, "DBFCDX"));
    EXPECT_EQ(t.memoBytes(1), bytes);
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.memoBytes(1), bytes);
    EXPECT_EQ(toCp1252(t.FieldGet(1).toString()).value_or(QByteArray()), bytes);
}

TEST_F(TableTest, DbtMemosRefuseTheEndMarker)
{
    ASSERT_TRUE(Table::Create("D", {{"DATA", 'M', 10, 0}}, "DBFNTX"));
    Table t;
    ASSERT_TRUE(t.Open("D"));
    ASSERT_TRUE(t.Append());
    EXPECT_FALSE(t.putMemoBytes(1, QByteArray("a\x1a" "b")));
    EXPECT_TRUE(t.lastError().contains(QStringLiteral("0x1A")));
    EXPECT_FALSE(t.FieldPut(1, QStringLiteral("Ω")));
    EXPECT_TRUE(t.FieldPut(1, QString::fromLatin1("a\0b", 3)));  // NUL is fine
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.memoBytes(1), QByteArray("a\0b", 3));
}

TEST_F(TableTest, ExclusiveFptRewritesAMemoInPlaceWhenItFits)
{
    ASSERT_TRUE(Table::Create("R", {{"DATA", 'M', 10, 0}}, "DBFCDX"));
    Table t;
    ASSERT_TRUE(t.Open("R", false, false, "DBFCDX"));
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut(1, QString(300, QLatin1Char('x'))));
    ASSERT_TRUE(t.Commit());
    const qint64 size = QFileInfo(path("R.FPT")).size();
    ASSERT_TRUE(t.FieldPut(1, QStringLiteral("kürzer")));
    ASSERT_TRUE(t.Commit());
    EXPECT_EQ(QFileInfo(path("R.FPT")).size(), size);
    ASSERT_TRUE(t.FieldPut(1, QString(1000, QLatin1Char('y'))));  // does not fit: new blocks
    ASSERT_TRUE(t.Commit());
    EXPECT_GT(QFileInfo(path("R.FPT")).size(), size);
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.FieldGet(1).toString(), QString(1000, QLatin1Char('y')));
}

// In shared use as well: two handles rewrite the memos of their own records
// (one holding the record locks, one leaving the locks to each write) three
// times over; every new text fits the blocks of the old one, so the file does
// not grow. A text that does not fit takes new blocks at the end.
TEST_F(TableTest, SharedFptRewritesMemosInPlaceWhenTheyFit)
{
    constexpr int kRecords = 40;
    const auto text = [](int rec, int round) {
        // 1 to 3 blocks of 64 bytes at first; later rounds shorter or as long.
        const int length = round == 0 ? 40 + 60 * (rec % 3) : 40 + 60 * (rec % 3) - (rec * round) % 37;
        return QStringLiteral("%1/%2:").arg(rec).arg(round).leftJustified(length, QLatin1Char('a' + round));
    };
    ASSERT_TRUE(Table::Create("SH", {{"NR", 'N', 3, 0}, {"DATA", 'M', 10, 0}}, "DBFCDX"));
    Table a, b;
    ASSERT_TRUE(a.Open("SH", true, false, "DBFCDX"));
    ASSERT_TRUE(b.Open("SH", true, false, "DBFCDX"));
    for (int r = 1; r <= kRecords; ++r) {
        Table &t = r % 2 ? a : b;
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut(1, r));
        ASSERT_TRUE(t.FieldPut(2, text(r, 0)));
        ASSERT_TRUE(t.Unlock());
    }
    const qint64 size = QFileInfo(path("SH.FPT")).size();
    for (int round = 1; round <= 3; ++round) {
        for (int r = 1; r <= kRecords; ++r) {
            const bool locking = r % 2;
            Table &t = locking ? a : b;
            ASSERT_TRUE(t.GoTo(r));
            if (locking) {
                ASSERT_TRUE(t.RLock());
            }
            ASSERT_TRUE(t.FieldPut(2, text(r, round)));
            ASSERT_TRUE(t.SaveRecord()) << t.lastError().toStdString();
        }
        EXPECT_EQ(QFileInfo(path("SH.FPT")).size(), size) << round;
    }
    ASSERT_TRUE(a.Unlock());
    ASSERT_TRUE(b.GoTo(2));
    ASSERT_TRUE(b.FieldPut(2, text(2, 0) + QString(100, QLatin1Char('z'))));
    ASSERT_TRUE(b.SaveRecord());
    EXPECT_GT(QFileInfo(path("SH.FPT")).size(), size);
    Table check;
    ASSERT_TRUE(check.Open("SH", true, true, "DBFCDX"));
    for (int r = 1; r <= kRecords; ++r) {
        ASSERT_TRUE(check.GoTo(r));
        EXPECT_EQ(check.FieldGet(2).toString(), r == 2 ? text(2, 0) + QString(100, QLatin1Char('z')) : text(r, 3))
            << r;
    }
}

TEST_F(TableTest, MemoFormatIsFoundFromHeaderAndFiles)
{
    makePeople("FOX", {{"a", 1}}, "DBFCDX");
    makePeople("DB3", {{"b", 2}}, "DBFNTX");
    for (const char *name : {"FOX", "DB3"}) {
        Table t;
        // The driver name does not decide against the header.
        ASSERT_TRUE(t.Open(name, true, false, name[0] == 'F' ? "DBFNTX" : "DBFCDX")) << t.lastError().toStdString();
        EXPECT_EQ(t.memoKind(), name[0] == 'F' ? MemoKind::Fpt : MemoKind::Dbt);
        ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("memo of ") + QLatin1String(name)));
        ASSERT_TRUE(t.SaveRecord());
    }
    // A table whose version byte does not name a memo format gets the memo
    // file that is present, whatever the driver.
    QByteArray dbf = readFile(path("FOX.DBF"));
    dbf[0] = 0x03;
    writeFile(path("FOX.DBF"), dbf);
    Table t;
    ASSERT_TRUE(t.Open("fox.dbf", true, true, "DBFNTX")) << t.lastError().toStdString();
    EXPECT_EQ(t.memoKind(), MemoKind::Fpt);
    EXPECT_EQ(t.FieldGetTrim("INFO"), Value(QStringLiteral("memo of FOX")));
    t.Close();
    // Without its memo file the table does not open, and the error names it.
    ASSERT_TRUE(QFile::remove(path("DB3.DBT")));
    EXPECT_FALSE(t.Open("DB3"));
    EXPECT_TRUE(t.lastError().contains(path("DB3.DBF"))) << t.lastError().toStdString();
}
