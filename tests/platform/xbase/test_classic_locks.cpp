// Locks shared with a classic xBase peer: a child process takes POSIX record
// locks (F_SETLK, process-owned, as the peer does) at the classic positions
// and flock() open modes; the engine and the peer must refuse each other.
#include "child_process.h"
#include "xbase_test.h"

#include "platform/core/filenames.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/locks.h"
#include "platform/xbase/ntx.h"

#include <fcntl.h>
#include <sys/file.h>

using namespace xbase_test;

namespace {

struct Scheme {
    const char *driver;
    off_t record1, record2, record4, record5, fileOffset, fileLength, append;
};
// The classic positions written out, not taken from the engine's constants.
const Scheme kSchemes[] = {
    {"DBFNTX", 1000000001, 1000000002, 1000000004, 1000000005, 1000000001, 1000000000, 1000000000},
    {"DBFCDX", 0x7FFFFFFD, 0x7FFFFFFC, 0x7FFFFFFA, 0x7FFFFFF9, 0x7FFFFFFE - 0x07FFFFFF, 0x07FFFFFF, 0x7FFFFFFE},
};

// The peer's ways of locking; each returns whether it was granted.
int peerOpen(const QString &path)
{
    return ::open(nativePath(path).constData(), O_RDWR | O_CLOEXEC);
}
bool peerSetLk(int fd, off_t offset, off_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    return ::fcntl(fd, F_SETLK, &fl) == 0;
}
bool peerFlock(int fd, bool exclusive)
{
    return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

// Runs a peer action in a fresh process: 0 granted, 1 refused.
int peerTries(const QString &path, const std::function<bool(int)> &take)
{
    return runInChild([&] {
        const int fd = peerOpen(path);
        return fd >= 0 && take(fd) ? 0 : 1;
    });
}

class ClassicLocksTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        lockWaitMs = 50;  // a peer's append or index lock refuses us soon
    }
    void TearDown() override
    {
        lockWaitMs = 10000;
        TableTest::TearDown();
    }
};

}  // namespace

TEST_F(ClassicLocksTest, EngineIsRefusedWhereThePeerHoldsALock)
{
    for (const Scheme &s : kSchemes) {
        SCOPED_TRACE(s.driver);
        const QString drv = QLatin1String(s.driver);
        const QString name = QStringLiteral("P_") + drv;
        makePeople(name, {{"a", 1}, {"b", 2}, {"c", 3}}, drv);
        const QString file = path(name + QStringLiteral(".DBF"));
        struct Case {
            const char *what;
            std::function<bool(int)> peer;
            // Expected outcomes for the engine: RLock(1), RLock(2), FLock,
            // Append, shared open, exclusive open.
            bool rlock1, rlock2, flock, append, openShared, openExclusive;
        };
        const Case cases[] = {
            // The peer locks on a shared open, as it does.
            {"record 2", [&](int fd) { return peerFlock(fd, false) && peerSetLk(fd, s.record2, 1); }, true, false,
             false, true, true, false},
            {"file", [&](int fd) { return peerFlock(fd, false) && peerSetLk(fd, s.fileOffset, s.fileLength); },
             false, false, false, false, true, false},
            {"append", [&](int fd) { return peerFlock(fd, false) && peerSetLk(fd, s.append, 1); }, true, true, true,
             false, true, false},
            {"shared open", [&](int fd) { return peerFlock(fd, false); }, true, true, true, true, true, false},
            {"exclusive open", [&](int fd) { return peerFlock(fd, true); }, true, true, true, true, false, false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            Child peer([&] {
                const int fd = peerOpen(file);
                return fd >= 0 && c.peer(fd) ? 0 : 1;
            });
            ASSERT_EQ(peer.waitReady(), 0);
            {
                Table t;
                EXPECT_EQ(t.Open(name, true, false, drv), c.openShared);
                if (t.Used()) {
                    EXPECT_EQ(t.RLock(1), c.rlock1);
                    EXPECT_EQ(t.RLock(2), c.rlock2);
                    EXPECT_TRUE(t.Unlock());
                    EXPECT_EQ(t.FLock(), c.flock);
                    EXPECT_TRUE(t.Unlock());
                    // An append gives back the record locks held, also when it
                    // is refused.
                    EXPECT_EQ(t.RLock(1), c.rlock1);
                    EXPECT_EQ(t.Append(), c.append);
                    EXPECT_FALSE(t.isLocked(1));
                    if (c.rlock1 && !c.append) {
                        EXPECT_EQ(peerTries(file, [&](int fd) { return peerSetLk(fd, s.record1, 1); }), 0);
                    }
                    EXPECT_FALSE(t.Pack());  // the peer has the file open
                    t.Close();
                }
                Table x;
                EXPECT_EQ(x.Open(name, false, false, drv), c.openExclusive);
            }
            EXPECT_EQ(peer.release(), 0);
        }
    }
}

TEST_F(ClassicLocksTest, PeerIsRefusedWhereTheEngineHoldsALock)
{
    for (const Scheme &s : kSchemes) {
        SCOPED_TRACE(s.driver);
        const QString drv = QLatin1String(s.driver);
        const QString name = QStringLiteral("E_") + drv;
        makePeople(name, {{"a", 1}, {"b", 2}, {"c", 3}}, drv);
        const QString file = path(name + QStringLiteral(".DBF"));
        auto record = [&](off_t at) { return [=](int fd) { return peerSetLk(fd, at, 1); }; };
        auto fileLock = [&](int fd) { return peerSetLk(fd, s.fileOffset, s.fileLength); };
        auto appendLock = [&](int fd) { return peerSetLk(fd, s.append, 1); };
        auto flockShared = [](int fd) { return peerFlock(fd, false); };
        auto flockExclusive = [](int fd) { return peerFlock(fd, true); };
        {
            Table t;
            ASSERT_TRUE(t.Open(name, true, false, drv));
            // A shared open: the peer may open shared, not exclusively.
            EXPECT_EQ(peerTries(file, flockShared), 0);
            EXPECT_EQ(peerTries(file, flockExclusive), 1);
            // A record lock: that record and the whole file are refused.
            ASSERT_TRUE(t.RLock(2));
            EXPECT_EQ(peerTries(file, record(s.record2)), 1);
            EXPECT_EQ(peerTries(file, record(s.record1)), 0);
            EXPECT_EQ(peerTries(file, fileLock), 1);
            EXPECT_EQ(peerTries(file, appendLock), 0);
            ASSERT_TRUE(t.Unlock());
            EXPECT_EQ(peerTries(file, record(s.record2)), 0);
            // A file lock: every record and the file lock are refused.
            ASSERT_TRUE(t.FLock());
            EXPECT_EQ(peerTries(file, record(s.record1)), 1);
            EXPECT_EQ(peerTries(file, fileLock), 1);
            ASSERT_TRUE(t.Unlock());
            EXPECT_EQ(peerTries(file, fileLock), 0);
            // A shared append keeps the new record (number 4) locked and gives
            // back the append lock and the record locks held before.
            ASSERT_TRUE(t.RLock(1));
            ASSERT_TRUE(t.RLock(2));
            ASSERT_TRUE(t.Append());
            EXPECT_EQ(t.RecNo(), 4);
            EXPECT_EQ(peerTries(file, record(s.record4)), 1);
            EXPECT_EQ(peerTries(file, record(s.record1)), 0);
            EXPECT_EQ(peerTries(file, record(s.record2)), 0);
            EXPECT_EQ(peerTries(file, appendLock), 0);
            EXPECT_EQ(t.isLocked(1) || t.isLocked(2), false);
            // The next one gives record 4 back.
            ASSERT_TRUE(t.Append());
            EXPECT_EQ(peerTries(file, record(s.record4)), 0);
            EXPECT_EQ(peerTries(file, record(s.record5)), 1);
            EXPECT_TRUE(t.isLocked(5));
        }
        {
            // An exclusive open refuses every flock() open of the peer.
            Table t;
            ASSERT_TRUE(t.Open(name, false, false, drv));
            EXPECT_EQ(peerTries(file, flockShared), 1);
            EXPECT_EQ(peerTries(file, flockExclusive), 1);
        }
        EXPECT_EQ(peerTries(file, flockExclusive), 0);
    }
}

// Index files: NTX at byte 1,000,000,000, CDX at 0x7FFFFFFE, held while the
// index changes.
TEST_F(ClassicLocksTest, IndexLocksSitWhereThePeerLocksIndexes)
{
    const QString ntxPath = path(QStringLiteral("N.NTX"));
    KeyList keys(10);
    keys.append("ABEL", 1);
    NtxCreateOptions created;
    created.exclusive = false;
    ASSERT_TRUE(NtxIndex::create(ntxPath, QStringLiteral("NAME"), keys, created));
    NtxOpenOptions options;
    options.lockTimeoutMs = 50;
    auto ntx = NtxIndex::open(ntxPath, options);
    ASSERT_TRUE(ntx);
    {
        Child peer([&] {
            const int fd = peerOpen(ntxPath);
            return fd >= 0 && peerSetLk(fd, 1000000000, 1) ? 0 : 1;
        });
        ASSERT_EQ(peer.waitReady(), 0);
        EXPECT_FALSE(ntx->lockExclusive());
        EXPECT_EQ(peer.release(), 0);
    }
    ASSERT_TRUE(ntx->lockExclusive());
    EXPECT_EQ(peerTries(ntxPath, [](int fd) { return peerSetLk(fd, 1000000000, 1); }), 1);
    ntx->unlock();
    EXPECT_EQ(peerTries(ntxPath, [](int fd) { return peerSetLk(fd, 1000000000, 1); }), 0);

    const QString cdxPath = path(QStringLiteral("C.CDX"));
    ASSERT_TRUE(CdxBag::create(cdxPath, CdxShare::Exclusive));
    auto bag = CdxBag::open(cdxPath, CdxShare::Shared);
    ASSERT_TRUE(bag);
    {
        Child peer([&] {
            const int fd = peerOpen(cdxPath);
            return fd >= 0 && peerSetLk(fd, 0x7FFFFFFE, 1) ? 0 : 1;
        });
        ASSERT_EQ(peer.waitReady(), 0);
        EXPECT_NE(bag->lock(true), CdxStatus::Ok);
        EXPECT_EQ(peer.release(), 0);
    }
    ASSERT_EQ(bag->lock(true), CdxStatus::Ok);
    EXPECT_EQ(peerTries(cdxPath, [](int fd) { return peerSetLk(fd, 0x7FFFFFFE, 1); }), 1);
    ASSERT_EQ(bag->unlock(), CdxStatus::Ok);
    EXPECT_EQ(peerTries(cdxPath, [](int fd) { return peerSetLk(fd, 0x7FFFFFFE, 1); }), 0);
}
