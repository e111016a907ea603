// A table that another xBase program has open (it holds the DBF with
// flock(LOCK_SH)) is never erased or replaced under it: neither the table,
// nor its memo, nor an index file of it. Every way the engine erases or
// replaces such files is refused and leaves them as they were.
#include "platform/core/filenames.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "platform/xbase/tableswap.h"
#include "tests/platform/core/flock_peer.h"
#include "xbase_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace platform;
using namespace platform::xbase;

namespace {
using xbase_test::readFile;

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(path.toUtf8().constData(), &st) == 0 ? st.st_ino : 0;
}

class PeerClaims : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setProgramDirectory(dir.path());
    }
    void TearDown() override { setProgramDirectory({}); }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // NR N4 and a memo, rows 1..n; an index on NR in the driver's format.
    void makeTable(const QString &driver, int rows)
    {
        ASSERT_TRUE(Table::Create(path("T.DBF"), {{"NR", 'N', 4, 0}, {"TEXT", 'M', 10, 0}}, driver));
        Table t;
        ASSERT_TRUE(t.Open(path("T.DBF"), false, false, driver));
        for (int i = 1; i <= rows; ++i) {
            ASSERT_TRUE(t.Append());
            t.FieldPut("NR", i);
            t.FieldPut("TEXT", QStringLiteral("memo %1").arg(i));
        }
        if (driver == u"DBFNTX")
            ASSERT_TRUE(CreateIndex(t, path("T.NTX"), QStringLiteral("NR")));
        else
            ASSERT_TRUE(CreateOrder(t, QStringLiteral("NR"), {}, QStringLiteral("NR")));
        ASSERT_TRUE(t.Close());
    }
    long rowsOf(const QString &driver)
    {
        Table t;
        return t.Open(path("T.DBF"), true, true, driver) ? long(t.RecCount()) : -1;
    }

    QTemporaryDir dir;
};
}  // namespace

TEST_F(PeerClaims, NothingOfATableAnotherProgramHasOpenIsErasedOrReplaced)
{
    using Step = std::function<bool(PeerClaims &)>;
    const Step nothing = [](PeerClaims &) { return true; };
    struct Case {
        const char *what;
        const char *driver;
        Step prepare;  // before the peer opens the table
        Step run;      // answers whether the engine went ahead
    };
    const std::vector<Case> cases{
        {"create over it", "DBFNTX", nothing,
         [](PeerClaims &f) {
             return Table::Create(f.path("T.DBF"), {{"NR", 'N', 4, 0}}, QStringLiteral("DBFNTX"), nullptr,
                                  Table::IfExists::Replace);
         }},
        {"swap a new table in", "DBFCDX",
         [](PeerClaims &f) {
             return Table::Create(f.path("N.DBF"), {{"NR", 'N', 4, 0}, {"TEXT", 'M', 10, 0}},
                                  QStringLiteral("DBFCDX"));
         },
         [](PeerClaims &f) {
             return swapInTable(f.path("T.DBF"), f.path("N.DBF"), QStringLiteral(".FPT"), QStringLiteral(".CDX")) ==
                    SwapResult::Done;
         }},
        {"erase its files", "DBFCDX", nothing, [](PeerClaims &f) { return eraseTableFiles(f.path("T.DBF")); }},
        {"create an index over its NTX", "DBFNTX", nothing,
         [](PeerClaims &f) {
             Table t;
             return t.Open(f.path("T.DBF"), true, false, QStringLiteral("DBFNTX")) &&
                    CreateIndex(t, f.path("T.NTX"), QStringLiteral("NR"));
         }},
        {"rebuild a stale NTX",
         "DBFNTX",
         // A row appended without the index leaves it one key short.
         [](PeerClaims &f) {
             Table t;
             return t.Open(f.path("T.DBF"), false, false, QStringLiteral("DBFNTX")) && t.Append() &&
                    t.FieldPut("NR", 99) && t.Close();
         },
         [](PeerClaims &f) {
             Table t;
             return t.Open(f.path("T.DBF"), true, false, QStringLiteral("DBFNTX")) && SetIndex(t, f.path("T.NTX"));
         }},
        {"make a new bag over a damaged one", "DBFCDX",
         [](PeerClaims &f) {
             QFile bag(f.path("B.CDX"));
             return bag.open(QIODevice::WriteOnly) && bag.write(QByteArray(1024, 'x')) == 1024;
         },
         [](PeerClaims &f) {
             Table t;
             return t.Open(f.path("T.DBF"), true, false, QStringLiteral("DBFCDX")) &&
                    CreateOrder(t, QStringLiteral("NR2"), f.path("B.CDX"), QStringLiteral("NR"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString driver = QLatin1String(c.driver);
        const QStringList files{path("T.DBF"), path(driver == u"DBFNTX" ? "T.DBT" : "T.FPT"),
                                path(driver == u"DBFNTX" ? "T.NTX" : "T.CDX"), path("B.CDX")};
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(name));
        makeTable(driver, 3);
        ASSERT_TRUE(c.prepare(*this));
        std::vector<std::pair<ino_t, QByteArray>> before;
        for (const QString &f : files)
            before.emplace_back(inodeOf(f), readFile(f));
        {
            test_support::FlockPeer peer({path("T.DBF")});
            ASSERT_TRUE(peer.holding());
            EXPECT_FALSE(c.run(*this));
            for (qsizetype i = 0; i < files.size(); ++i) {
                EXPECT_EQ(inodeOf(files[i]), before[size_t(i)].first) << files[i].toStdString();
                EXPECT_EQ(readFile(files[i]), before[size_t(i)].second) << files[i].toStdString();
            }
            EXPECT_FALSE(QFile::exists(path("T.~SW")));
        }
        EXPECT_GE(rowsOf(driver), 3);
    }
}
