#pragma once
// Reader of the manifest beside the peer fixtures (fixtures/xbase-peer, as another
// xBase program wrote them): per table its fields, every record's values and every
// order's walk and seek probes.

#include "xbase_test.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace xbase_test {

inline const QString kPeerFixture = QStringLiteral(VANDREL_SOURCE_DIR "/tests/platform/xbase/fixtures/xbase-peer/A");

struct PeerProbe {
    QByteArray key;
    std::int64_t recNo;  // 0: not found
    QString kind;
};

struct PeerOrder {
    QString file;
    QString name;
    QString expression;
    std::vector<std::int64_t> walk;
    std::vector<PeerProbe> probes;
};

struct PeerField {
    QByteArray name;
    char type;
    int length;
    int decimals;
};

struct PeerRecord {
    std::int64_t recNo;
    bool deleted;
    std::vector<QByteArray> values;  // C as cp1252 bytes, the rest as the manifest writes them
};

struct PeerTable {
    QString file;
    std::vector<PeerField> fields;
    std::vector<PeerRecord> records;
    std::vector<PeerOrder> orders;
};

// A C value of the manifest: UTF-8 standing for cp1252, with \\ \t \n \r \xHH.
inline QByteArray peerText(const QByteArray &text)
{
    QByteArray out;
    QByteArray plain;
    auto flush = [&] {
        out += platform::toCp1252(QString::fromUtf8(plain)).value_or(QByteArray("?"));
        plain.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            plain += text[i];
            continue;
        }
        flush();
        const char c = text[++i];
        if (c == 'x' && i + 2 < text.size()) {
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
    }
    flush();
    return out;
}

// The manifest's table of the given driver ("DBFNTX", "DBFCDX"); empty file
// name when there is none.
inline PeerTable peerTable(const QByteArray &driver)
{
    PeerTable table;
    QFile f(kPeerFixture + QStringLiteral("/MANIFEST.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return table;
    bool inTable = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QList<QByteArray> parts = raw.split('\t');
        const QByteArray &kind = parts[0];
        if (kind == "TABLE") {
            inTable = parts.value(2) == driver;
            if (inTable)
                table.file = QString::fromUtf8(parts[1]);
        } else if (kind == "END") {
            inTable = false;
        } else if (!inTable) {
            continue;
        } else if (kind == "FIELD") {
            table.fields.push_back({parts.value(1), parts.value(2).left(1).append(char(0))[0], parts.value(3).toInt(),
                                    parts.value(4).toInt()});
        } else if (kind == "REC") {
            PeerRecord r{parts.value(1).toLongLong(), parts.value(2) == "*", {}};
            for (std::size_t i = 0; i < table.fields.size(); ++i) {
                const QByteArray v = parts.value(qsizetype(i) + 3);
                r.values.push_back(table.fields[i].type == 'C' ? peerText(v) : v);
            }
            table.records.push_back(std::move(r));
        } else if (kind == "ORDER") {
            table.orders.push_back({QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2]),
                                    QString::fromUtf8(parts.value(3)), {}, {}});
        } else if (kind == "WALK" && !table.orders.empty()) {
            for (const QByteArray &n : parts.value(1).split(' '))
                table.orders.back().walk.push_back(n.toLongLong());
        } else if (kind == "SEEK" && !table.orders.empty()) {
            const QByteArray answer = parts.value(2);
            table.orders.back().probes.push_back({QByteArray::fromHex(parts.value(1)),
                                                  answer == "NOTFOUND" ? 0 : answer.toLongLong(),
                                                  QString::fromUtf8(parts.value(3))});
        }
    }
    return table;
}

// The open modes a peer's files are read in.
struct PeerMode {
    const char *what;
    bool shared;
    bool readOnly;
};
inline constexpr PeerMode kPeerModes[] = {
    {"read-only", true, true}, {"read-only exclusive", false, true}, {"shared", true, false}, {"exclusive", false, false}};

// Tests on writable copies of the fixture files (the originals stay as they are).
class PeerTest : public TableTest {
protected:
    // Copies every fixture file; answers their original bytes by name.
    std::map<QString, QByteArray> copyFixture()
    {
        std::map<QString, QByteArray> originals;
        for (const QString &name : QDir(kPeerFixture).entryList(QDir::Files)) {
            const QByteArray bytes = readFile(kPeerFixture + QLatin1Char('/') + name);
            writeFile(path(name), bytes);
            originals[name] = bytes;
        }
        return originals;
    }

    // Each order's walk both ways and its seek probes, as the manifest has them.
    static void expectWalksAndSeeks(Table &t, const std::vector<PeerOrder> &orders)
    {
        for (const PeerOrder &o : orders) {
            SCOPED_TRACE(o.name.toStdString());
            ASSERT_TRUE(t.SetOrder(o.name)) << t.lastError().toStdString();
            std::vector<std::int64_t> walk;
            for (t.GoTop(); !t.EoF() && walk.size() <= o.walk.size(); t.Skip())
                walk.push_back(t.RecNo());
            EXPECT_EQ(walk, o.walk);
            std::vector<std::int64_t> back;
            for (t.GoBottom(); !t.BoF() && !t.EoF() && back.size() <= o.walk.size(); t.Skip(-1))
                back.push_back(t.RecNo());
            std::reverse(back.begin(), back.end());
            EXPECT_EQ(back, o.walk);
            ASSERT_EQ(o.probes.size(), 20u);
            for (const PeerProbe &p : o.probes) {
                t.Seek(Value(fromCp1252(p.key)));
                EXPECT_EQ(t.Found() ? t.RecNo() : 0, p.recNo)
                    << p.kind.toStdString() << " " << p.key.toHex().constData();
            }
        }
    }

    // Changes 40 records to other records' names and numbers (more equal
    // keys, in and out of record order), deletes half of them and appends 300
    // copies of other records' keys.
    static void changeDeleteAppend(Table &t, bool shared)
    {
        const std::int64_t before = t.RecCount();
        for (std::int64_t r = 1; r <= 120; r += 3) {
            ASSERT_TRUE(t.GoTo(before + 1 - r));
            const Value name = t.FieldGet("NAME");
            const Value num = t.FieldGet("NUM");
            ASSERT_TRUE(t.GoTo(r));
            if (shared) {
                ASSERT_TRUE(t.RLock());
            }
            ASSERT_TRUE(t.FieldPut("NAME", name));
            ASSERT_TRUE(t.FieldPut("NUM", num));
            if (r % 2 == 0) {
                ASSERT_TRUE(t.Delete());
            }
            t.Unlock();
        }
        for (std::int64_t r = 1; r <= 300; ++r) {
            ASSERT_TRUE(t.GoTo((r * 37) % before + 1));
            const Value name = t.FieldGet("NAME");
            const Value num = t.FieldGet("NUM");
            const Value dat = t.FieldGet("DAT");
            ASSERT_TRUE(t.Append()) << t.lastError().toStdString();
            ASSERT_TRUE(t.FieldPut("NAME", name));
            ASSERT_TRUE(t.FieldPut("NUM", num));
            ASSERT_TRUE(t.FieldPut("DAT", dat));
        }
    }
};

}  // namespace xbase_test
