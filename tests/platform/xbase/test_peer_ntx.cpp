// NTX files another xBase program wrote after many changes: equal keys out of
// record order and free pages in both files. The manifest beside them gives
// every order's walk and seek probes; the engine must read them in every open
// mode as they are, without rebuilding or otherwise writing them.
#include "peer_manifest.h"

#include "platform/xbase/indexorder.h"

#include <QDir>

using namespace xbase_test;

namespace {

std::vector<PeerOrder> ntxOrders(QString *table)
{
    PeerTable peer = peerTable("DBFNTX");
    *table = peer.file;
    return peer.orders;
}

using PeerNtx = PeerTest;

TEST_F(PeerNtx, OpensInEveryModeWithItsWalksAndSeeksAndWritesNothing)
{
    ASSERT_TRUE(QDir(kPeerFixture).exists()) << kPeerFixture.toStdString();
    QString tableFile;
    const std::vector<PeerOrder> orders = ntxOrders(&tableFile);
    ASSERT_EQ(orders.size(), 2u);
    const std::map<QString, QByteArray> originals = copyFixture();

    for (const PeerMode &mode : kPeerModes) {
        SCOPED_TRACE(mode.what);
        Table t;
        ASSERT_TRUE(t.Open(path(tableFile), mode.shared, mode.readOnly, QStringLiteral("DBFNTX")))
            << t.lastError().toStdString();
        for (const PeerOrder &o : orders) {
            QString err;
            ASSERT_TRUE(SetIndex(t, o.file, &err)) << err.toStdString();
        }
        ASSERT_EQ(t.orderCount(), 2);
        expectWalksAndSeeks(t, orders);
        t.Close();
        for (const PeerOrder &o : orders)
            EXPECT_EQ(readFile(path(o.file)), originals.at(o.file)) << o.file.toStdString();
        if (mode.readOnly) {
            for (const auto &[name, bytes] : originals)
                EXPECT_EQ(readFile(path(name)), bytes) << name.toStdString();
        }
    }
}

quint32 get32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}

quint16 get16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

// Changed, deleted and appended through the engine, the files keep what
// other programs rely on: the header as they wrote it but for root, free list
// and counter, and a free list they can follow (through each page's first
// offset to its first slot's child pointer); the engine's own walk holds
// every record once under its key.
TEST_F(PeerNtx, ChangesKeepTheFilesSoundForOtherPrograms)
{
    ASSERT_TRUE(QDir(kPeerFixture).exists()) << kPeerFixture.toStdString();
    QString tableFile;
    const std::vector<PeerOrder> orders = ntxOrders(&tableFile);
    ASSERT_EQ(orders.size(), 2u);
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        const std::map<QString, QByteArray> originals = copyFixture();
        Table t;
        ASSERT_TRUE(t.Open(path(tableFile), shared, false, QStringLiteral("DBFNTX"))) << t.lastError().toStdString();
        for (const PeerOrder &o : orders) {
            QString err;
            ASSERT_TRUE(SetIndex(t, o.file, &err)) << err.toStdString();
        }
        const std::int64_t before = t.RecCount();
        ASSERT_NO_FATAL_FAILURE(changeDeleteAppend(t, shared));
        ASSERT_TRUE(t.Close());

        ASSERT_TRUE(t.Open(path(tableFile), false, true, QStringLiteral("DBFNTX")));
        const std::int64_t total = t.RecCount();
        ASSERT_EQ(total, before + 300);
        for (const PeerOrder &o : orders) {
            SCOPED_TRACE(o.file.toStdString());
            const QByteArray was = originals.at(o.file);
            const QByteArray now = readFile(path(o.file));
            EXPECT_EQ(now.mid(0, 2), was.mid(0, 2));      // signature
            EXPECT_EQ(now.mid(12, 267), was.mid(12, 267));  // geometry, expression, unique flag
            EXPECT_EQ(now.size() % 1024, 0);
            // The peer's free pages were taken before the file grew.
            std::set<quint32> peerFree;
            for (quint32 at = get32(was, 8); at != 0; at = get32(was, at + get16(was, at + 2)))
                peerFree.insert(at);
            ASSERT_FALSE(peerFree.empty());
            EXPECT_GT(now.size(), was.size());
            std::set<quint32> seen;
            for (quint32 at = get32(now, 8); at != 0; at = get32(now, at + get16(now, at + 2))) {
                ASSERT_TRUE(at % 1024 == 0 && at >= 1024 && at + 1024 <= quint32(now.size())) << at;
                ASSERT_TRUE(seen.insert(at).second) << "cycle at " << at;
                ASSERT_EQ(get16(now, at), 0) << at;
                ASSERT_LE(get16(now, at + 2) + 4, 1024) << at;
            }
            for (quint32 at : peerFree)
                EXPECT_FALSE(seen.count(at)) << at;
            QString err;
            ASSERT_TRUE(SetIndex(t, o.file, &err)) << err.toStdString();
            ASSERT_TRUE(t.SetOrder(o.name));
            auto order = std::dynamic_pointer_cast<NtxOrder>(t.order(t.currentOrder()));
            ASSERT_TRUE(order);
            NtxIndex &index = order->index();
            EXPECT_TRUE(index.check()) << index.errorString().toStdString();
            std::set<std::int64_t> records;
            QByteArray last;
            for (bool on = index.first(); on; on = index.next()) {
                const QByteArray key = index.currentKey();
                EXPECT_LE(last, key);
                last = key;
                const std::int64_t r = index.currentRecNo();
                EXPECT_TRUE(records.insert(r).second) << r;
                ASSERT_TRUE(t.GoTo(r));
                EXPECT_EQ(key, order->keyOf(t)) << r;
            }
            EXPECT_EQ(std::int64_t(records.size()), total);
            ClearIndex(t);
        }
        t.Close();
    }
}

}  // namespace
