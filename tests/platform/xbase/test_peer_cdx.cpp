// A DBFCDX table with FPT memo and a structural bag of three tags, written by
// another xBase program after many changes and deletions. The manifest beside
// it gives every record's values and every tag's walk and seek probes; the
// engine must read them in every open mode as they are and, when it changes
// the table, leave a bag that the other program still reads.
#include "peer_manifest.h"

#include "platform/xbase/indexorder.h"

#include <QCryptographicHash>

using namespace xbase_test;

namespace {

using PeerCdx = PeerTest;

// A field's value as the manifest writes it.
QByteArray manifestForm(Table &t, int pos, const PeerField &f)
{
    const Value v = t.FieldGet(pos);
    switch (f.type) {
    case 'C': {
        QByteArray b = t.fieldBytes(pos);
        while (b.endsWith(' '))
            b.chop(1);
        return b;
    }
    case 'N': return Str(v.toNumber(), f.length, f.decimals).trimmed().toLatin1();
    case 'D': return v.toDate().date.isValid() ? DToS(v.toDate().date).toLatin1() : QByteArray();
    case 'L': return v.toLogic() ? "T" : "F";
    case 'M': {
        const QByteArray memo = t.memoBytes(pos);
        return QByteArray::number(memo.size()) + ':' +
               QCryptographicHash::hash(memo, QCryptographicHash::Sha256).toHex();
    }
    }
    return "?";
}

// Offsets of the tag headers in a bag: the 512-aligned pages whose key
// expression area (512 bytes in) holds one of the expressions.
std::vector<qsizetype> tagHeaders(const QByteArray &bag, const std::vector<PeerOrder> &orders)
{
    std::vector<qsizetype> out;
    for (const PeerOrder &o : orders) {
        const QByteArray text = o.expression.toLatin1() + '\0';
        for (qsizetype at = 1024; at + 1024 <= bag.size(); at += 512)
            if (bag.mid(at + 512, text.size()) == text)
                out.push_back(at);
    }
    return out;
}

TEST_F(PeerCdx, OpensInEveryModeWithItsRecordsWalksAndSeeksAndWritesNothing)
{
    ASSERT_TRUE(QDir(kPeerFixture).exists()) << kPeerFixture.toStdString();
    const PeerTable peer = peerTable("DBFCDX");
    ASSERT_EQ(peer.orders.size(), 3u);
    ASSERT_EQ(peer.records.size(), 300u);
    const std::map<QString, QByteArray> originals = copyFixture();

    for (const PeerMode &mode : kPeerModes) {
        SCOPED_TRACE(mode.what);
        Table t;
        ASSERT_TRUE(t.Open(path(peer.file), mode.shared, mode.readOnly, QStringLiteral("DBFCDX")))
            << t.lastError().toStdString();
        EXPECT_TRUE(t.lastError().isEmpty()) << t.lastError().toStdString();
        ASSERT_EQ(t.orderCount(), 3);
        ASSERT_EQ(t.RecCount(), std::int64_t(peer.records.size()));
        ASSERT_EQ(t.FCount(), int(peer.fields.size()));
        for (const PeerRecord &r : peer.records) {
            ASSERT_TRUE(t.GoTo(r.recNo));
            EXPECT_EQ(t.Deleted(), r.deleted) << r.recNo;
            for (std::size_t i = 0; i < peer.fields.size(); ++i)
                EXPECT_EQ(manifestForm(t, int(i) + 1, peer.fields[i]), r.values[i])
                    << r.recNo << " " << peer.fields[i].name.constData();
        }
        expectWalksAndSeeks(t, peer.orders);
        t.Close();
        const QString bag = peer.orders.front().file;
        EXPECT_EQ(readFile(path(bag)), originals.at(bag));
        if (mode.readOnly) {
            for (const auto &[name, bytes] : originals)
                EXPECT_EQ(readFile(path(name)), bytes) << name.toStdString();
        }
    }
}

// Changed, deleted and appended through the engine, shared and exclusive, the
// bag keeps what other programs rely on: the compound bag's option byte, tag
// headers in place with their key, geometry and flags, and trees that the
// engine's full check passes and whose walks hold every record once under its
// key, equal keys in record order.
TEST_F(PeerCdx, ChangesKeepTheBagSoundForOtherPrograms)
{
    ASSERT_TRUE(QDir(kPeerFixture).exists()) << kPeerFixture.toStdString();
    const PeerTable peer = peerTable("DBFCDX");
    ASSERT_EQ(peer.orders.size(), 3u);
    const QString bagFile = peer.orders.front().file;
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        const std::map<QString, QByteArray> originals = copyFixture();
        Table t;
        ASSERT_TRUE(t.Open(path(peer.file), shared, false, QStringLiteral("DBFCDX"))) << t.lastError().toStdString();
        ASSERT_EQ(t.orderCount(), 3);
        const std::int64_t before = t.RecCount();
        ASSERT_NO_FATAL_FAILURE(changeDeleteAppend(t, shared));
        ASSERT_TRUE(t.Close()) << t.lastError().toStdString();

        const QByteArray was = originals.at(bagFile);
        const QByteArray now = readFile(path(bagFile));
        EXPECT_EQ(uchar(now[14]), 0xE0);
        EXPECT_EQ(now.mid(12, 4), was.mid(12, 4));
        EXPECT_EQ(now.size() % 512, 0);
        ASSERT_TRUE(t.Open(path(peer.file), false, true, QStringLiteral("DBFCDX"))) << t.lastError().toStdString();
        ASSERT_EQ(t.orderCount(), 3);
        const std::int64_t total = t.RecCount();
        ASSERT_EQ(total, before + 300);
        const std::vector<qsizetype> headers = tagHeaders(was, peer.orders);
        ASSERT_EQ(headers.size(), 3u);
        for (qsizetype at : headers) {
            SCOPED_TRACE(at);
            EXPECT_EQ(now.mid(at + 12, 4), was.mid(at + 12, 4));      // key length, options, signature
            EXPECT_EQ(now.mid(at + 502, 522), was.mid(at + 502, 522));  // order, pools, expressions
            const quint32 root = quint32(uchar(now[at])) | quint32(uchar(now[at + 1])) << 8 |
                                 quint32(uchar(now[at + 2])) << 16 | quint32(uchar(now[at + 3])) << 24;
            EXPECT_TRUE(root % 512 == 0 && root >= 1024 && root + 512 <= quint32(now.size())) << root;
        }
        auto first = std::dynamic_pointer_cast<CdxOrder>(t.order(1));
        ASSERT_TRUE(first);
        CdxBag &bag = *first->bag();
        EXPECT_EQ(bag.verify(), CdxStatus::Ok) << bag.error().message.toStdString();
        for (int pos = 1; pos <= 3; ++pos) {
            auto order = std::dynamic_pointer_cast<CdxOrder>(t.order(pos));
            ASSERT_TRUE(order);
            SCOPED_TRACE(order->name().toStdString());
            CdxTag *tag = bag.tag(order->name());
            ASSERT_TRUE(tag);
            CdxCursor c(tag);
            std::set<std::int64_t> records;
            QByteArray lastKey;
            std::int64_t lastRec = 0;
            for (CdxStatus s = c.first(); s == CdxStatus::Ok; s = c.next()) {
                const QByteArray key = c.key().toByteArray();
                const std::int64_t r = c.recno();
                EXPECT_TRUE(lastKey < key || (lastKey == key && lastRec < r)) << r;
                lastKey = key;
                lastRec = r;
                EXPECT_TRUE(records.insert(r).second) << r;
                ASSERT_TRUE(t.GoTo(r));
                EXPECT_EQ(key, order->keyOf(t)) << r;
            }
            EXPECT_EQ(std::int64_t(records.size()), total);
        }
        t.Close();
    }
}

// A bag whose check fails never leaves its table open without orders: its
// tags' expressions are in the bag alone, so nothing can rebuild them, and
// every open fails naming the bag and leaves the files as they are.
TEST_F(PeerCdx, ADamagedBagFailsTheOpenInEveryModeAndIsLeftAlone)
{
    ASSERT_TRUE(QDir(kPeerFixture).exists()) << kPeerFixture.toStdString();
    const PeerTable peer = peerTable("DBFCDX");
    ASSERT_EQ(peer.orders.size(), 3u);
    const QString bagFile = peer.orders.front().file;
    const QByteArray intact = readFile(kPeerFixture + QLatin1Char('/') + bagFile);
    const std::vector<qsizetype> headers = tagHeaders(intact, peer.orders);
    ASSERT_EQ(headers.size(), 3u);
    struct Damage {
        const char *what;
        qsizetype at;
        QByteArray bytes;
    };
    const Damage damages[] = {
        {"bag header", 0, QByteArray(1024, '\xff')},
        {"bag header key length", 12, QByteArray("\x00\x00", 2)},
        {"tag header key length", headers[1] + 12, QByteArray("\xff\x7f", 2)},
        {"tag root", headers[2], QByteArray("\x01\x02\x03\x04", 4)},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        const std::map<QString, QByteArray> originals = copyFixture();
        QByteArray bag = intact;
        bag.replace(d.at, d.bytes.size(), d.bytes);
        writeFile(path(bagFile), bag);
        for (const PeerMode &mode : kPeerModes) {
            SCOPED_TRACE(mode.what);
            Table t;
            EXPECT_FALSE(t.Open(path(peer.file), mode.shared, mode.readOnly, QStringLiteral("DBFCDX")));
            EXPECT_FALSE(t.Used());
            EXPECT_TRUE(t.lastError().contains(bagFile)) << t.lastError().toStdString();
            EXPECT_EQ(readFile(path(bagFile)), bag);
            for (const auto &[name, bytes] : originals) {
                if (name != bagFile) {
                    EXPECT_EQ(readFile(path(name)), bytes) << name.toStdString();
                }
            }
        }
    }
}

}  // namespace
