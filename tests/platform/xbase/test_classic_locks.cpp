// Locks shared with a classic xBase peer: a child process takes POSIX record
// locks (F_SETLK, process-owned, as the peer does) at the classic positions
// and flock() open modes; the engine and the peer must refuse each other.
// The peer also appends records and memos by hand, as the classic drivers do,
// while the engine appends to the same table.
#include "child_process.h"
#include "xbase_test.h"

#include "platform/core/filenames.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/locks.h"
#include "platform/xbase/ntx.h"

#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

using namespace xbase_test;

namespace {

struct Scheme {
    const char *what;
    const char *driver;
    bool bag;  // header byte 28 flags a structural CDX bag
    off_t record1, record2, record4, record5, fileOffset, fileLength, append;
};
// A FoxPro table without bag locks record n at 0x40000000 + its offset in the
// file; makePeople's records are 26 bytes long behind a header of 129.
constexpr off_t withoutBag(int n)
{
    return 0x40000000 + 129 + off_t(n - 1) * 26;
}
// The classic positions written out, not taken from the engine's constants.
const Scheme kSchemes[] = {
    {"Clipper", "DBFNTX", false, 1000000001, 1000000002, 1000000004, 1000000005, 1000000001, 1000000000, 1000000000},
    {"FoxPro with bag", "DBFCDX", true, 0x7FFFFFFD, 0x7FFFFFFC, 0x7FFFFFFA, 0x7FFFFFF9, 0x7FFFFFFE - 0x07FFFFFF,
     0x07FFFFFF, 0x7FFFFFFE},
    {"FoxPro without bag", "DBFCDX", false, withoutBag(1), withoutBag(2), withoutBag(4), withoutBag(5), 0x40000001,
     0x3FFFFFFD, 0x40000000},
};

// Sets or clears the structural-bag flag in a table's header, as the program
// that makes or removes the bag does.
void markStructuralBag(const QString &file, bool bag)
{
    QByteArray bytes = readFile(file);
    ASSERT_GT(bytes.size(), 32);
    bytes[28] = bag ? 0x01 : 0x00;
    writeFile(file, bytes);
}

// The peer's ways of locking; each returns whether it was granted.
int peerOpen(const QString &path)
{
    return ::open(nativePath(path).constData(), O_RDWR | O_CLOEXEC);
}
// The lock request of the given type on a range from the file's start.
struct flock lockRequest(short type, off_t offset, off_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    return fl;
}
bool peerSetLk(int fd, off_t offset, off_t length)
{
    struct flock fl = lockRequest(F_WRLCK, offset, length);
    return ::fcntl(fd, F_SETLK, &fl) == 0;
}
bool peerUnlock(int fd, off_t offset, off_t length)
{
    struct flock fl = lockRequest(F_UNLCK, offset, length);
    return ::fcntl(fd, F_SETLK, &fl) == 0;
}
bool peerWaitLk(int fd, off_t offset, off_t length)
{
    struct flock fl = lockRequest(F_WRLCK, offset, length);
    return ::fcntl(fd, F_SETLKW, &fl) == 0;
}
// Whether another process holds a write lock on the range (F_GETLK: the
// peer asks without taking it).
bool peerFindsWriteLock(int fd, off_t offset, off_t length)
{
    struct flock fl = lockRequest(F_WRLCK, offset, length);
    return ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type == F_WRLCK;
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
        SCOPED_TRACE(s.what);
        const QString drv = QLatin1String(s.driver);
        const QString name = QStringLiteral("P_") + drv;
        makePeople(name, {{"a", 1}, {"b", 2}, {"c", 3}}, drv);
        const QString file = path(name + QStringLiteral(".DBF"));
        markStructuralBag(file, s.bag);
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
        SCOPED_TRACE(s.what);
        const QString drv = QLatin1String(s.driver);
        const QString name = QStringLiteral("E_") + drv;
        makePeople(name, {{"a", 1}, {"b", 2}, {"c", 3}}, drv);
        const QString file = path(name + QStringLiteral(".DBF"));
        markStructuralBag(file, s.bag);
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

// The scheme of a FoxPro table follows its header when it is opened; a bag
// flagged or unflagged meanwhile counts from the next open.
TEST_F(ClassicLocksTest, TheBagFlagChoosesTheSchemeAtOpen)
{
    makePeople("F", {{"a", 1}}, "DBFCDX");
    const QString file = path(QStringLiteral("F.DBF"));
    const off_t withBag1 = 0x7FFFFFFD;
    auto record = [&](off_t at) { return [=](int fd) { return peerSetLk(fd, at, 1); }; };
    for (const bool bag : {false, true}) {
        SCOPED_TRACE(bag);
        markStructuralBag(file, bag);
        Table t;
        ASSERT_TRUE(t.Open("F", true, false, "DBFCDX"));
        ASSERT_TRUE(t.RLock(1));
        markStructuralBag(file, !bag);
        EXPECT_EQ(peerTries(file, record(bag ? withBag1 : withoutBag(1))), 1);
        EXPECT_EQ(peerTries(file, record(bag ? withoutBag(1) : withBag1)), 0);
        t.Close();
        ASSERT_TRUE(t.Open("F", true, false, "DBFCDX"));
        ASSERT_TRUE(t.RLock(1));
        EXPECT_EQ(peerTries(file, record(bag ? withoutBag(1) : withBag1)), 1);
    }
}

// Memo blocks are handed out under a write lock on byte 0 of the DBT or FPT
// file, in shared and in exclusive use.
TEST_F(ClassicLocksTest, MemoBlocksAreHandedOutUnderTheLockOnByteZero)
{
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        for (const bool shared : {true, false}) {
            SCOPED_TRACE(std::string(driver) + (shared ? " shared" : " exclusive"));
            const QString drv = QLatin1String(driver);
            makePeople("M", {{"a", 1}}, drv);
            const QString memo =
                path(drv == QLatin1String("DBFNTX") ? QStringLiteral("M.DBT") : QStringLiteral("M.FPT"));
            Table t;
            {
                Child peer([&] {
                    const int fd = peerOpen(memo);
                    return fd >= 0 && peerSetLk(fd, 0, 1) ? 0 : 1;
                });
                ASSERT_EQ(peer.waitReady(), 0);
                ASSERT_TRUE(t.Open("M", shared, false, drv));
                ASSERT_TRUE(t.GoTo(1));
                ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("refused")));
                EXPECT_FALSE(t.SaveRecord());
                EXPECT_EQ(peer.release(), 0);
            }
            ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("written")));
            ASSERT_TRUE(t.SaveRecord()) << t.lastError().toStdString();
            EXPECT_EQ(t.FieldGet("INFO"), Value(QStringLiteral("written")));
            // The peer asks whether byte 0 is write-locked until it finds it
            // so once, while the engine writes new memos. It only asks: a
            // peer that took the lock itself could be descheduled holding
            // it, and the engine's wait for it would then run out.
            Child peer([&] {
                const int fd = peerOpen(memo);
                while (fd >= 0 && !peerFindsWriteLock(fd, 0, 1)) {
                }
                return fd >= 0 ? 0 : 1;
            });
            const QString text = QStringLiteral("memo text ").repeated(400);
            for (int i = 0; i < 20000 && !peer.isReady(); ++i) {
                ASSERT_TRUE(t.Append());
                ASSERT_TRUE(t.FieldPut("INFO", text));
                ASSERT_TRUE(t.SaveRecord()) << t.lastError().toStdString();
            }
            ASSERT_TRUE(peer.isReady()) << "the peer never found byte 0 locked";
            EXPECT_EQ(peer.waitReady(), 0);
            peer.release();
        }
    }
}

namespace {

// The records and memos of the concurrent appends: a name per writer and
// number, and a memo of 20 to 320 bytes made from it.
QString writerName(char writer, int i)
{
    return QStringLiteral("%1%2").arg(QLatin1Char(writer)).arg(i, 5, 10, QLatin1Char('0'));
}
QByteArray memoText(char writer, int i)
{
    const QByteArray unit = writerName(writer, i).toLatin1() + '-';
    return unit.repeated(50).left(20 + (i * 97) % 301);
}

// The peer appends records (a NAME of 10 bytes, then with a memo file an
// INFO memo field of 10) the classic way: each memo under the lock on byte 0
// of the memo file at the header's next free block, each record under the
// append lock behind the count.
int peerAppends(const QString &table, const QString &memo, bool fpt, off_t appendLock, char writer, int n)
{
    const int fd = peerOpen(table);
    const int mfd = memo.isEmpty() ? -1 : peerOpen(memo);
    if (fd < 0 || (!memo.isEmpty() && mfd < 0))
        return 1;
    auto be32 = [](const unsigned char *p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; };
    auto le32 = [](const unsigned char *p) { return std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]; };
    for (int i = 0; i < n; ++i) {
        QByteArray record = ' ' + writerName(writer, i).toLatin1().leftJustified(10, ' ');
        if (mfd >= 0) {
            const QByteArray text = memoText(writer, i);
            if (!peerWaitLk(mfd, 0, 1))
                return 2;
            unsigned char h[8];
            if (::pread(mfd, h, sizeof h, 0) != ssize_t(sizeof h))
                return 3;
            const std::uint32_t blockSize = fpt ? (h[6] << 8 | h[7]) : 512;
            const std::uint32_t next = fpt ? be32(h) : le32(h);
            QByteArray bytes;
            if (fpt) {
                const char head[8] = {0, 0, 0, 1, 0, 0, char(text.size() >> 8), char(text.size() & 0xFF)};
                bytes = QByteArray(head, 8) + text;
            } else {
                bytes = text + "\x1A\x1A";
            }
            bytes.append(QByteArray((blockSize - bytes.size() % blockSize) % blockSize, '\0'));
            const std::uint32_t after = next + std::uint32_t(bytes.size()) / blockSize;
            const unsigned char p[4] = {(unsigned char)(after >> 24), (unsigned char)(after >> 16),
                                        (unsigned char)(after >> 8), (unsigned char)after};
            const unsigned char q[4] = {p[3], p[2], p[1], p[0]};
            if (::pwrite(mfd, bytes.constData(), size_t(bytes.size()), off_t(next) * blockSize) != bytes.size() ||
                ::pwrite(mfd, fpt ? p : q, 4, 0) != 4 || !peerUnlock(mfd, 0, 1))
                return 4;
            record += QByteArray::number(next).rightJustified(10, ' ');
        }
        if (!peerWaitLk(fd, appendLock, 1))
            return 5;
        unsigned char prefix[32];
        if (::pread(fd, prefix, sizeof prefix, 0) != ssize_t(sizeof prefix))
            return 6;
        const std::uint32_t count = le32(prefix + 4);
        const int headerLength = prefix[8] | prefix[9] << 8;
        const int recordLength = prefix[10] | prefix[11] << 8;
        if (record.size() != recordLength)
            return 7;
        record += '\x1A';
        const unsigned char after[4] = {(unsigned char)(count + 1), (unsigned char)((count + 1) >> 8),
                                        (unsigned char)((count + 1) >> 16), (unsigned char)((count + 1) >> 24)};
        if (::pwrite(fd, record.constData(), size_t(record.size()), headerLength + off_t(count) * recordLength) !=
                record.size() ||
            ::pwrite(fd, after, 4, 4) != 4 || !peerUnlock(fd, appendLock, 1))
            return 8;
    }
    return 0;
}

}  // namespace

// The engine and the peer append at once; every record and memo of both is
// there afterwards. With memos: DBT and FPT (a table with bag, whose record
// locks the engine shares already); without: a FoxPro table without bag.
TEST_F(ClassicLocksTest, AppendsOfTheEngineAndThePeerAtOnceLoseNothing)
{
    lockWaitMs = 10000;
    constexpr int kEach = 3000;
    struct Case {
        const char *what;
        const char *driver;
        bool bag;
        const char *memo;  // the memo file's extension, or none
        off_t appendLock;
    };
    const Case cases[] = {
        {"DBT memos", "DBFNTX", false, ".DBT", 1000000000},
        {"FPT memos", "DBFCDX", true, ".FPT", 0x7FFFFFFE},
        {"FoxPro without bag", "DBFCDX", false, nullptr, 0x40000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString drv = QLatin1String(c.driver);
        const QString name = QStringLiteral("C%1").arg(&c - cases);
        FieldList fields{{"NAME", 'C', 10, 0}};
        if (c.memo)
            fields.push_back({"INFO", 'M', 10, 0});
        ASSERT_TRUE(Table::Create(name, fields, drv));
        const QString file = path(name + QStringLiteral(".DBF"));
        markStructuralBag(file, c.bag);
        const QString memo = c.memo ? path(name + QLatin1String(c.memo)) : QString();

        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        Child peer([&] {
            char x;
            if (::read(go[0], &x, 1) != 1)
                return 9;
            return peerAppends(file, memo, c.memo && c.memo[1] == 'F', c.appendLock, 'P', kEach);
        });
        Table t;
        ASSERT_TRUE(t.Open(name, true, false, drv));
        ASSERT_EQ(::write(go[1], "x", 1), 1);
        int refused = 0;
        QString firstError;
        for (int i = 0; i < kEach; ++i) {
            if (!t.Append() || !t.FieldPut("NAME", writerName('E', i)) ||
                (c.memo && !t.FieldPut("INFO", QString::fromLatin1(memoText('E', i))))) {
                if (!refused++)
                    firstError = t.lastError();
            }
        }
        EXPECT_EQ(refused, 0) << firstError.toStdString();
        EXPECT_TRUE(t.Close());
        EXPECT_EQ(peer.waitReady(), 0);
        peer.release();
        ::close(go[0]);
        ::close(go[1]);

        ASSERT_TRUE(t.Open(name, true, true, drv));
        EXPECT_EQ(t.RecCount(), 2 * kEach);
        std::set<QString> seen;
        int wrongMemos = 0;
        for (t.GoTop(); !t.EoF(); t.Skip()) {
            const QString n = t.FieldGetTrim("NAME").toString();
            seen.insert(n);
            if (c.memo && t.FieldGet("INFO").toString().toLatin1() != memoText(n[0].toLatin1(), n.mid(1).toInt()))
                ++wrongMemos;
        }
        EXPECT_EQ(seen.size(), size_t(2 * kEach));
        EXPECT_EQ(wrongMemos, 0);
    }
}
