/*
 * Tests NtxIndex, a paged B-tree index kept in a file of 1024-byte pages with a header page at
 * offset 0, by driving it through its public calls and by reading, patching and rewriting its raw
 * bytes. Small helpers pad keys, build NtxKeys, walk the cursor both ways and move little-endian
 * integers in and out of a byte array. The Ntx fixture gives each test a fresh temporary directory
 * and a make() that creates an index under the expression "KEY". Several tests compare the index
 * against a std::set of (key, record) pairs, because the set orders by key and then by record
 * number, the same order the walks produce. Other tests damage or rewrite files to check opening,
 * reading and extending them, and the last ones share a file between handles and between forked
 * processes.
 */
#include "platform/xbase/ntx.h"

#include "platform/core/xbstring.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace platform::xbase;

namespace {

using Entry = std::pair<QByteArray, quint32>;
using Entries = std::vector<Entry>;

// Truncates to the width first, so the blank fill count can never go negative; for example "ABEL"
// at width 10 becomes "ABEL" plus six blanks, which is the form currentKey returns.
QByteArray padded(QByteArray key, int width)
{
    key.truncate(width);
    return key + QByteArray(width - key.size(), ' ');
}

// Keys go in unsorted and in list order; the first test shows that create stores them sorted by
// key and then by record number.
NtxKeys keysOf(int width, const Entries &entries)
{
    NtxKeys keys(width);
    for (const Entry &e : entries)
        keys.append(e.first, e.second);
    return keys;
}

// Collects (key, record) pairs from first() through next() until the cursor drops off the end,
// then expects no error, so a walk cut short by a failure is not taken for a complete one.
Entries walkForward(NtxIndex &index)
{
    Entries out;
    for (bool on = index.first(); on; on = index.next())
        out.emplace_back(index.currentKey(), index.currentRecNo());
    EXPECT_FALSE(index.hasError()) << index.errorString().toStdString();
    return out;
}

// Walks from last() through prev() and reverses the result, so it compares directly against a
// forward walk or a sorted model.
Entries walkBackward(NtxIndex &index)
{
    Entries out;
    for (bool on = index.last(); on; on = index.prev())
        out.emplace_back(index.currentKey(), index.currentRecNo());
    EXPECT_FALSE(index.hasError()) << index.errorString().toStdString();
    std::reverse(out.begin(), out.end());
    return out;
}

// A file that cannot be opened reads as an empty array, so the size and byte checks that follow
// fail instead of crashing.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from this helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Little-endian: bytes 00 04 00 00 give 1024. The top byte is widened to quint32 before the shift
// so that a byte of 0x80 or more cannot shift into the sign bit of an int.
quint32 get32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}

// Writes the low byte first, mirroring get32.
void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Writes a 16-bit value low byte first, like the header and offset-table fields of the format.
void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// QTemporaryDir removes its directory when the fixture is destroyed, so every test starts with no
// files and names such as E.NTX can be reused across tests.
class Ntx : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString file(const QString &name) const { return tmp.filePath(name); }

    // On failure this records a non-fatal expectation carrying the error text and returns null, so
    // callers still ASSERT on the pointer before using it.
    std::unique_ptr<NtxIndex> make(const QString &name, int width, const Entries &entries,
                                   NtxCreateOptions options = {})
    {
        QString error;
        auto index = NtxIndex::create(file(name), QStringLiteral("KEY"), keysOf(width, entries), options, &error);
        EXPECT_TRUE(index) << error.toStdString();
        return index;
    }
};

// ---------------------------------------------------------------------------

TEST_F(Ntx, WritesTheDocumentedLayoutAndReadsItBack)
{
    QString error;
    // Three entries of width 10, given out of order and with MEIER twice, so the written page
    // shows both the sorting and the record order within equal keys.
    auto index = NtxIndex::create(file("NAMEN.NTX"), QStringLiteral("UPPER(NAME)"),
                                  keysOf(10, {{"MEIER", 3}, {"ABEL", 1}, {"MEIER", 2}}), {}, &error);
    ASSERT_TRUE(index) << error.toStdString();
    // Destroys the handle before the file is read raw, so the bytes are checked as the closed
    // index left them.
    index.reset();

    const QByteArray bytes = readFile(file("NAMEN.NTX"));
    // Two pages: the header page and a single root page that holds all three items.
    ASSERT_EQ(bytes.size(), 2048);
    // The expected header is built field by field; the item size 18 is the key width plus 8 bytes,
    // a child pointer and a record number ahead of the key.
    QByteArray header(1024, '\0');
    put16(header, 0, 6);     // signature
    put16(header, 2, 1);     // change counter
    put32(header, 4, 1024);  // root
    put32(header, 8, 0);     // no free page
    put16(header, 12, 18);   // item size
    put16(header, 14, 10);   // key width
    put16(header, 16, 0);    // decimals
    put16(header, 18, 50);   // max items: 1020 / 20 - 1
    // The half page is the maximum item count divided by two: 50 / 2 = 25.
    put16(header, 20, 25);   // half page
    header.replace(22, 11, "UPPER(NAME)");
    EXPECT_EQ(bytes.left(1024).toHex(' '), header.toHex(' '));

    // The root page holds a 16-bit count, then an offset table of maxItems + 1 = 51 entries, so
    // the items start at 2 + 2 * 51 = 104 and slot j sits at 104 + 18j with the child pointer at
    // +0, the record at +4 and the key at +8.
    QByteArray root(1024, '\0');
    put16(root, 0, 3);
    for (int j = 0; j <= 50; ++j)
        put16(root, 2 + 2 * j, quint16(104 + 18 * j));
    // MEIER with record 2 is stored before MEIER with record 3, although 3 came first in the
    // input.
    const Entries items = {{"ABEL      ", 1}, {"MEIER     ", 2}, {"MEIER     ", 3}};
    for (int j = 0; j < 3; ++j) {
        put32(root, 104 + 18 * j + 4, items[size_t(j)].second);
        root.replace(104 + 18 * j + 8, 10, items[size_t(j)].first);
    }
    EXPECT_EQ(bytes.mid(1024).toHex(' '), root.toHex(' '));

    NtxOpenOptions options;
    options.expectedKeyWidth = 10;
    auto again = NtxIndex::open(file("namen.ntx"), options, &error);  // any case
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(again->keyExpression(), QStringLiteral("UPPER(NAME)"));
    EXPECT_EQ(again->keyWidth(), 10);
    // Reading back through the cursor must give the same three entries, with keys padded to the
    // width.
    EXPECT_EQ(walkForward(*again), items);
    EXPECT_EQ(again->count(), 3);
}

TEST_F(Ntx, PageGeometryFollowsTheKeyWidth)
{
    struct Case {
        int width;
        int maxItems;
        int halfPage;
        int decimals;
    };
    // Item size is width + 8; max items is 1020 / (width + 10) - 1, the 10 being the item plus its
    // 2-byte offset slot; the half page is max / 2. Width 1: 1020/11 = 92, minus 1 = 91, half 45.
    // Width 8: 56 - 1 = 55, half 27. Width 256: 1020/266 = 3, minus 1 = 2, half 1.
    for (const Case &c : {Case{1, 91, 45, 0}, Case{8, 55, 27, 0}, Case{10, 50, 25, 2}, Case{256, 2, 1, 0}}) {
        NtxCreateOptions options;
        options.keyDecimals = c.decimals;
        // Only the width 8 case is unique, so both states of the flag are written and read back.
        options.unique = c.width == 8;
        const QString name = QStringLiteral("G%1.NTX").arg(c.width);
        ASSERT_TRUE(make(name, c.width, {{"X", 1}}, options));
        const QByteArray b = readFile(file(name));
        EXPECT_EQ(uchar(b[12]) | uchar(b[13]) << 8, c.width + 8) << c.width;
        EXPECT_EQ(uchar(b[14]) | uchar(b[15]) << 8, c.width) << c.width;
        EXPECT_EQ(uchar(b[16]), c.decimals) << c.width;
        EXPECT_EQ(uchar(b[18]) | uchar(b[19]) << 8, c.maxItems) << c.width;
        EXPECT_EQ(uchar(b[20]) | uchar(b[21]) << 8, c.halfPage) << c.width;
        // Byte 278 follows the 256-byte expression area that starts at offset 22, and is nonzero
        // only for a unique index.
        EXPECT_EQ(b[278] != 0, options.unique) << c.width;
        // Reopening with default options checks that decimals and the unique flag come back from
        // the header.
        auto index = NtxIndex::open(file(name));
        ASSERT_TRUE(index);
        EXPECT_EQ(index->keyDecimals(), c.decimals);
        EXPECT_EQ(index->isUnique(), options.unique);
    }
}

TEST_F(Ntx, SeeksTextNumberAndDateKeys)
{
    const Entries text = {{"BAUER", 4}, {"BAUMANN", 2}, {"BECK", 7}, {"MEIER", 9}, {"MEIER", 1}, {"MEIER", 5}};
    Entries numbers;
    quint32 rec = 0;
    for (double n : {1000.0, 5.0, 42.0, 100.0, 7.5})
        numbers.emplace_back(platform::Str(n, 8, 1).toLatin1(), ++rec);  // STR(BETRAG,8,1)
    Entries dates;
    rec = 0;
    // The invalid QDate gives an all-blank key (record 3), which sorts before every digit.
    for (QDate d : {QDate(2021, 3, 15), QDate(1999, 12, 31), QDate(), QDate(2021, 3, 1)})
        dates.emplace_back(platform::DToS(d).toLatin1(), ++rec);

    auto byName = make("NAME.NTX", 10, text);
    auto byAmount = make("BETRAG.NTX", 8, numbers);
    auto byDate = make("DATUM.NTX", 8, dates);
    ASSERT_TRUE(byName && byAmount && byDate);

    using S = NtxIndex::Seek;
    struct Case {
        NtxIndex *index;
        QByteArray key;
        bool last;
        S result;
        quint32 recNo;  // where the cursor stands (0: off the entries)
    };
    // Found means some key begins with the sought bytes, After leaves the cursor on the next
    // greater key, and Eof means no key is greater. "BAUX" lies between BAUMANN and BECK, so the
    // cursor lands on BECK, record 7. "    43.0" is followed by "   100.0", record 4, because at
    // the fourth byte a blank sorts before '1'. "9" is past every key, since all of them begin
    // with blanks.
    const Case cases[] = {
        {byName.get(), "BAUER", false, S::Found, 4},
        {byName.get(), "BAU", false, S::Found, 4},  // partial key: the first that begins with it
        {byName.get(), "BAUM", false, S::Found, 2},
        {byName.get(), "BAUX", false, S::After, 7},  // soft position: the next greater key
        {byName.get(), "MEIER", false, S::Found, 1},  // equal keys in record order
        {byName.get(), "MEIER", true, S::Found, 9},
        {byName.get(), "MEIER     ", false, S::Found, 1},
        {byName.get(), "MEIERX", true, S::Eof, 0},
        {byName.get(), "A", true, S::After, 4},
        {byName.get(), "", false, S::Found, 4},
        {byName.get(), "ZZ", false, S::Eof, 0},
        {byAmount.get(), "    42.0", false, S::Found, 3},
        {byAmount.get(), "    43.0", false, S::After, 4},
        {byAmount.get(), "     7.5", false, S::Found, 5},
        {byAmount.get(), "  ", false, S::Found, 2},  // every STR key begins with blanks; most first
        {byAmount.get(), "9", false, S::Eof, 0},
        {byDate.get(), "20210301", false, S::Found, 4},
        {byDate.get(), "202103", false, S::Found, 4},
        {byDate.get(), "202103", true, S::Found, 1},
        {byDate.get(), "        ", false, S::Found, 3},  // the empty date
        {byDate.get(), "2000", false, S::After, 4},
        {byDate.get(), "2022", false, S::Eof, 0},
    };
    // Each case checks the result, the record under the cursor (0 when it is off the entries) and
    // that eof() holds exactly for Eof.
    for (const Case &c : cases) {
        const S got = c.last ? c.index->seekLast(c.key) : c.index->seek(c.key);
        EXPECT_EQ(got, c.result) << c.key.constData() << (c.last ? " (last)" : "");
        EXPECT_EQ(c.index->currentRecNo(), c.recNo) << c.key.constData();
        EXPECT_EQ(c.index->eof(), c.result == S::Eof) << c.key.constData();
    }

    // The empty date sorts first, then the dates in order.
    Entries order = walkForward(*byDate);
    ASSERT_EQ(order.size(), 4u);
    // Position 0 holds the blank date and position 1 the 1999 date, matching the seek of "
    // " that found record 3.
    EXPECT_EQ(order[0].first, QByteArray(8, ' '));
    EXPECT_EQ(order[1].first, "19991231");
    EXPECT_EQ(order[3].first, "20210315");

    // seekEntry looks for the key together with a record number. MEIER holds records 1, 5 and 9,
    // so record 6 gives After on record 9, and record 10 gives Eof because MEIER is the last key.
    EXPECT_EQ(byName->seekEntry("MEIER", 5), S::Found);
    EXPECT_EQ(byName->seekEntry("MEIER", 6), S::After);
    EXPECT_EQ(byName->currentRecNo(), 9u);
    EXPECT_EQ(byName->seekEntry("MEIER", 10), S::Eof);
}

TEST_F(Ntx, EqualKeysStayInRecordOrderBothWays)
{
    std::vector<quint32> recs(300);
    std::iota(recs.begin(), recs.end(), 1);
    // A fixed seed keeps the shuffle, and with it the insertion order, the same on every run.
    std::shuffle(recs.begin(), recs.end(), std::mt19937(7));
    Entries expected;
    Entries input;
    // Every third record gets SAME and the rest OTHER, in the shuffled order.
    for (quint32 r : recs)
        input.emplace_back(r % 3 == 0 ? "SAME" : "OTHER", r);
    // The expected order is built key-major with records ascending, padded to width 6, so it does
    // not depend on the order of insertion.
    for (const char *key : {"OTHER", "SAME"})
        for (quint32 r = 1; r <= 300; ++r)
            if ((r % 3 == 0) == (QByteArray(key) == "SAME"))
                expected.emplace_back(padded(key, 6), r);

    // bulk is built by create from the shuffled list, while grown starts empty and takes one
    // insert at a time, so both the build path and the insert path must give the same order.
    auto bulk = make("BULK.NTX", 6, input);
    auto grown = make("GROWN.NTX", 6, {});
    ASSERT_TRUE(bulk && grown);
    for (const Entry &e : input)
        ASSERT_TRUE(grown->insert(e.first, e.second));
    for (NtxIndex *index : {bulk.get(), grown.get()}) {
        EXPECT_EQ(walkForward(*index), expected);
        EXPECT_EQ(walkBackward(*index), expected);
        EXPECT_TRUE(index->check()) << index->errorString().toStdString();
    }

    // Off the ends and back.
    ASSERT_TRUE(bulk->last());
    EXPECT_FALSE(bulk->next());
    EXPECT_TRUE(bulk->eof());
    ASSERT_TRUE(bulk->prev());
    EXPECT_EQ(bulk->currentRecNo(), expected.back().second);
    ASSERT_TRUE(bulk->first());
    EXPECT_FALSE(bulk->prev());
    EXPECT_TRUE(bulk->bof());
    ASSERT_TRUE(bulk->next());
    EXPECT_EQ(bulk->currentRecNo(), expected.front().second);
}

// Random inserts and removes against a model, with wide keys (two items a
// page) as well as short ones, checking the tree as it grows and shrinks.
TEST_F(Ntx, MaintenanceMatchesAModel)
{
    struct Case {
        int width;
        int operations;
        int keySpace;
    };
    // Width 3 keeps only the three digits of each key, and the small key spaces make the same keys
    // recur with different record numbers.
    for (const Case c : {Case{10, 12000, 400}, Case{256, 3000, 150}, Case{3, 6000, 30}}) {
        SCOPED_TRACE(c.width);
        // Seeding with the width makes each case reproducible on its own.
        std::mt19937 rng(c.width);
        std::set<Entry> model;
        auto index = make(QStringLiteral("M%1.NTX").arg(c.width), c.width, {});
        ASSERT_TRUE(index);
        // k * 7919 % 1000 as three digits scatters the sort order away from k, and the filler
        // letter is then padded or truncated to the width.
        auto randomKey = [&] {
            const int k = int(rng() % unsigned(c.keySpace));
            QByteArray key = QByteArray::number(k * 7919 % 1000).rightJustified(3, '0');
            return padded(key + QByteArray(c.width, char('a' + k % 26)), c.width);
        };
        for (int op = 0; op < c.operations; ++op) {
            const QByteArray key = randomKey();
            // Record numbers stay within 1 to 50, so the same (key, record) pair recurs; a
            // duplicate insert must return false exactly when the set already holds it.
            const quint32 recNo = 1 + rng() % 50;
            const Entry e{key, recNo};
            // Inserts outweigh removes during the first half, then removes.
            const bool grow = op < c.operations / 2 ? rng() % 3 != 0 : rng() % 3 == 0;
            if (grow) {
                ASSERT_EQ(index->insert(key, recNo), model.insert(e).second) << op;
            } else {
                // Three times in four the remove takes the model's entry at or after e, which
                // mostly exists; otherwise it removes e itself, which may be absent, and then
                // remove must return false.
                auto it = model.lower_bound(e);
                const Entry victim = (it != model.end() && rng() % 4 != 0) ? *it : e;
                ASSERT_EQ(index->remove(victim.first, victim.second), model.erase(victim) == 1) << op;
            }
            // A false return for an absent or duplicate entry must not leave the index in an error
            // state.
            ASSERT_FALSE(index->hasError()) << index->errorString().toStdString();
            // Every 1000 operations the whole tree is checked and its count compared with the
            // model.
            if (op % 1000 == 999) {
                ASSERT_TRUE(index->check()) << op << index->errorString().toStdString();
                ASSERT_EQ(index->count(), qint64(model.size()));
            }
        }
        const Entries all(model.begin(), model.end());
        EXPECT_EQ(walkForward(*index), all);
        EXPECT_EQ(walkBackward(*index), all);
        for (int i = 0; i < 200; ++i) {
            const QByteArray key = randomKey();
            const QByteArray prefix = key.left(1 + int(rng() % 4));
            // The padded keys are longer than the prefix, so lower_bound gives the first key that
            // is not less than the prefix: a key starting with it if there is one (Found),
            // otherwise the next greater key (After).
            auto it = model.lower_bound({prefix, 0});
            const NtxIndex::Seek got = index->seek(prefix);
            if (it == model.end()) {
                EXPECT_EQ(got, NtxIndex::Seek::Eof);
                continue;
            }
            EXPECT_EQ(got, it->first.startsWith(prefix) ? NtxIndex::Seek::Found : NtxIndex::Seek::After);
            EXPECT_EQ(index->currentKey(), it->first);
            EXPECT_EQ(index->currentRecNo(), it->second);
        }
        // Destroying the handle and reopening checks that the state reached on disk matches the
        // model.
        index.reset();
        auto again = NtxIndex::open(file(QStringLiteral("M%1.NTX").arg(c.width)));
        ASSERT_TRUE(again);
        EXPECT_EQ(walkForward(*again), all);
        EXPECT_EQ(again->count(), qint64(all.size()));
    }
}

TEST_F(Ntx, CursorFollowsItsEntryThroughChanges)
{
    Entries input;
    // 37 has no factor in common with 2000, so r * 37 % 2000 hits each value from 0 to 1999
    // exactly once and every key is distinct.
    for (quint32 r = 1; r <= 2000; ++r)
        input.emplace_back(QByteArray::number(r * 37 % 2000).rightJustified(5, '0'), r);
    auto index = make("C.NTX", 5, input);
    ASSERT_TRUE(index);
    std::set<Entry> model;
    for (const Entry &e : input)
        model.insert({padded(e.first, 5), e.second});

    std::mt19937 rng(3);
    // "01000" exists, because every five-digit value below 2000 is present.
    ASSERT_TRUE(index->seek("01000") == NtxIndex::Seek::Found);
    for (int round = 0; round < 300; ++round) {
        // The entry is captured before it is removed, since the cursor is about to lose it.
        const Entry here{index->currentKey(), index->currentRecNo()};
        // Remove the entry under the cursor (the record's key changed) and
        // move: next gives its successor, prev its predecessor.
        ASSERT_TRUE(index->remove(here.first, here.second));
        model.erase(here);
        // The new key lies between 0 and 2999 and can fall before or after the old position; the
        // record number stays the same.
        const QByteArray moved = QByteArray::number(rng() % 3000).rightJustified(5, '0');
        ASSERT_TRUE(index->insert(moved, here.second));
        model.insert({moved, here.second});
        // here is no longer in the model unless the new key equals the old one, so upper_bound
        // gives its successor; even rounds step next, the others prev.
        auto it = model.upper_bound(here);
        if (round % 2 == 0 && it != model.end()) {
            ASSERT_TRUE(index->next());
            EXPECT_EQ(index->currentKey(), it->first);
            EXPECT_EQ(index->currentRecNo(), it->second);
        } else if (it != model.begin() && std::prev(it) != model.find(here)) {
            ASSERT_TRUE(index->prev());
            --it;
            EXPECT_EQ(index->currentKey(), it->first);
            EXPECT_EQ(index->currentRecNo(), it->second);
        } else {
            ASSERT_TRUE(index->first());
        }
    }
    EXPECT_TRUE(index->check());
    EXPECT_EQ(walkForward(*index), Entries(model.begin(), model.end()));
}

TEST_F(Ntx, UniqueIndexKeepsTheFirstRecordOfAKey)
{
    NtxCreateOptions options;
    options.unique = true;
    // Duplicates are dropped at creation, keeping the lowest record of each key: B keeps record 2,
    // although B with record 9 came first in the list.
    auto index = make("U.NTX", 4, {{"B", 9}, {"A", 5}, {"B", 2}, {"A", 7}}, options);
    ASSERT_TRUE(index);
    EXPECT_EQ(walkForward(*index), (Entries{{"A   ", 5}, {"B   ", 2}}));
    // A duplicate key is refused with false, and the refusal is not reported as an error.
    EXPECT_FALSE(index->insert("A", 1));
    EXPECT_FALSE(index->hasError());
    EXPECT_TRUE(index->insert("C", 1));
    EXPECT_EQ(index->count(), 3);
}

TEST_F(Ntx, FreedPagesAreUsedAgain)
{
    Entries input;
    // Eight-digit keys 1 to 3000, in the same order as their record numbers.
    for (quint32 r = 1; r <= 3000; ++r)
        input.emplace_back(QByteArray::number(r).rightJustified(8, '0'), r);
    auto index = make("F.NTX", 8, input);
    ASSERT_TRUE(index);
    qint64 grown = 0;
    // Each cycle removes the 2500 lowest entries and inserts them again in descending order; the
    // file size after the first refill is the ceiling that later cycles must not exceed.
    for (int cycle = 0; cycle < 4; ++cycle) {
        for (quint32 r = 1; r <= 2500; ++r)
            ASSERT_TRUE(index->remove(QByteArray::number(r).rightJustified(8, '0'), r));
        ASSERT_TRUE(index->check());
        for (quint32 r = 2500; r >= 1; --r)
            ASSERT_TRUE(index->insert(QByteArray::number(r).rightJustified(8, '0'), r));
        const qint64 size = QFile(file("F.NTX")).size();
        if (cycle == 0)
            grown = size;
        EXPECT_LE(size, grown) << cycle;  // later cycles live on the free list
    }
    EXPECT_TRUE(index->check());
    EXPECT_EQ(index->count(), 3000);
}

quint16 get16(const QByteArray &b, int at)
{
    // Little-endian 16-bit read, the counterpart of put16.
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

// The free list as every reader of the format follows it: from the header,
// through each page's first offset to the child pointer of its first slot.
std::vector<int> classicFreeList(const QByteArray &bytes)
{
    // Starts from the free-page pointer at header offset 8 and follows each page's link through
    // the offset stored at page + 2 to the child pointer of that slot. It stops on a zero link,
    // after 1000 pages so that a cycle cannot loop, or on an offset that is off a page boundary or
    // past the end.
    std::vector<int> pages;
    for (quint32 at = get32(bytes, 8); at != 0 && pages.size() < 1000;
         at = get32(bytes, int(at) + get16(bytes, int(at) + 2))) {
        if (at % 1024 != 0 || int(at) + 1024 > bytes.size())
            break;
        pages.push_back(int(at));
    }
    return pages;
}

// Freed pages are written as empty pages linked through their first slot;
// files with our former list form (link at 0, 0xFFFFFFFF at 4) still give
// their pages back.
TEST_F(Ntx, FreePagesTakeTheClassicFormAndTheFormerOneStillServes)
{
    const int width = 8;
    // For width 8: 1020 / 18 - 1 = 55 items, and base = 2 + 2 * 56 = 114, where the item area
    // begins; slot j sits at base + 16j.
    const int maxItems = 1020 / (width + 10) - 1;
    const int base = 2 + 2 * (maxItems + 1);
    auto key = [](quint32 r) { return QByteArray::number(r).rightJustified(8, '0'); };
    Entries input;
    for (quint32 r = 1; r <= 2000; ++r)
        input.emplace_back(key(r), r);
    auto index = make("L.NTX", width, input);
    ASSERT_TRUE(index);
    // Removing 1500 of 2000 entries empties pages; the handle is destroyed before the raw read.
    for (quint32 r = 1; r <= 1500; ++r)
        ASSERT_TRUE(index->remove(key(r), r));
    index.reset();
    const QByteArray bytes = readFile(file("L.NTX"));
    const std::vector<int> list = classicFreeList(bytes);
    ASSERT_GE(list.size(), 5u);
    for (int at : list) {
        ASSERT_TRUE(at >= 1024 && at % 1024 == 0 && at + 1024 <= bytes.size()) << at;
        // A free page holds no items, and its offset table is laid out exactly as in a fresh page.
        EXPECT_EQ(get16(bytes, at), 0) << at;  // no items
        for (int j = 0; j <= maxItems; ++j)
            ASSERT_EQ(get16(bytes, at + 2 + 2 * j), base + j * (width + 8)) << at;
    }

    // The same list in the former form.
    QByteArray former = bytes;
    // Each listed page is zeroed and links to the next listed page, the last one to 0; the header
    // still points to the first page.
    for (size_t i = 0; i < list.size(); ++i) {
        former.replace(list[i], 1024, QByteArray(1024, '\0'));
        put32(former, list[i], i + 1 < list.size() ? quint32(list[i + 1]) : 0);
        put32(former, list[i] + 4, 0xFFFFFFFF);
    }
    const QString formerPath = file("OLD.NTX");
    writeFile(formerPath, former);

    // Refilled in descending order, the tree needs more pages than were
    // freed: all of them are taken, and both files grow alike.
    std::vector<qint64> sizes;
    // Both files are refilled in descending order; afterwards the header's free pointer must be 0,
    // showing the whole list was taken, and equal sizes show that both forms gave back the same
    // pages.
    for (const QString &path : {file("L.NTX"), formerPath}) {
        QString error;
        index = NtxIndex::open(path, {}, &error);
        ASSERT_TRUE(index) << error.toStdString();
        for (quint32 r = 1500; r >= 1; --r)
            ASSERT_TRUE(index->insert(key(r), r));
        EXPECT_TRUE(index->check()) << index->errorString().toStdString();
        EXPECT_EQ(walkForward(*index), input);
        index.reset();
        const QByteArray after = readFile(path);
        EXPECT_EQ(get32(after, 8), 0u) << path.toStdString();
        sizes.push_back(after.size());
    }
    EXPECT_EQ(sizes[0], sizes[1]);
}

// Other writers keep equal keys in the order they were added. Here the
// record numbers of one key are shuffled over every slot holding it, leaves
// and branches alike: the file is valid, seeks land on the first equal key
// of the walk, and every entry can be found, removed and added again.
TEST_F(Ntx, EqualKeysInAnyRecordOrder)
{
    const int width = 4;
    // For width 4: 1020 / 14 - 1 = 71 items a page.
    const int maxItems = 1020 / (width + 10) - 1;
    Entries input;
    // "0000" sorts before "AAAA" because '0' precedes 'A', so in key order positions 0 to 49 are
    // "0000" (records 501 to 550), 50 to 449 are AAAA and 450 to 549 are BBBB.
    for (quint32 r = 1; r <= 550; ++r)
        input.emplace_back(r <= 400 ? "AAAA" : r <= 500 ? "BBBB" : "0000", r);
    ASSERT_TRUE(make("E.NTX", width, input));
    QByteArray bytes = readFile(file("E.NTX"));
    std::vector<int> held;
    // Scans every page after the header and every used slot, collecting the byte offsets of items
    // whose key at +8 is AAAA.
    for (int page = 1024; page < bytes.size(); page += 1024)
        for (int j = 0; j < get16(bytes, page); ++j) {
            const int at = page + get16(bytes, page + 2 + 2 * j);
            if (bytes.mid(at + 8, width) == "AAAA")
                held.push_back(at);
        }
    ASSERT_EQ(held.size(), 400u);
    std::vector<quint32> recs;
    for (int at : held)
        recs.push_back(get32(bytes, at + 4));
    std::mt19937 rng(7);
    std::shuffle(recs.begin(), recs.end(), rng);
    for (size_t i = 0; i < held.size(); ++i)
        put32(bytes, held[i] + 4, recs[i]);
    // The root must hold items, and with at most 71 a page the 400-entry run cannot fit on one
    // page.
    ASSERT_GT(get16(bytes, int(get32(bytes, 4))), 0);
    ASSERT_LT(maxItems, 400);  // the run spans pages
    writeFile(file("E.NTX"), bytes);

    QString error;
    auto index = NtxIndex::open(file("E.NTX"), {}, &error);
    ASSERT_TRUE(index) << error.toStdString();
    const Entries walk = walkForward(*index);
    ASSERT_EQ(walk.size(), 550u);
    EXPECT_EQ(walkBackward(*index), walk);
    EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end(), [](const Entry &a, const Entry &b) { return a.first < b.first; }));
    EXPECT_EQ(std::set<Entry>(walk.begin(), walk.end()), std::set<Entry>(input.begin(), input.end()));
    // Confirms that the shuffle left the AAAA run out of record order; the keys are equal there,
    // so the pair comparison looks only at the records.
    ASSERT_FALSE(std::is_sorted(walk.begin() + 50, walk.begin() + 450));
    // The partial key lands on walk[50], the first AAAA of the walk, and seekLast on walk[449],
    // the last one.
    EXPECT_EQ(index->seek("AA"), NtxIndex::Seek::Found);
    EXPECT_EQ(index->currentRecNo(), walk[50].second);
    EXPECT_EQ(index->seekLast("AAAA"), NtxIndex::Seek::Found);
    EXPECT_EQ(index->currentRecNo(), walk[449].second);
    // For every seventh entry of the run, seekEntry must find that exact entry and next must give
    // the entry after it in walk order.
    for (size_t i = 50; i < 450; i += 7) {
        ASSERT_EQ(index->seekEntry("AAAA", walk[i].second), NtxIndex::Seek::Found) << i;
        ASSERT_TRUE(index->next());
        EXPECT_EQ(index->currentRecNo(), walk[i + 1].second) << i;
    }

    // The cursor keeps its place while entries of its run go.
    ASSERT_EQ(index->seekEntry("AAAA", walk[300].second), NtxIndex::Seek::Found);
    // The removed entry, walk[100], lies before the cursor at walk[300] in the same run.
    ASSERT_TRUE(index->remove("AAAA", walk[100].second));
    ASSERT_TRUE(index->next());
    EXPECT_EQ(index->currentRecNo(), walk[301].second);

    std::set<Entry> model(walk.begin(), walk.end());
    model.erase(walk[100]);
    // The run's records in a fresh random order; the first 250 of them are removed, skipping
    // walk[100], which is already gone.
    std::vector<quint32> order(recs);
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i = 0; i < 250; ++i) {
        if (order[i] == walk[100].second)
            continue;
        ASSERT_TRUE(index->remove("AAAA", order[i])) << order[i];
        model.erase({"AAAA", order[i]});
    }
    // A second remove of the same entry and a remove of an unknown record both return false
    // without an error.
    EXPECT_FALSE(index->remove("AAAA", walk[100].second));
    EXPECT_FALSE(index->remove("AAAA", 9999));
    EXPECT_FALSE(index->hasError());
    ASSERT_TRUE(index->check()) << index->errorString().toStdString();
    Entries now = walkForward(*index);
    EXPECT_EQ(std::set<Entry>(now.begin(), now.end()), model);
    for (size_t i = 0; i < 250; ++i) {
        if (order[i] != walk[100].second) {
            ASSERT_TRUE(index->insert("AAAA", order[i])) << order[i];
        }
    }
    ASSERT_TRUE(index->insert("AAAA", walk[100].second));
    model = std::set<Entry>(walk.begin(), walk.end());
    ASSERT_TRUE(index->check()) << index->errorString().toStdString();
    now = walkForward(*index);
    EXPECT_EQ(now.size(), 550u);
    EXPECT_EQ(std::set<Entry>(now.begin(), now.end()), model);
    index.reset();

    // Nor does the variant that keeps them in record order stop a file opening.
    bytes = readFile(file("E.NTX"));
    // Writes 0x0106 into the 16-bit signature field: the low byte is still 6 and the high byte is
    // set.
    put16(bytes, 0, 0x0106);
    writeFile(file("E.NTX"), bytes);
    index = NtxIndex::open(file("E.NTX"), {}, &error);
    ASSERT_TRUE(index) << error.toStdString();
    EXPECT_EQ(index->count(), 550);
}

// ---------------------------------------------------------------------------
// Damaged and foreign files

// Other writers insert into a page by permuting its offset table rather than
// moving items, use the older signature 3, and keep free lists we cannot vouch
// for: such files read the same and stay intact where we do not write.
TEST_F(Ntx, ReadsAndExtendsFilesOfOtherWriters)
{
    Entries input;
    for (quint32 r = 1; r <= 200; ++r)
        input.emplace_back(QByteArray::number(r * 13 % 1000).rightJustified(4, '0'), r);
    ASSERT_TRUE(make("O.NTX", 4, input));
    QByteArray bytes = readFile(file("O.NTX"));
    const int maxItems = 71;  // 1020 / 14 - 1
    // base = 2 + 2 * 72 = 146, and each item takes 12 bytes, the width plus 8.
    const int base = 2 + 2 * (maxItems + 1);
    put16(bytes, 0, 3);
    // Store every page's slots in reverse physical order.
    for (int page = 1024; page < bytes.size(); page += 1024) {
        // The old page is copied first, because writing slots in place would overwrite items that
        // have not been moved yet.
        const QByteArray old = bytes.mid(page, 1024);
        for (int j = 0; j <= maxItems; ++j) {
            // Slot j keeps its place in the offset table, but its item moves to physical position
            // maxItems - j, so the logical order stays and the physical order is reversed.
            const int to = base + (maxItems - j) * 12;
            put16(bytes, page + 2 + 2 * j, quint16(to));
            bytes.replace(page + to, 12, old.mid(base + j * 12, 12));
        }
    }
    // A free page in another writer's convention: no marker, so never taken.
    const int foreignFree = int(bytes.size());
    // A zeroed page is appended and the header's free pointer is aimed at it.
    bytes += QByteArray(1024, '\0');
    put32(bytes, foreignFree, 0);
    put32(bytes, 8, quint32(foreignFree));
    writeFile(file("O.NTX"), bytes);

    NtxOpenOptions options;
    options.expectedKeyWidth = 4;
    QString error;
    auto index = NtxIndex::open(file("O.NTX"), options, &error);
    ASSERT_TRUE(index) << error.toStdString();
    std::set<Entry> model;
    for (const Entry &e : input)
        model.insert(e);
    // The rearranged pages must read exactly like the original file.
    EXPECT_EQ(walkForward(*index), Entries(model.begin(), model.end()));
    for (quint32 r = 201; r <= 600; ++r) {
        const QByteArray key = QByteArray::number(r * 13 % 1000).rightJustified(4, '0');
        ASSERT_TRUE(index->insert(key, r));
        model.insert({key, r});
    }
    EXPECT_TRUE(index->check()) << index->errorString().toStdString();
    EXPECT_EQ(walkForward(*index), Entries(model.begin(), model.end()));
    index.reset();
    const QByteArray after = readFile(file("O.NTX"));
    // After 400 inserts the signature is still 3, the free pointer still names the appended page,
    // and that page is still all zeros.
    EXPECT_EQ(get32(after, 0) & 0xFFFF, 3u);
    EXPECT_EQ(get32(after, 8), quint32(foreignFree));
    EXPECT_EQ(after.mid(foreignFree, 1024), QByteArray(1024, '\0'));
}

TEST_F(Ntx, DamagedFilesAreReportedNotTrusted)
{
    Entries input;
    // r * 7 % 3001 gives 3000 distinct ten-digit keys; with 50 items a page they need three
    // levels.
    for (quint32 r = 1; r <= 3000; ++r)
        input.emplace_back(QByteArray::number(r * 7 % 3001).rightJustified(10, '0'), r);
    ASSERT_TRUE(make("GOOD.NTX", 10, input));
    const QByteArray good = readFile(file("GOOD.NTX"));
    const quint32 root = get32(good, 4);
    const int slotStart = 104;  // slot table start for key width 10
    // The child of the root's first slot, and that page's own first child; a nonzero pointer there
    // shows the tree has at least three levels.
    const quint32 firstChild = get32(good, int(root) + slotStart);
    const quint32 leaf = get32(good, int(firstChild) + slotStart);
    ASSERT_NE(leaf, 0u);  // three levels

    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
        // -1 asks for no width check; the last case leaves the bytes intact but expects width 12
        // against the header's 10.
        int expectedWidth = -1;
    };
    // The cases cut the file, corrupt header fields (the signature, the root offset, the width,
    // the item size 20 against 18, and max items 400), damage a page's count, offsets or child
    // pointers, form cycles or shared children, put a leaf's second key out of order, zero a
    // record, or hang a leaf directly under the root, one level short.
    const std::vector<Case> cases = {
        {"empty", [](QByteArray &b) { b.clear(); }},
        {"header only", [](QByteArray &b) { b.truncate(1500); }},
        {"cut in half", [](QByteArray &b) { b.truncate(b.size() / 2); }},
        {"signature", [](QByteArray &b) { b[0] = char(0x99); }},
        {"root beyond the end", [](QByteArray &b) { put32(b, 4, quint32(b.size() + 1024)); }},
        {"root not on a page", [](QByteArray &b) { put32(b, 4, get32(b, 4) + 10); }},
        {"root is the header", [](QByteArray &b) { put32(b, 4, 0); }},
        {"key width 0", [](QByteArray &b) { put16(b, 14, 0); }},
        {"item size", [](QByteArray &b) { put16(b, 12, 20); }},
        {"max items", [](QByteArray &b) { put16(b, 18, 400); }},
        {"expression unterminated", [](QByteArray &b) { b.replace(22, 256, QByteArray(256, 'A')); }},
        {"count above max", [root](QByteArray &b) { put16(b, int(root), 60); }},
        {"item offset outside page", [root](QByteArray &b) { put16(b, int(root) + 2, 1020); }},
        {"child beyond the end", [root](QByteArray &b) { put32(b, int(root) + slotStart, 0x7FFFFC00); }},
        {"child points to itself", [root](QByteArray &b) { put32(b, int(root) + slotStart, root); }},
        {"cycle to the root", [firstChild](QByteArray &b) { put32(b, int(firstChild) + slotStart, get32(b, 4)); }},
        {"page shared by two parents",
         [root](QByteArray &b) { put32(b, int(root) + slotStart + 18, get32(b, int(root) + slotStart)); }},
        {"keys out of order", [leaf](QByteArray &b) { b[int(leaf) + slotStart + 18 + 8] = '9'; }},
        {"record number 0", [leaf](QByteArray &b) { put32(b, int(leaf) + slotStart + 4, 0); }},
        {"leaf at the wrong depth", [root, leaf](QByteArray &b) { put32(b, int(root) + slotStart, leaf); }},
        {"other key width than the expression", [](QByteArray &) {}, 12},
    };
    // Every case starts from a fresh copy of the good bytes, and the open must fail with an error
    // that names the path.
    for (const Case &c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        const QString path = file(QStringLiteral("BAD.NTX"));
        writeFile(path, bytes);
        NtxOpenOptions options;
        options.expectedKeyWidth = c.expectedWidth;
        QString error;
        EXPECT_FALSE(NtxIndex::open(path, options, &error)) << c.what;
        EXPECT_TRUE(error.contains(path)) << c.what << ": " << error.toStdString();

        // Opened without the full check, a walk over the damage ends in an
        // error or at the end, never in a crash or a loop.
        options.verify = false;
        options.expectedKeyWidth = -1;
        // With verify off, some damaged files may still open; the walk is capped at 10000 steps,
        // count, insert and remove are only exercised, and check must report the damage except in
        // the width case, where the file is intact.
        if (auto index = NtxIndex::open(path, options)) {
            int steps = 0;
            for (bool on = index->first(); on && steps < 10000; on = index->next())
                ++steps;
            EXPECT_LT(steps, 10000) << c.what;
            index->count();
            index->insert("0000000001", 99999);
            index->remove("0000000007", 1);
            if (c.expectedWidth < 0) {
                EXPECT_FALSE(index->check()) << c.what;
            }
        }
    }
}

TEST_F(Ntx, RefusesBadArguments)
{
    QString error;
    // A missing file fails, and the error names it.
    EXPECT_FALSE(NtxIndex::open(file("NONE.NTX"), {}, &error));
    EXPECT_TRUE(error.contains("NONE.NTX"));
    // A width of 257 is refused, while 256 was accepted in the geometry test.
    EXPECT_FALSE(NtxIndex::create(file("W.NTX"), "X", NtxKeys(257), {}, &error));
    // 300 characters cannot fit the 256-byte expression area.
    EXPECT_FALSE(NtxIndex::create(file("W.NTX"), QString(300, 'X'), NtxKeys(5), {}, &error));
    EXPECT_FALSE(NtxIndex::create(file("W.NTX"), " ", NtxKeys(5), {}, &error));
    // An expression with characters outside Latin-1 is refused.
    EXPECT_FALSE(NtxIndex::create(file("W.NTX"), QString::fromUtf8("\u20AC\u4E00"), NtxKeys(5), {}, &error));
    // Record number 0 is refused at creation, as it is rejected as damage in an existing file.
    EXPECT_FALSE(NtxIndex::create(file("W.NTX"), "X", keysOf(5, {{"A", 0}}), {}, &error));
    // None of the refused creates leaves a file behind.
    EXPECT_FALSE(QFile::exists(file("W.NTX")));
}

// ---------------------------------------------------------------------------
// Sharing

TEST_F(Ntx, HandlesShareOneFile)
{
    NtxCreateOptions shared;
    // A non-exclusive create lets b open the same file, which a default open would be refused
    // against an exclusive holder.
    shared.exclusive = false;
    auto a = make("S.NTX", 4, {}, shared);
    ASSERT_TRUE(a);
    auto b = NtxIndex::open(file("S.NTX"));
    ASSERT_TRUE(b);

    // A change made through one handle is seen by a seek or a walk through the other.
    ASSERT_TRUE(a->insert("K1", 1));
    EXPECT_EQ(b->seek("K1"), NtxIndex::Seek::Found);
    ASSERT_TRUE(b->insert("K3", 3));
    EXPECT_EQ(walkForward(*a), (Entries{{"K1  ", 1}, {"K3  ", 3}}));

    // a's cursor stands on K1; b removes it and adds K2: a moves on to K2.
    ASSERT_TRUE(a->first());
    ASSERT_TRUE(b->remove("K1", 1));
    ASSERT_TRUE(b->insert("K2", 2));
    // a's cursor stood on K1, which b removed; next moves it to K2, record 2.
    ASSERT_TRUE(a->next());
    EXPECT_EQ(a->currentRecNo(), 2u);

    // Many changes through one handle while the other reads in between.
    for (quint32 r = 10; r < 1500; ++r) {
        ASSERT_TRUE((r % 2 ? a : b)->insert(QByteArray::number(r), r));
        if (r % 97 == 0) {
            ASSERT_EQ((r % 2 ? b : a)->seek(QByteArray::number(r)), NtxIndex::Seek::Found) << r;
        }
    }
    EXPECT_EQ(a->count(), b->count());
    EXPECT_EQ(walkForward(*a), walkForward(*b));
    EXPECT_TRUE(b->check());

    // A write section reaches the file once, at its end, and keeps readers out.
    const QByteArray before = readFile(file("S.NTX")).left(4);
    {
        NtxIndex::Section section(*a, true);
        ASSERT_TRUE(section.ok());
        for (quint32 r = 2000; r < 2100; ++r)
            ASSERT_TRUE(a->insert(QByteArray::number(r), r));
        NtxOpenOptions impatient;
        // A 50 ms lock timeout makes the open inside the write section fail quickly; the error
        // must contain "gesperrt".
        impatient.lockTimeoutMs = 50;
        QString error;
        EXPECT_FALSE(NtxIndex::open(file("S.NTX"), impatient, &error));
        EXPECT_TRUE(error.contains("gesperrt")) << error.toStdString();
    }
    const QByteArray after = readFile(file("S.NTX")).left(4);
    // 100 inserts inside the section raise the change counter by exactly one.
    EXPECT_EQ(uchar(after[2]) | uchar(after[3]) << 8, (uchar(before[2]) | uchar(before[3]) << 8) + 1);
    // Once the section ends, b sees the entries written inside it.
    EXPECT_EQ(b->seek("2050"), NtxIndex::Seek::Found);
}

TEST_F(Ntx, ExclusiveAndReadOnlyOpens)
{
    auto holder = make("E.NTX", 4, {{"A", 1}});  // created exclusive and kept open
    ASSERT_TRUE(holder);
    QString error;
    // A default open against the exclusive holder fails, with "verwendet" in the error.
    EXPECT_FALSE(NtxIndex::open(file("E.NTX"), {}, &error));
    EXPECT_TRUE(error.contains("verwendet")) << error.toStdString();

    auto other = make("R.NTX", 4, {{"A", 1}});
    other.reset();
    NtxOpenOptions options;
    options.readOnly = true;
    // The read-only handle refuses insert and sets its error, but count still works.
    auto reader = NtxIndex::open(file("R.NTX"), options, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_FALSE(reader->insert("B", 2));
    EXPECT_TRUE(reader->hasError());
    EXPECT_EQ(reader->count(), 1);
    // Replacing a file someone has open fails like on Windows.
    EXPECT_FALSE(NtxIndex::create(file("R.NTX"), "KEY", NtxKeys(4), {}, &error));
}

TEST_F(Ntx, ProcessesInsertingTogetherLoseNothing)
{
    NtxCreateOptions shared;
    shared.exclusive = false;
    // The handle returned by make is only tested and then destroyed, so the children open the file
    // alone.
    ASSERT_TRUE(make("P.NTX", 6, {}, shared));
    const QByteArray path = file("P.NTX").toUtf8();
    constexpr int kWriters = 3;
    constexpr quint32 kEach = 1500;
    // 7919 has no factor 2 or 5, so r * 7919 % 100000 gives distinct six-digit keys for all 4500
    // records.
    auto keyOf = [](quint32 r) { return QByteArray::number(r * 7919 % 100000).rightJustified(6, '0'); };
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // The child ends with _exit, which skips the destructors and exit handlers it shares with
        // the test process: 0 on success, 1 on a failed insert or seek, 2 if the open fails.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            auto index = NtxIndex::open(QString::fromUtf8(path));
            if (!index)
                _exit(2);
            for (quint32 i = 0; i < kEach; ++i) {
                // Writer w takes records w + 1, w + 4, w + 7 and so on, so the three writers cover
                // 1 to 4500 without overlap.
                const quint32 r = 1 + quint32(w) + i * kWriters;
                if (!index->insert(keyOf(r), r))
                    ++failures;
                // Every 50th insert is immediately sought back through the same handle.
                if (i % 50 == 0 && index->seek(keyOf(r)) != NtxIndex::Seek::Found)
                    ++failures;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // A reader meanwhile: every walk is in order and never loses entries seen before.
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    // The reader walks 40 times; each walk must be strictly increasing (exit 3), and since only
    // inserts happen, its count must never drop and check must pass (exit 4).
    if (reader == 0) {
        auto index = NtxIndex::open(QString::fromUtf8(path));
        if (!index)
            _exit(2);
        qint64 seen = 0;
        for (int round = 0; round < 40; ++round) {
            qint64 n = 0;
            Entry before;
            for (bool on = index->first(); on; on = index->next(), ++n) {
                const Entry e{index->currentKey(), index->currentRecNo()};
                if (n > 0 && !(before < e))
                    _exit(3);
                before = e;
            }
            if (index->hasError() || n < seen || !index->check())
                _exit(4);
            seen = n;
        }
        _exit(0);
    }
    children.push_back(reader);
    // Each child, the reader included, must exit normally with status 0.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto index = NtxIndex::open(file("P.NTX"));
    ASSERT_TRUE(index);
    // The final file must hold all 4500 entries, each found by key and record number.
    EXPECT_EQ(index->count(), qint64(kWriters * kEach));
    for (quint32 r = 1; r <= kWriters * kEach; ++r)
        ASSERT_EQ(index->seekEntry(keyOf(r), r), NtxIndex::Seek::Found) << r;
}

}  // namespace
