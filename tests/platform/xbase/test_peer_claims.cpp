// A table that another xBase program has open (it holds the DBF with
// flock(LOCK_SH)) is never erased or replaced under it: neither the table,
// nor its memo, nor an index file of it. Every way the engine erases or
// replaces such files is refused and leaves them as they were.
#include "platform/core/fileclaims.h"
#include "platform/xbase/dbffile.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "platform/xbase/tablefiles.h"
#include "platform/xbase/tableswap.h"
#include "tests/platform/core/flock_peer.h"
#include "child_process.h"
#include "index_reader.h"
#include "xbase_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QScopeGuard>

#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace platform::xbase;

namespace {
using xbase_test::IndexEntries;
using xbase_test::IndexEntry;
using xbase_test::perlWalk;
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
    // The memo of T's record rec, as a reader sees it.
    QString memoOf(const QString &driver, long rec)
    {
        Table t;
        return t.Open(path("T.DBF"), true, true, driver) && t.GoTo(rec) ? t.FieldGet("TEXT").toString() : QString();
    }
    // A rebuild of T into N (rows 1..3 with the memos "neu n") whose swap
    // stops once its journal is written, as a crash would stop it: the
    // staged pair and the journal stay beside the untouched old pair.
    bool cutSwapShort(const QString &driver)
    {
        struct Cut {};
        detail::setSwapJournalledHook([](const QString &) { throw Cut{}; });
        const auto noHook = qScopeGuard([] { detail::setSwapJournalledHook({}); });
        try {
            TableFiles(path("T.DBF")).rebuild(path("N.DBF"), driver, [&](Table &) -> std::int64_t {
                if (!Table::Create(path("N.DBF"), {{"NR", 'N', 4, 0}, {"TEXT", 'M', 10, 0}}, driver))
                    return TableFiles::kBuildFailed;
                Table n;
                if (!n.Open(path("N.DBF"), false, false, driver))
                    return TableFiles::kBuildFailed;
                for (int i = 1; i <= 3; ++i) {
                    n.Append();
                    n.FieldPut("NR", i);
                    n.FieldPut("TEXT", QStringLiteral("neu %1").arg(i));
                }
                return n.Close() ? 3 : TableFiles::kBuildFailed;
            });
        } catch (const Cut &) {
            return QFile::exists(path("T.~SW")) && QFile::exists(path("T.~DB"));
        }
        return false;
    }
    // Another program appends row 4 to the old table.
    bool appendRow(const QString &driver)
    {
        Table t;
        if (!t.Open(path("T.DBF"), true, false, driver) || !t.Append())
            return false;
        t.FieldPut("NR", 4);
        t.FieldPut("TEXT", QStringLiteral("memo 4"));
        return t.Close();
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
        // Once the peer let go: the step's outcome then (a swap cut short
        // stays due until it can be settled).
        Step after = {};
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
             return TableFiles(f.path("T.DBF"))
                 .rebuild(f.path("N.DBF"), QStringLiteral("DBFCDX"), [](Table &) { return std::int64_t(0); })
                 .done();
         }},
        {"complete a swap cut short", "DBFCDX", [](PeerClaims &f) { return f.cutSwapShort("DBFCDX"); },
         [](PeerClaims &f) { return TableFiles(f.path("T.DBF")).recoverSwap().ok(); },
         [](PeerClaims &f) {
             return TableFiles(f.path("T.DBF")).recoverSwap().ok() && f.rowsOf("DBFCDX") == 3 &&
                    f.memoOf("DBFCDX", 1) == u"neu 1";
         }},
        {"complete a swap cut short over a row appended since", "DBFNTX",
         [](PeerClaims &f) { return f.cutSwapShort("DBFNTX") && f.appendRow("DBFNTX"); },
         [](PeerClaims &f) { return TableFiles(f.path("T.DBF")).recoverSwap().ok(); },
         [](PeerClaims &f) {
             // The staged pair lacks row 4: it is dropped, the rows stay.
             return TableFiles(f.path("T.DBF")).recoverSwap().ok() && f.rowsOf("DBFNTX") == 4 &&
                    f.memoOf("DBFNTX", 1) == u"memo 1" && f.memoOf("DBFNTX", 4) == u"memo 4";
         }},
        {"erase its files", "DBFCDX", nothing, [](PeerClaims &f) { return eraseTableFiles(f.path("T.DBF")); }},
        {"create an index over its NTX", "DBFNTX", nothing,
         [](PeerClaims &f) {
             Table t;
             return t.Open(f.path("T.DBF"), true, false, QStringLiteral("DBFNTX")) &&
                    CreateIndex(t, f.path("T.NTX"), QStringLiteral("NR"));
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
            // A swap refused leaves no journal; one cut short keeps its own.
            EXPECT_EQ(QFile::exists(path("T.~SW")), bool(c.after));
        }
        EXPECT_GE(rowsOf(driver), 3);
        if (c.after) {
            EXPECT_TRUE(c.after(*this));
            for (const char *name : {"T.~SW", "T.~DB", "T.~MO"})
                EXPECT_FALSE(QFile::exists(path(name))) << name;
        }
    }
}

// A swap cut short is completed only over the old files it was staged
// against. Once another program wrote to the old table (a row appended, one
// changed in place), the staged pair lacks that: it is dropped, the table
// keeps its rows to be built anew from, and a memo file that had moved
// already gives way to the old one, the memo of those rows.
TEST_F(PeerClaims, ASwapCutShortIsCompletedOnlyOverTheTableItWasStagedAgainst)
{
    const QString driver = QStringLiteral("DBFCDX");
    enum Change { None, Appended, ChangedInPlace };
    struct Case {
        bool memoMoved;  // the crash came between the memo's move and the table's
        Change change;
        long rows;
        const char *memo1;
    };
    const Case cases[] = {
        {false, None, 3, "neu 1"},         {true, None, 3, "neu 1"},
        {false, Appended, 4, "memo 1"},    {true, Appended, 4, "memo 1"},
        {false, ChangedInPlace, 3, "memo 1"}, {true, ChangedInPlace, 3, "memo 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "memo moved " << c.memoMoved << ", change " << c.change);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(name));
        makeTable(driver, 3);
        ASSERT_TRUE(cutSwapShort(driver));
        if (c.memoMoved) {
            ASSERT_TRUE(replaceFile(path("T.~MO"), path("T.FPT")).ok());
        }
        if (c.change == Appended) {
            ASSERT_TRUE(appendRow(driver));
        }
        if (c.change == ChangedInPlace) {
            Table t;
            ASSERT_TRUE(t.Open(path("T.DBF"), true, false, driver));
            ASSERT_TRUE(t.GoTo(2) && t.RLock());
            t.FieldPut("NR", 22);
            ASSERT_TRUE(t.Close());
        }
        EXPECT_TRUE(TableFiles(path("T.DBF")).recoverSwap().ok());
        EXPECT_EQ(rowsOf(driver), c.rows);
        EXPECT_EQ(memoOf(driver, 1), QLatin1String(c.memo1));
        for (const char *name : {"T.~SW", "T.~DB", "T.~MO"})
            EXPECT_FALSE(QFile::exists(path(name))) << name;
    }
}

// The swap of a table runs under its owner's claim on the table's files
// (TableFiles): outside one it changes nothing, not even the backup.
TEST_F(PeerClaims, ASwapRunsOnlyUnderItsOwnersClaim)
{
    makeTable(QStringLiteral("DBFNTX"), 3);
    ASSERT_TRUE(Table::Create(path("N.DBF"), {{"NR", 'N', 4, 0}, {"TEXT", 'M', 10, 0}}, QStringLiteral("DBFNTX")));
    const QStringList files{path("T.DBF"), path("T.DBT"), path("T.NTX")};
    std::vector<std::pair<ino_t, QByteArray>> before;
    for (const QString &f : files)
        before.emplace_back(inodeOf(f), readFile(f));
    EXPECT_EQ(detail::swapInTable(path("T.DBF"), path("N.DBF"), QStringLiteral(".DBT"), QStringLiteral(".NTX")),
              detail::SwapResult::SwapFailed);
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_EQ(inodeOf(files[i]), before[size_t(i)].first) << files[i].toStdString();
        EXPECT_EQ(readFile(files[i]), before[size_t(i)].second) << files[i].toStdString();
    }
    for (const char *name : {"T.BAK", "T.BA1", "T.~DB", "T.~MO", "T.~SW"})
        EXPECT_FALSE(QFile::exists(path(name))) << name;
    TableFiles owner(path("T.DBF"));
    ASSERT_TRUE(owner.claim().ok());
    EXPECT_EQ(detail::swapInTable(path("T.DBF"), path("N.DBF"), QStringLiteral(".DBT"), QStringLiteral(".NTX")),
              detail::SwapResult::Done);
    owner.release();
    EXPECT_EQ(rowsOf(QStringLiteral("DBFNTX")), 0);
    EXPECT_FALSE(QFile::exists(path("T.NTX")));
}

// A stale index file is rebuilt (beside it and renamed in) while no other
// program holds that index file, whoever holds the table: a program that has
// only the table open does not read the index. One that has the index open
// too would go on with the old file, so the rebuild is refused then.
TEST_F(PeerClaims, AStaleIndexIsRebuiltUnlessAnotherProgramHoldsTheIndexFile)
{
    struct Case {
        const char *what;
        bool holdsIndex;
        bool engine;  // the peer is this engine in a process of its own, else flock(1)
    };
    const Case cases[] = {
        {"flock on the table alone", false, false},
        {"the engine with the table alone", false, true},
        {"flock on the table and the index", true, false},
        {"the engine with the table and the index", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(name));
        makeTable(QStringLiteral("DBFNTX"), 3);
        {
            // A row appended without the index leaves it one key short.
            Table t;
            ASSERT_TRUE(t.Open(path("T.DBF"), false, false, QStringLiteral("DBFNTX")));
            ASSERT_TRUE(t.Append() && t.FieldPut("NR", 99) && t.Close());
        }
        const ino_t before = inodeOf(path("T.NTX"));
        const QByteArray bytes = readFile(path("T.NTX"));
        std::optional<test_support::FlockPeer> flock;
        std::optional<xbase_test::Child> engine;
        if (c.engine) {
            const QString table = path("T.DBF"), index = path("T.NTX");
            const bool withIndex = c.holdsIndex;
            engine.emplace([table, index, withIndex] {
                // The child holds what it opened until it is released.
                static Table held;
                static std::unique_ptr<NtxIndex> heldIndex;
                if (!held.Open(table, true, true, QStringLiteral("DBFNTX")))
                    return 1;
                if (withIndex) {
                    NtxOpenOptions options;
                    options.readOnly = true;
                    heldIndex = NtxIndex::open(index, options, nullptr);
                    if (!heldIndex)
                        return 2;
                }
                return 0;
            });
            ASSERT_EQ(engine->waitReady(), 0);
        } else {
            QStringList held{path("T.DBF")};
            if (c.holdsIndex)
                held << path("T.NTX");
            flock.emplace(held);
            ASSERT_TRUE(flock->holding());
        }
        Table t;
        ASSERT_TRUE(t.Open(path("T.DBF"), true, false, QStringLiteral("DBFNTX")));
        QString error;
        const bool opened = SetIndex(t, path("T.NTX"), &error);
        if (c.holdsIndex) {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(error.contains(QStringLiteral("kann nicht erneuert werden"))) << error.toStdString();
            EXPECT_EQ(inodeOf(path("T.NTX")), before);
            EXPECT_EQ(readFile(path("T.NTX")), bytes);
        } else {
            EXPECT_TRUE(opened) << error.toStdString();
            EXPECT_NE(inodeOf(path("T.NTX")), before);
            EXPECT_TRUE(t.Seek(Value(99)));
            EXPECT_EQ(t.order(1) ? dynamic_cast<IndexOrder &>(*t.order(1)).keyCount() : -1, 4);
        }
        t.Close();
        if (engine)
            engine->release();
    }
}

// Exclusive use of a table opened shared converts its flock() mark, which is
// not atomic: the shared mark is dropped before the exclusive one is asked
// for. The engine never stands there without a mark: a holder it can see is
// not asked for at all, and a program that slips in between (here at the
// seam) is waited for until the shared mark is back.
TEST_F(PeerClaims, ARefusedExclusiveUseKeepsTheSharedMark)
{
    makeTable(QStringLiteral("DBFNTX"), 3);
    const QString dbf = path("T.DBF");
    // Whether another program's exclusive open would be granted now.
    const auto exclusiveGranted = [&dbf] {
        test_support::FlockPeer other({dbf}, true);
        return other.holding();
    };
    Table t;
    ASSERT_TRUE(t.Open(dbf, true, false, QStringLiteral("DBFNTX")));
    struct Case {
        const char *what;
        std::function<void(ExclusiveUseStep, std::optional<test_support::FlockPeer> &)> seam;
    };
    const Case cases[] = {
        // Seen: a holder that has the table open shared.
        {"a holder that is seen", {}},
        // Not seen: one that opens shared just before the conversion and gives
        // way to an exclusive opener as the conversion is refused.
        {"an exclusive opener in the gap",
         [&dbf](ExclusiveUseStep step, std::optional<test_support::FlockPeer> &peer) {
             if (step == ExclusiveUseStep::Converting) {
                 peer.emplace(QStringList{dbf});
             } else {
                 peer.reset();
                 peer.emplace(QStringList{dbf}, true, 0.3);
                 ASSERT_TRUE(peer->holding());
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<test_support::FlockPeer> peer;
        if (c.seam)
            setExclusiveUseSeam([&](ExclusiveUseStep step) { c.seam(step, peer); });
        else
            peer.emplace(QStringList{dbf});
        EXPECT_FALSE(t.beginExclusiveUse());
        setExclusiveUseSeam({});
        peer.reset();
        EXPECT_FALSE(exclusiveGranted()) << "the engine's table lost its open mark";
    }
    // With nobody else there, exclusive use is granted and ends in shared use.
    ASSERT_TRUE(t.beginExclusiveUse());
    EXPECT_FALSE(exclusiveGranted());
    t.endExclusiveUse();
    EXPECT_FALSE(exclusiveGranted());
    t.Close();
    EXPECT_TRUE(exclusiveGranted());
}

namespace {
// Another program that slips in exclusively as a conversion to exclusive use
// is refused: a descriptor of its own with flock(LOCK_EX) (a mark belongs to
// the open file, so a thread of the test stands for another program), on
// which it does its part; then it lets go, at once or, with holdOn, once
// released (or after a minute, should the engine wait for it).
class SlippingIn {
public:
    SlippingIn(const QString &path, std::function<void(int fd)> part, bool holdOn)
    {
        std::promise<bool> taken;
        std::future<bool> answer = taken.get_future();
        thread_ = std::thread([this, path, part, holdOn, taken = std::move(taken)]() mutable {
            const int fd = ::open(path.toUtf8().constData(), O_RDWR | O_CLOEXEC);
            const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            taken.set_value(held);
            if (held) {
                part(fd);
                std::unique_lock lock(mutex_);
                released_.wait_for(lock, std::chrono::minutes(1), [&] { return !holdOn || release_; });
            }
            if (fd >= 0)
                ::close(fd);
        });
        holding_ = answer.get();
    }
    ~SlippingIn()
    {
        release();
        thread_.join();
    }
    SlippingIn(const SlippingIn &) = delete;
    SlippingIn &operator=(const SlippingIn &) = delete;
    bool holding() const { return holding_; }
    void release()
    {
        {
            const std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    bool holding_ = false;
};

// Another program in the gap of a conversion to exclusive use: one that has
// the table open shared as the conversion is asked for goes as it is
// refused, and this one slips in then (SlippingIn) and does its part.
class InTheGap {
public:
    InTheGap(const QString &dbf, std::function<void(int fd)> part, bool holdOn)
    {
        setExclusiveUseSeam([this, dbf, part = std::move(part), holdOn](ExclusiveUseStep step) {
            if (step == ExclusiveUseStep::Converting) {
                reader_.emplace(QStringList{dbf});
                return;
            }
            reader_.reset();
            peer_.emplace(dbf, part, holdOn);
            ASSERT_TRUE(peer_->holding());
        });
    }
    ~InTheGap() { setExclusiveUseSeam({}); }
    InTheGap(const InTheGap &) = delete;
    InTheGap &operator=(const InTheGap &) = delete;
    // Whether the other program slipped in.
    bool slippedIn() const { return peer_ && peer_->holding(); }

private:
    std::optional<test_support::FlockPeer> reader_;
    std::optional<SlippingIn> peer_;
};

// Empties a table as a peer's zap does: the count 0, the records cut off.
void zapFile(int fd)
{
    unsigned char head[10];
    ASSERT_EQ(::pread(fd, head, sizeof head, 0), ssize_t(sizeof head));
    const off_t headerLength = head[8] | head[9] << 8;
    const char count[4] = {};
    const char eof = 0x1A;
    ASSERT_EQ(::pwrite(fd, count, sizeof count, 4), ssize_t(sizeof count));
    ASSERT_EQ(::ftruncate(fd, headerLength), 0);
    ASSERT_EQ(::pwrite(fd, &eof, 1, headerLength), 1);
}

struct Listener final : TableClient {
    std::vector<int> heard;
    Value Notify(int code, const Value &) override
    {
        if (code == kNotifyHolderName)
            return Value(QStringLiteral("Flächenbilanz"));
        heard.push_back(code);
        return {};
    }
};
}  // namespace

// The mark that a refused conversion gave up is waited for no longer than a
// lock: a program that slipped in and keeps the table exclusively has it.
// The table is closed here then, without writing its unsaved change, its
// window is told why; one that let go within the wait may have changed the
// file, so the handle reads its header again.
TEST_F(PeerClaims, AMarkTakenInTheGapIsWaitedForAsLongAsALock)
{
    makeTable(QStringLiteral("DBFNTX"), 20);
    const QString dbf = path("T.DBF");
    const int lockWait = lockWaitMs;
    lockWaitMs = 500;
    const auto restore = qScopeGuard([lockWait] {
        lockWaitMs = lockWait;
        setExclusiveUseSeam({});
        setLostFileReport({});
    });
    std::optional<InTheGap> gap;
    const QString why =
        "Ein anderes Programm hat die Datei " + dbf + " exklusiv geöffnet; sie ist in diesem Programm geschlossen.";
    const std::vector<std::pair<const char *, std::function<bool(Table &)>>> steps{
        {"pack", [](Table &t) { return t.Pack(); }},
        {"zap", [](Table &t) { return t.Zap(); }},
        {"index replaced", [&](Table &t) { return CreateIndex(t, path("T.NTX"), QStringLiteral("NR")); }},
    };
    for (const auto &[what, step] : steps) {
        SCOPED_TRACE(std::string("kept past the wait: ") + what);
        std::vector<std::pair<QString, QString>> reports;
        setLostFileReport([&](const QString &holder, const QString &text) { reports.emplace_back(holder, text); });
        Table t;
        Listener window;
        ASSERT_TRUE(t.Open(dbf, true, false, QStringLiteral("DBFNTX")));
        ASSERT_TRUE(SetIndex(t, path("T.NTX")));
        t.bindClient(&window);
        ASSERT_TRUE(t.GoTo(3) && t.FieldPut("NR", 99));
        const QByteArray before = readFile(dbf), index = readFile(path("T.NTX"));
        window.heard.clear();
        gap.emplace(dbf, [](int) {}, true);
        EXPECT_FALSE(step(t));  // returns while the other program still holds the table
        EXPECT_TRUE(gap->slippedIn());
        EXPECT_FALSE(t.Used());
        EXPECT_EQ(t.lastError(), why);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, "Flächenbilanz");
        EXPECT_EQ(reports[0].second, why);
        EXPECT_EQ(window.heard, std::vector<int>{kNotifyClose});
        EXPECT_FALSE(t.SaveRecord());
        gap.reset();
        EXPECT_EQ(readFile(dbf), before) << "written without the mark";
        EXPECT_EQ(readFile(path("T.NTX")), index) << "index written without the mark";
        t.unbindClient(&window);
    }
    {
        SCOPED_TRACE("zapped within the wait");
        DbfFile f;
        QString error;
        ASSERT_EQ(f.open(dbf, false, false, &error), DbfFile::OpenResult::Ok) << error.toStdString();
        ASSERT_EQ(f.count(), 20);
        gap.emplace(
            dbf,
            [](int fd) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                zapFile(fd);
            },
            false);
        EXPECT_FALSE(f.beginExclusiveUse());
        EXPECT_TRUE(f.isOpen());
        EXPECT_TRUE(f.lost().isEmpty());
        EXPECT_EQ(f.count(), 0) << "the count from before the other program's zap";
        gap.reset();
        test_support::FlockPeer other({dbf}, true);
        EXPECT_FALSE(other.holding()) << "the handle lost its open mark";
    }
}

namespace {
using Rows = std::vector<std::pair<QString, int>>;

// The table T in folder with rows (NAME, NR), those numbered in deleted
// marked deleted, and an index on NAME in the driver's kind (T.NTX, or the
// tag NAME of the structural bag T.CDX) built after them.
void makeNamed(const QString &folder, const QString &driver, const Rows &rows, const std::set<int> &deleted = {})
{
    const QString dbf = folder + QStringLiteral("/T.DBF");
    ASSERT_TRUE(Table::Create(dbf, {{"NAME", 'C', 10, 0}, {"NR", 'N', 4, 0}}, driver));
    Table t;
    ASSERT_TRUE(t.Open(dbf, false, false, driver));
    for (const auto &[name, nr] : rows) {
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("NAME", name) && t.FieldPut("NR", nr));
        if (deleted.count(int(t.RecNo()))) {
            ASSERT_TRUE(t.Delete());
        }
    }
    if (driver == u"DBFNTX")
        ASSERT_TRUE(CreateIndex(t, folder + QStringLiteral("/T.NTX"), QStringLiteral("NAME")));
    else
        ASSERT_TRUE(CreateOrder(t, QStringLiteral("NAME"), {}, QStringLiteral("NAME")));
    ASSERT_TRUE(t.Close());
}

// Writes bytes over an open file in place, as a program that packs a table
// or rebuilds an index without making a new file does.
void rewriteInPlace(int fd, const QByteArray &bytes)
{
    ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), ssize_t(bytes.size()));
    ASSERT_EQ(::ftruncate(fd, bytes.size()), 0);
}
}  // namespace

// A program that had the table alone in the gap of a refused conversion may
// have packed or zapped it and rebuilt its index in place, leaving the
// index header as it was (as some do: no counted change). The handle takes
// up its orders from the files again with the header: every key is found at
// its record, nothing packed away is found, and a key change afterwards,
// also of a record held under the file lock across the gap, leaves an index
// that an independent reader finds whole.
TEST_F(PeerClaims, AnIndexRebuiltInTheGapIsReadAgain)
{
    Rows before;
    for (int i = 1; i <= 20; ++i)
        before.emplace_back(QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), i);
    const std::set<int> deleted{3, 8, 13};
    Rows packed;
    for (const auto &row : before)
        if (!deleted.count(row.second))
            packed.push_back(row);
    Rows zapped;
    for (int i = 1; i <= 5; ++i)
        zapped.emplace_back(QStringLiteral("Z%1").arg(i), 100 + i);
    const int lockWait = lockWaitMs;
    lockWaitMs = 2000;
    const auto restore = qScopeGuard([lockWait] { lockWaitMs = lockWait; });
    struct Case {
        const char *driver, *index;
        const char *what;
        const Rows &after;
    };
    const Case cases[] = {
        {"DBFCDX", "T.CDX", "pack", packed},
        {"DBFCDX", "T.CDX", "zap and append", zapped},
        {"DBFNTX", "T.NTX", "pack", packed},
        {"DBFNTX", "T.NTX", "zap and append", zapped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + ", " + c.what);
        const QString driver = QString::fromLatin1(c.driver);
        for (const char *name : {"T.DBF", "T.NTX", "T.CDX"})
            QFile::remove(path(name));
        makeNamed(dir.path(), driver, before, deleted);
        // What the other program leaves, made beforehand in a folder of its own.
        QTemporaryDir other;
        makeNamed(other.path(), driver, c.after);
        const QByteArray afterDbf = readFile(other.path() + "/T.DBF");
        const QByteArray afterIndex = readFile(other.path() + "/" + c.index);
        const QString index = path(QString::fromLatin1(c.index));
        ASSERT_EQ(afterIndex.left(12), readFile(index).left(12)) << "the rebuilt index must not tell its change";

        Table t;
        ASSERT_TRUE(t.Open(path("T.DBF"), true, false, driver));
        t.setDeletedHidden(false);
        if (driver == u"DBFNTX") {
            ASSERT_TRUE(SetIndex(t, index));
        }
        ASSERT_TRUE(t.SetOrder(1));
        for (const auto &[name, nr] : before)
            ASSERT_TRUE(t.Seek(Value(name)));  // the index's pages read and kept
        // Under the file lock, as a pack is asked for: records are read ahead.
        ASSERT_TRUE(t.GoTo(2) && t.FLock());
        {
            const InTheGap gap(
                path("T.DBF"),
                [&](int fd) {
                    rewriteInPlace(fd, afterDbf);
                    const int indexFd = ::open(index.toUtf8().constData(), O_RDWR | O_CLOEXEC);
                    ASSERT_GE(indexFd, 0);
                    rewriteInPlace(indexFd, afterIndex);
                    ::close(indexFd);
                },
                false);
            EXPECT_FALSE(t.Pack());
            EXPECT_TRUE(gap.slippedIn());
        }
        ASSERT_TRUE(t.Used()) << t.lastError().toStdString();
        ASSERT_EQ(t.RecCount(), std::int64_t(c.after.size()));
        EXPECT_EQ(dynamic_cast<IndexOrder &>(*t.order(1)).keyCount(), t.RecCount());
        // Record 2, held across the gap, is changed where it stands.
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("NEU2")));
        ASSERT_TRUE(t.GoTo(5) && t.FieldPut("NAME", QStringLiteral("NEU5")) && t.Commit());
        ASSERT_TRUE(t.Unlock());
        Rows expected = c.after;
        expected[1].first = QStringLiteral("NEU2");
        expected[4].first = QStringLiteral("NEU5");
        for (const auto &[name, nr] : before) {
            if (std::none_of(expected.begin(), expected.end(), [&](const auto &row) { return row.first == name; })) {
                EXPECT_FALSE(t.Seek(Value(name))) << name.toStdString() << " found at " << t.RecNo();
            }
        }
        IndexEntries keys;
        for (std::int64_t r = 1; r <= std::int64_t(expected.size()); ++r) {
            const auto &[name, nr] = expected[size_t(r - 1)];
            EXPECT_TRUE(t.Seek(Value(name)) && t.RecNo() == r) << name.toStdString() << " found at " << t.RecNo();
            ASSERT_TRUE(t.GoTo(r));
            EXPECT_EQ(t.FieldGetTrim("NAME").toString(), name);
            EXPECT_EQ(t.FieldGet("NR").toNumber(), nr) << "record " << r << " written over";
            keys.push_back({name.toLatin1(), r});
        }
        t.Close();
        IndexEntries read = driver == u"DBFNTX" ? perlWalk(index) : perlWalk(index, QStringLiteral("NAME"));
        for (IndexEntry &e : read)
            e.key = e.key.trimmed();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(read, keys) << "the index as another program reads it";
    }
}

// A refusal for want of exclusive use changes nothing first: a refused
// CreateIndex keeps the orders the handle had, a refused Zap or Pack keeps a
// pending append pending.
TEST_F(PeerClaims, ARefusalLeavesTheHandleAsItWas)
{
    makeTable(QStringLiteral("DBFNTX"), 3);
    {
        Table t;
        ASSERT_TRUE(t.Open(path("T.DBF"), false, false, QStringLiteral("DBFNTX")));
        ASSERT_TRUE(CreateIndex(t, path("T2.NTX"), QStringLiteral("NR")));
    }
    Table t;
    ASSERT_TRUE(t.Open(path("T.DBF"), true, false, QStringLiteral("DBFNTX")));
    ASSERT_TRUE(SetIndex(t, path("T.NTX")));
    test_support::FlockPeer peer({path("T.DBF")});
    ASSERT_TRUE(peer.holding());
    EXPECT_FALSE(CreateIndex(t, path("T2.NTX"), QStringLiteral("NR")));
    EXPECT_EQ(t.orderCount(), 1);
    EXPECT_EQ(t.currentOrder(), 1);
    t.setDeferredAppend(true);
    for (const auto &[what, refused] : std::vector<std::pair<const char *, std::function<bool()>>>{
             {"zap", [&t] { return t.Zap(); }}, {"pack", [&t] { return t.Pack(); }}}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("NR", 42));
        EXPECT_FALSE(refused());
        EXPECT_TRUE(t.appendPending());
        EXPECT_EQ(t.RecCount(), 3);
        t.Refresh();
    }
}

// A table made anew keeps the memo file its driver writes and drops the old
// table's other memo file and index files (a field type in lower case is a
// memo field as well).
TEST_F(PeerClaims, ATableMadeAnewKeepsOnlyItsOwnMemoFile)
{
    struct Case {
        const char *oldDriver, *newDriver;
        char memoType;
        const char *kept, *gone, *goneIndex;
    };
    for (const Case &c : {Case{"DBFNTX", "DBFCDX", 'M', "T.FPT", "T.DBT", "T.NTX"},
                          Case{"DBFCDX", "dbfntx", 'm', "T.DBT", "T.FPT", "T.CDX"}}) {
        SCOPED_TRACE(c.newDriver);
        for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("T.*")}))
            QFile::remove(path(f));
        makeTable(QLatin1String(c.oldDriver), 3);
        ASSERT_TRUE(QFile::exists(path(c.gone)));
        ASSERT_TRUE(QFile::exists(path(c.goneIndex)));
        const FieldList fields{{"NR", 'N', 4, 0}, {"TEXT", c.memoType, 10, 0}};
        ASSERT_TRUE(TableFiles(path("T.DBF")).create(fields, QLatin1String(c.newDriver)).ok());
        EXPECT_TRUE(QFile::exists(path(c.kept)));
        EXPECT_FALSE(QFile::exists(path(c.gone)));
        EXPECT_FALSE(QFile::exists(path(c.goneIndex)));
        Table t;
        ASSERT_TRUE(t.Open(path("T.DBF"), true, false, QLatin1String(c.newDriver)));
        EXPECT_EQ(t.RecCount(), 0);
        ASSERT_TRUE(t.Append() && t.FieldPut("TEXT", QStringLiteral("neu")) && t.Commit());
    }
}
