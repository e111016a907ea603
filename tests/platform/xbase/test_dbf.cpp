// The file format: golden bytes of created tables and memo files, field
// descriptors, the text form of values, and what cannot be stored.
#include "xbase_test.h"

#include "platform/xbase/dbf.h"
#include "platform/xbase/memo.h"

using namespace xbase_test;

namespace {
// Shorthand that turns the hex literals below into bytes.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// The bytes of a file with the date of last update (bytes 1-3) zeroed.
QByteArray withoutDate(QByteArray bytes)
{
    // Bytes 1 to 3 hold the date of last update, which varies from run to run, so they are zeroed
    // before comparing with golden bytes. The argument is taken by value, and input shorter than 4
    // bytes is returned unchanged.
    if (bytes.size() >= 4)
        bytes[1] = bytes[2] = bytes[3] = 0;
    return bytes;
}

// Builds one 32-byte field descriptor: the name zero-padded from byte 0, the type at 11, the low
// byte of the record offset at 12, the length at 16 and the decimals at 17. The name must fit in
// its 11 bytes.
QByteArray descriptor(const char *name, char type, int length, int decimals, int offset = 0)
{
    QByteArray d(32, '\0');
    std::memcpy(d.data(), name, std::strlen(name));
    d[11] = type;
    d[12] = char(offset & 0xFF);
    d[16] = char(length);
    d[17] = char(decimals);
    return d;
}
}  // namespace

TEST_F(TableTest, CreatedTableHasGoldenBytes)
{
    // The lower-case "name" is stored upper-case, as the expected descriptor shows.
    ASSERT_TRUE(Table::Create("GOLD", {{"name", 'C', 5, 0},
                                       {"NR", 'N', 4, 0},
                                       {"BETRAG", 'N', 8, 2},
                                       {"DATUM", 'D', 8, 0},
                                       {"OK", 'L', 1, 0}}));
    Table t;
    ASSERT_TRUE(t.Open("GOLD", false));
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("Müll")));
    ASSERT_TRUE(t.FieldPut("NR", 42));
    ASSERT_TRUE(t.FieldPut("BETRAG", -3.5));
    ASSERT_TRUE(t.FieldPut("DATUM", QDate(2024, 2, 29)));
    ASSERT_TRUE(t.FieldPut("OK", true));
    ASSERT_TRUE(t.Close());

    // Header size 193 = 32 + 5 × 32 + 1; record size 27 = 1 flag + 5 + 4 + 8 + 8 + 1.
    QByteArray expected = hex("03000000"     // version, date (zeroed)
                              "01000000"     // one record
                              "c100" "1b00"  // header 193 bytes, record 27 bytes
                              "0000000000000000000000000000000000"  // bytes 12-28
                              "57" "0000");  // language driver Windows-1252
    expected += descriptor("NAME", 'C', 5, 0);
    expected += descriptor("NR", 'N', 4, 0);
    expected += descriptor("BETRAG", 'N', 8, 2);
    expected += descriptor("DATUM", 'D', 8, 0);
    expected += descriptor("OK", 'L', 1, 0);
    // Terminator after the descriptor array.
    expected += '\x0d';
    // One record: a blank deletion flag, then each field at its width (C left-aligned and padded,
    // N right-aligned with its decimals, D as digits, L as T), then the end-of-file marker.
    expected += QByteArray(" M\xfcll   42   -3.5020240229T") + '\x1a';
    const QByteArray actual = readFile(path("GOLD.DBF"));
    // Compared as spaced hex, so a mismatch shows the differing byte.
    EXPECT_EQ(withoutDate(actual).toHex(' '), expected.toHex(' '));
    const QDate today = QDate::currentDate();
    // The year is stored as years since 1900 in one unsigned byte; the month and day are plain
    // bytes.
    EXPECT_EQ(int(static_cast<unsigned char>(actual[1])), today.year() - 1900);
    EXPECT_EQ(int(actual[2]), today.month());
    EXPECT_EQ(int(actual[3]), today.day());
}

TEST_F(TableTest, MemoTablesHaveGoldenBytes)
{
    // The memo field's 10 bytes hold its block number inside the record.
    const FieldList fields{{"NR", 'N', 2, 0}, {"TEXT", 'M', 10, 0}};
    ASSERT_TRUE(Table::Create("DBTTAB", fields, "DBFNTX"));
    ASSERT_TRUE(Table::Create("FPTTAB", fields, "DBFCDX"));
    for (const char *name : {"DBTTAB", "FPTTAB"}) {
        Table t;
        // The first letter picks the driver: DBTTAB uses DBFNTX, FPTTAB uses DBFCDX.
        ASSERT_TRUE(t.Open(name, false, false, name[0] == 'D' ? "DBFNTX" : "DBFCDX"));
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("NR", 7));
        ASSERT_TRUE(t.FieldPut("TEXT", QStringLiteral("Hallo")));
        ASSERT_TRUE(t.Close());
    }
    // dBASE III memo: version 0x83, 512-byte blocks, text ended by 1A 1A.
    QByteArray dbf = withoutDate(readFile(path("DBTTAB.DBF")));
    // Header 0x61 = 97 = 32 + 2 × 32 + 1; record 0x0d = 13 = 1 + 2 + 10.
    EXPECT_EQ(dbf.left(12).toHex(), QByteArray("83000000010000006100" "0d00"));
    EXPECT_EQ(dbf.mid(32, 32).toHex(), descriptor("NR", 'N', 2, 0).toHex());
    EXPECT_EQ(dbf.mid(64, 32).toHex(), descriptor("TEXT", 'M', 10, 0).toHex());
    // The record holds the memo's block number 1, right-aligned in the 10-byte field.
    EXPECT_EQ(dbf.mid(97), QByteArray("  7         1\x1a"));
    QByteArray dbt = readFile(path("DBTTAB.DBT"));
    // One 512-byte header block, plus block 1 holding the text.
    ASSERT_EQ(dbt.size(), 1024);
    // The first four bytes, little-endian, give the next free block: 2.
    EXPECT_EQ(dbt.left(20).toHex(), QByteArray("0200000000000000000000000000000003000000"));
    EXPECT_EQ(dbt.mid(512, 8), QByteArray("Hallo\x1a\x1a\0", 8));

    // FoxPro memo: version 0xF5, field offsets in the descriptors, block size
    // 64 in the header, typed and counted memo blocks.
    dbf = withoutDate(readFile(path("FPTTAB.DBF")));
    // Same header and record sizes as the DBT table; only the version byte differs.
    EXPECT_EQ(dbf.left(12).toHex(), QByteArray("f5000000010000006100" "0d00"));
    // Unlike DBFNTX, these descriptors carry each field's offset in the record: NR after the
    // one-byte flag, TEXT at 1 + 2 = 3.
    EXPECT_EQ(dbf.mid(32, 32).toHex(), descriptor("NR", 'N', 2, 0, 1).toHex());
    EXPECT_EQ(dbf.mid(64, 32).toHex(), descriptor("TEXT", 'M', 10, 0, 3).toHex());
    // The memo starts at block 8: a 512-byte header divided into 64-byte blocks.
    EXPECT_EQ(dbf.mid(97), QByteArray("  7         8\x1a"));
    const QByteArray fpt = readFile(path("FPTTAB.FPT"));
    ASSERT_EQ(fpt.size(), 512 + 64);
    // Big-endian, unlike the DBF: next free block 9 = (512 + 64) / 64, then the block size 64 in
    // bytes 6 and 7.
    EXPECT_EQ(fpt.left(8).toHex(), QByteArray("0000000900000040"));
    // A memo block opens with its big-endian type 1 and length 5, followed by the text with no
    // terminator.
    EXPECT_EQ(fpt.mid(512, 13).toHex(), QByteArray("00000001" "00000005").append(QByteArray("Hallo").toHex()));
}

TEST_F(TableTest, LongCharacterFieldsKeepTheHighByteInTheDecimals)
{
    // Character fields longer than 255 need a second length byte.
    ASSERT_TRUE(Table::Create("PROJEKTE", {{"P_NR", 'N', 6, 0}, {"INFO", 'C', 256, 0}, {"LANG", 'C', 1000, 0}}));
    const QByteArray dbf = readFile(path("PROJEKTE.DBF"));
    // Length = length byte + 256 × decimals byte, so INFO is 0 + 256 × 1 = 256.
    EXPECT_EQ(int(static_cast<unsigned char>(dbf[64 + 16])), 0);  // 256 = 0x0100
    EXPECT_EQ(int(static_cast<unsigned char>(dbf[64 + 17])), 1);
    // LANG: 0xE8 + 256 × 3 = 232 + 768 = 1000.
    EXPECT_EQ(int(static_cast<unsigned char>(dbf[96 + 16])), 0xE8);  // 1000 = 0x03E8
    EXPECT_EQ(int(static_cast<unsigned char>(dbf[96 + 17])), 3);

    Table t;
    // The lower-case table name still opens PROJEKTE.DBF.
    ASSERT_TRUE(t.Open("projekte"));
    EXPECT_EQ(t.DbStruct(), (FieldList{{"P_NR", 'N', 6, 0}, {"INFO", 'C', 256, 0}, {"LANG", 'C', 1000, 0}}));
    ASSERT_TRUE(t.Append());
    // 85 × 3 + 1 = 256 characters, each one cp1252 byte, so INFO is filled exactly and any loss of
    // the high length byte would cut the text.
    const QString text = QStringLiteral("äöü").repeated(85) + QStringLiteral("x");  // 256 characters
    ASSERT_TRUE(t.FieldPut("INFO", text));
    ASSERT_TRUE(t.FieldPut("LANG", QStringLiteral("Ende")));
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.FieldGet("INFO").toString(), text);
    // FieldGet returns the full padded width; FieldGetTrim drops the padding.
    EXPECT_EQ(t.FieldGet("LANG").toString().size(), 1000);
    EXPECT_EQ(t.FieldGetTrim("LANG").toString(), QStringLiteral("Ende"));
}

TEST_F(TableTest, FieldListsAreCheckedOnCreate)
{
    struct Case {
        const char *what;
        FieldList fields;
    };
    // Each case breaks one rule. In width 4, three decimals and the point leave no digit before
    // it; the last case needs 1 + 40000 + 30000 = 70001 bytes.
    const std::vector<Case> bad = {
        {"empty list", {}},
        {"name too long", {{"ELEVENCHARS", 'C', 5, 0}}},
        {"name with blank", {{"A B", 'C', 5, 0}}},
        {"name starting with a digit", {{"1A", 'C', 5, 0}}},
        {"name with umlaut", {{"FLÄCHE", 'N', 5, 0}}},
        {"duplicate name, other case", {{"NAME", 'C', 5, 0}, {"name", 'N', 3, 0}}},
        {"unknown type", {{"X", 'Q', 5, 0}}},
        {"C of length 0", {{"X", 'C', 0, 0}}},
        {"N too wide", {{"X", 'N', 21, 0}}},
        {"N decimals leave no room", {{"X", 'N', 4, 3}}},
        {"record longer than 65535", {{"A", 'C', 40000, 0}, {"B", 'C', 30000, 0}}},
    };
    for (const Case &c : bad) {
        QString error;
        EXPECT_FALSE(Table::Create("BAD", c.fields, {}, &error)) << c.what;
        // A refusal must name the file it would have made and leave no such file behind.
        EXPECT_TRUE(error.contains(QStringLiteral("BAD.DBF"))) << c.what << ": " << error.toStdString();
        EXPECT_FALSE(QFile::exists(path("BAD.DBF"))) << c.what;
    }
    // D, L and M get their fixed lengths whatever the list says.
    ASSERT_TRUE(Table::Create("FIXED", {{"D", 'D', 0, 0}, {"L", 'l', 3, 0}, {"M", 'M', 4, 0}}));
    Table t;
    ASSERT_TRUE(t.Open("FIXED"));
    EXPECT_EQ(t.DbStruct(), (FieldList{{"D", 'D', 8, 0}, {"L", 'L', 1, 0}, {"M", 'M', 10, 0}}));
}

TEST(DbfFormat, ValuesAreEncodedAsXbaseText)
{
    struct Case {
        FieldDef field;
        Value value;
        const char *bytes;  // nullptr: refused
    };
    // Worked cases: 2.675 is not exact in binary yet must round to 2.68, -0.001 becomes 0.00
    // without a minus sign, and a null Value writes blanks.
    const std::vector<Case> cases = {
        {{"N", 'N', 5, 0}, 42, "   42"},
        {{"N", 'N', 5, 0}, -9999, "-9999"},
        {{"N", 'N', 5, 0}, 100000, nullptr},  // overflow is an error, never "*****"
        {{"N", 'N', 5, 0}, -10000, nullptr},
        {{"N", 'N', 6, 2}, 3.14159, "  3.14"},
        {{"N", 'N', 6, 2}, 2.675, "  2.68"},
        {{"N", 'N', 6, 2}, -0.001, "  0.00"},
        {{"N", 'N', 6, 2}, 1000.0, nullptr},
        {{"N", 'N', 6, 2}, 7, "  7.00"},
        {{"N", 'N', 6, 2}, QStringLiteral(" 12.5 "), " 12.50"},
        {{"N", 'N', 6, 2}, QStringLiteral(""), "  0.00"},
        {{"N", 'N', 6, 2}, QStringLiteral("abc"), nullptr},
        {{"N", 'N', 6, 2}, true, nullptr},
        {{"N", 'N', 20, 0}, Value(std::int64_t(1234567890123456789)), " 1234567890123456789"},
        {{"N", 'N', 32, 30}, 1, "1.000000000000000000000000000000"},  // as wide as foreign files go
        {{"N", 'N', 32, 31}, 1, nullptr},
        {{"N", 'N', 6, 2}, Value(), "      "},
        {{"C", 'C', 4, 0}, QStringLiteral("ab"), "ab  "},
        {{"C", 'C', 4, 0}, QStringLiteral("abcdef"), "abcd"},
        {{"C", 'C', 4, 0}, QStringLiteral("€ß"), "\x80\xdf  "},
        {{"C", 'C', 4, 0}, QStringLiteral("aΩ"), nullptr},     // outside cp1252
        {{"C", 'C', 2, 0}, QStringLiteral("abΩ"), nullptr},    // also when cut off
        {{"C", 'C', 4, 0}, 12, nullptr},
        {{"D", 'D', 8, 0}, QDate(1999, 12, 31), "19991231"},
        {{"D", 'D', 8, 0}, QDate(1, 1, 1), "00010101"},
        {{"D", 'D', 8, 0}, QDate(9999, 12, 31), "99991231"},
        {{"D", 'D', 8, 0}, QDate(1600, 2, 29), "16000229"},
        {{"D", 'D', 8, 0}, QDate(1900, 3, 1), "19000301"},
        {{"D", 'D', 8, 0}, QDate(-1, 12, 31), nullptr},  // before the year 1
        {{"D", 'D', 8, 0}, Date{}, "        "},
        {{"D", 'D', 8, 0}, QStringLiteral("20240229"), "20240229"},
        {{"D", 'D', 8, 0}, QStringLiteral("31.12.1999"), "19991231"},
        {{"D", 'D', 8, 0}, QStringLiteral("31.02.1999"), nullptr},
        {{"D", 'D', 8, 0}, QStringLiteral(""), "        "},
        {{"L", 'L', 1, 0}, true, "T"},
        {{"L", 'L', 1, 0}, false, "F"},
        {{"L", 'L', 1, 0}, QStringLiteral(".T."), "T"},
        {{"L", 'L', 1, 0}, 1, nullptr},
    };
    for (const Case &c : cases) {
        // Prefilled with '#', so any byte the encoder leaves unwritten shows up in the comparison.
        std::vector<char> bytes(size_t(c.field.length), '#');
        QString reason;
        const bool ok = encodeField(c.field, c.value, bytes.data(), &reason);
        const std::string what = c.value.debugString().toStdString() + " into " + c.field.type +
                                 std::to_string(c.field.length);
        // A refusal must come with a reason.
        if (!c.bytes) {
            EXPECT_FALSE(ok) << what;
            EXPECT_FALSE(reason.isEmpty()) << what;
            continue;
        }
        ASSERT_TRUE(ok) << what << ": " << reason.toStdString();
        // Compared over the field's width only, so each expected literal is read just that far.
        EXPECT_EQ(std::string(bytes.data(), bytes.size()), std::string(c.bytes, bytes.size())) << what;
    }
}

// Every day of a leap cycle's turns, and days all over the years 1 to 9999,
// is written as QDate names it.
TEST(DbfFormat, DatesAreEncodedAsTheirCalendarDays)
{
    const FieldDef field{"D", 'D', 8, 0};
    // Encodes every step-th day from from to to and compares the result with QDate's own yyyyMMdd
    // text.
    const auto check = [&](const QDate &from, const QDate &to, int step) {
        // Exactly 8 bytes with no terminator; the comparison takes them by length.
        char bytes[8];
        QString reason;
        for (QDate d = from; d <= to; d = d.addDays(step)) {
            ASSERT_TRUE(encodeField(field, Value(d), bytes, &reason)) << reason.toStdString();
            ASSERT_EQ(std::string(bytes, 8), d.toString(QStringLiteral("yyyyMMdd")).toStdString());
        }
    };
    for (int year : {4, 100, 400, 1600, 1700, 1900, 2000, 2100, 9996})
        check(QDate(year - 1, 12, 1), QDate(year + 1, 3, 31), 1);
    // Every 97th day from the first to the last day the field can hold.
    check(QDate(1, 1, 1), QDate(9999, 12, 31), 97);
}

TEST(DbfFormat, StoredTextIsDecodedByType)
{
    struct Case {
        FieldDef field;
        const char *bytes;
        Value value;
    };
    // A field of stars and blanks both read as 0, an impossible day reads as an empty Date, and
    // for L only "T" and "y" give true among these cases.
    const std::vector<Case> cases = {
        {{"N", 'N', 5, 0}, "   42", 42},
        {{"N", 'N', 5, 0}, "     ", 0},
        {{"N", 'N', 5, 0}, "*****", 0},
        {{"N", 'N', 6, 2}, " -1.25", -1.25},
        {{"N", 'N', 6, 2}, "      ", 0.0},
        {{"D", 'D', 8, 0}, "20240229", QDate(2024, 2, 29)},
        {{"D", 'D', 8, 0}, "        ", Date{}},
        {{"D", 'D', 8, 0}, "20230229", Date{}},
        {{"L", 'L', 1, 0}, "T", true},
        {{"L", 'L', 1, 0}, "y", true},
        {{"L", 'L', 1, 0}, "?", false},
        {{"L", 'L', 1, 0}, " ", false},
        {{"C", 'C', 3, 0}, "\xe4\x80 ", QStringLiteral("ä€ ")},
    };
    for (const Case &c : cases) {
        const Value v = decodeField(c.field, c.bytes);
        EXPECT_EQ(v, c.value) << c.bytes;
        // The type must match too: N with decimals yields a double 0.0, N without yields an
        // integer 0.
        EXPECT_EQ(v.type(), c.value.type()) << c.bytes;
    }
}

TEST_F(TableTest, RefusedValuesLeaveTheFieldAndNameIt)
{
    // NAME is 5 wide, NR has 3 digits, and WERT is 5 wide with one decimal.
    ASSERT_TRUE(Table::Create("T", {{"NAME", 'C', 5, 0}, {"NR", 'N', 3, 0}, {"WERT", 'N', 5, 1}}));
    Table t;
    ASSERT_TRUE(t.Open("T"));
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("alt")));
    ASSERT_TRUE(t.FieldPut("NR", 5));
    ASSERT_TRUE(t.FieldPut("WERT", 1.5));
    // Values go straight into the record: those refused only after part of
    // them would have been written must leave the field as it was too.
    const struct {
        const char *field;
        Value value;
    } refused[] = {
        {"NAME", QStringLiteral("ΩΩ")},
        {"NAME", QStringLiteral("abΩ")},      // after characters that fit
        {"NAME", QStringLiteral("abcdefΩ")},  // cut off at the field's end
        {"NR", 1000},
        {"WERT", 12345.5},  // a float too wide
        {"WERT", QStringLiteral("x")},
        {"WERT", QDate(2024, 1, 1)},
    };
    // NAME reads back padded to its width, hence "alt  ".
    const auto unchanged = [&] {
        return t.FieldGet("NAME").toString() == QStringLiteral("alt  ") && t.FieldGet("NR") == Value(5) &&
               t.FieldGet("WERT") == Value(1.5);
    };
    for (const auto &r : refused) {
        const std::string what = std::string(r.field) + " " + r.value.debugString().toStdString();
        // Each refusal must fail, name both the field and the table file, and leave all three
        // fields as they were set.
        EXPECT_FALSE(t.FieldPut(r.field, r.value)) << what;
        EXPECT_TRUE(t.lastError().contains(QLatin1String(r.field))) << what << ": " << t.lastError().toStdString();
        EXPECT_TRUE(t.lastError().contains(path("T.DBF"))) << what << ": " << t.lastError().toStdString();
        EXPECT_TRUE(unchanged()) << what;
    }
    // Moving to the record again reads it anew, showing that no refused value survives in the
    // stored record.
    ASSERT_TRUE(t.GoTop());
    EXPECT_TRUE(unchanged());
    // No star filler from the refused N values reached the file.
    EXPECT_FALSE(readFile(path("T.DBF")).contains("*"));
}
