// Damaged tables and index files as a crash or another program leaves them:
// a header count too low, index files cut, emptied or overwritten. Every
// damage is named; nothing is appended over records that are there, and no
// seek lands on a record its order did not find.
#include "platform/xbase/indexorder.h"
#include "xbase_test.h"

using namespace xbase_test;

namespace {
class Damaged : public TableTest {
protected:
    // n records NAME "r<i>", NR i, with memo; closed.
    void makeRows(const QString &name, int n, const QString &driver)
    {
        std::vector<std::pair<QString, int>> rows;
        for (int i = 1; i <= n; ++i)
            rows.emplace_back(QStringLiteral("r%1").arg(i), i);
        makePeople(name, rows, driver);
    }
    static void setCount(QByteArray &dbf, quint32 n)
    {
        for (int i = 0; i < 4; ++i)
            dbf[4 + i] = char((n >> (8 * i)) & 0xFF);
    }
    static constexpr int kHeader = 32 + 3 * 32 + 1;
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
    const std::vector<Case> cases = {
        {"record and end marker", int(whole.size())},
        {"record without end marker", int(whole.size()) - 1},
        {"part of a record", kHeader + 4 * kRecord + 7},
    };
    for (const Case &c : cases) {
        QByteArray bytes = whole.left(c.cut);
        setCount(bytes, 4);
        writeFile(path("T.DBF"), bytes);
        Table t;
        ASSERT_TRUE(t.Open("T", true, false)) << c.what;
        EXPECT_TRUE(t.openWarning().isEmpty()) << c.what;
        EXPECT_FALSE(t.isReadOnly()) << c.what;
        EXPECT_EQ(t.RecCount(), 4) << c.what;
        ASSERT_TRUE(t.Append()) << c.what << ": " << t.lastError().toStdString();
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("neu"))) << c.what;
        ASSERT_TRUE(t.Close()) << c.what;
        ASSERT_TRUE(t.Open("T")) << c.what;
        EXPECT_EQ(t.RecCount(), 5) << c.what;
        EXPECT_EQ(names(t), QStringList({"r1", "r2", "r3", "r4", "neu"})) << c.what;
    }
}

TEST_F(Damaged, MoreThanOneRecordPastTheCountOpensReadOnlyAndNamesTheFile)
{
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
        const QByteArray memo = readFile(path(driver == QLatin1String("DBFCDX") ? "T.FPT" : "T.DBT"));
        const QByteArray bag = readFile(path("T.CDX"));
        for (const auto &[shared, readOnly] : {std::pair{false, false}, {true, false}, {true, true}}) {
            Table t;
            ASSERT_TRUE(t.Open("T", shared, readOnly, driver)) << what << ": " << t.lastError().toStdString();
            EXPECT_TRUE(t.isReadOnly()) << what;
            EXPECT_TRUE(t.openWarning().contains(path("T.DBF"))) << what << ": " << t.openWarning().toStdString();
            EXPECT_TRUE(t.openWarning().contains(QStringLiteral("beschädigt"))) << what;
            EXPECT_EQ(t.RecCount(), 5) << what;
            EXPECT_EQ(names(t), QStringList({"r1", "r2", "r3", "r4", "r5"})) << what;
            // A bag that counts the hidden records cannot be rebuilt read-only:
            // it is left out, and a seek without order finds nothing.
            EXPECT_EQ(t.orderCount(), 0) << what;
            EXPECT_FALSE(t.Seek(Value(QStringLiteral("r2")))) << what;
            EXPECT_FALSE(t.Found()) << what;
            EXPECT_TRUE(t.EoF()) << what;

            EXPECT_FALSE(t.Append()) << what;
            EXPECT_TRUE(t.lastError().contains(path("T.DBF"))) << what << ": " << t.lastError().toStdString();
            ASSERT_TRUE(t.GoTop());
            EXPECT_FALSE(t.FieldPut("NAME", QStringLiteral("x"))) << what;
            EXPECT_TRUE(t.lastError().contains(path("T.DBF"))) << what;
            EXPECT_FALSE(t.Delete()) << what;
            EXPECT_FALSE(t.Zap()) << what;
            EXPECT_FALSE(t.AppendDB(path("T.DBF"))) << what;
            t.Close();
            EXPECT_EQ(readFile(path("T.DBF")), bytes) << what;
            EXPECT_EQ(readFile(path(driver == QLatin1String("DBFCDX") ? "T.FPT" : "T.DBT")), memo) << what;
            EXPECT_EQ(readFile(path("T.CDX")), bag) << what;
        }
        QFile::remove(path("T.CDX"));
    }
}
