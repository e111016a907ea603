// An independent reader of index files: XBase::Index from libdbd-xbase-perl
// (index_keys.pl beside this file) walks the NTX files and CDX tags the
// engine wrote after appends, key changes that free pages, appends that take
// them again, and a pack. Its walk must be the engine's own walk, entry by
// entry, and both must hold exactly the keys of the records.
#include "index_reader.h"
#include "tests/platform/testtime.h"
#include "xbase_test.h"

#include "platform/xbase/indexorder.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <set>

using namespace xbase_test;

namespace {

using Entry = IndexEntry;
using Entries = IndexEntries;

// The three key kinds, each as an NTX file and as a tag of the structural bag.
struct KeyKind {
    const char *ntx;
    const char *tag;
    const char *expression;
    std::function<QString(const QString &name, const QString &city)> key;
};
const std::vector<KeyKind> kKinds = {
    {"RNAME", "NAME", "NAME", [](const QString &n, const QString &) { return n; }},
    {"RUPPER", "UNAME", "UPPER(NAME)", [](const QString &n, const QString &) { return n.toUpper(); }},
    {"RCITY", "CNAME", "CITY+NAME", [](const QString &n, const QString &c) { return c + n; }},
};

// Names with many equal keys, umlauts, and case differences that UPPER folds.
QString nameFor(int k)
{
    static const char *const words[] = {"Adler",   "adler",  "Bäcker", "Müller",
                                        "müller", "Özdemir", "Schulz", "Zander"};
    if (k % 7 == 0)
        return QStringLiteral("Gleich");
    return QString::fromUtf8(words[k % 8]) + QLatin1Char(' ') + QString::number((k * 37) % 41);
}
QString cityFor(int k)
{
    static const char *const cities[] = {"Aachen", "Bonn", "Köln", "Essen", "Ulm"};
    return QString::fromUtf8(cities[(k / 3) % 5]);
}

Entries engineWalk(Order &order)
{
    Entries out;
    EXPECT_TRUE(order.refresh());
    for (OrderPosition p = order.first(); p.valid(); p = order.next(p.key, p.recNo))
        out.push_back({p.key, p.recNo});
    return out;
}

QByteArray trimmed(QByteArray key)
{
    while (key.endsWith(' '))
        key.chop(1);
    return key;
}

std::string describe(const Entries &list, size_t at)
{
    if (at >= list.size())
        return "(end)";
    return std::to_string(list[at].recNo) + " [" + list[at].key.toStdString() + "]";
}

// Both walks must agree entry by entry; a CDX reader drops the trailing blanks
// a leaf does not store.
void expectSameWalk(const Entries &perl, Entries engine, bool cdx, const std::string &what)
{
    if (cdx)
        for (Entry &e : engine)
            e.key = trimmed(e.key);
    const auto diff = std::mismatch(perl.begin(), perl.end(), engine.begin(), engine.end());
    const size_t at = size_t(diff.first - perl.begin());
    EXPECT_TRUE(diff.first == perl.end() && diff.second == engine.end())
        << what << ": walks part at entry " << at << ": perl " << describe(perl, at) << ", engine "
        << describe(engine, at) << " (" << perl.size() << " vs " << engine.size() << " entries)";
}

class ReaderTest : public TableTest {
protected:
    // NTX files or the structural bag, per driver, on a new empty table.
    void createOrders(const QString &driver)
    {
        QFile::remove(path("R.CDX"));
        ASSERT_TRUE(Table::Create("R", {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}, {"NR", 'N', 6, 0}}, driver,
                                  nullptr, Table::IfExists::Replace));
        Table t;
        ASSERT_TRUE(t.Open("R", false, false, driver));
        QString err;
        for (const KeyKind &k : kKinds) {
            const QString key = QString::fromLatin1(k.expression);
            const bool made = driver == QLatin1String("DBFCDX")
                                  ? CreateOrder(t, QString::fromLatin1(k.tag), {}, key, &err)
                                  : CreateIndex(t, QString::fromLatin1(k.ntx), key, &err);
            ASSERT_TRUE(made) << err.toStdString();
        }
        ASSERT_TRUE(t.Close());
    }

    enum class Use { ReadOnly, Shared, Exclusive };

    // Opens the table with every order (NTX files need SetIndex); a shared
    // writer holds the file lock.
    void open(Table &t, const QString &driver, Use use)
    {
        ASSERT_TRUE(t.Open("R", use != Use::Exclusive, use == Use::ReadOnly, driver)) << t.lastError().toStdString();
        QString err;
        if (driver == QLatin1String("DBFNTX")) {
            for (const KeyKind &k : kKinds)
                ASSERT_TRUE(SetIndex(t, QString::fromLatin1(k.ntx), &err)) << err.toStdString();
        }
        ASSERT_EQ(t.orderCount(), int(kKinds.size()));
        if (use == Use::Shared) {
            ASSERT_TRUE(t.FLock());
        }
    }

    static void put(Table &t, int k)
    {
        ASSERT_TRUE(t.FieldPut("NAME", nameFor(k)));
        ASSERT_TRUE(t.FieldPut("CITY", cityFor(k)));
        ASSERT_TRUE(t.FieldPut("NR", k));
    }

    // Every order of the closed table read by Perl, by the engine, and made
    // from the records.
    void check(const QString &driver, const std::string &stage)
    {
        const bool cdx = driver == QLatin1String("DBFCDX");
        Table t;
        open(t, driver, Use::ReadOnly);
        std::vector<std::pair<QString, QString>> records;
        for (std::int64_t r = 1; r <= t.RecCount(); ++r) {
            ASSERT_TRUE(t.GoTo(r));
            records.emplace_back(t.FieldGet("NAME").toString(), t.FieldGet("CITY").toString());
        }
        for (const KeyKind &k : kKinds) {
            const std::string what = stage + " " + (cdx ? k.tag : k.ntx);
            const int pos = t.orderPos(QString::fromLatin1(cdx ? k.tag : k.ntx));
            ASSERT_GT(pos, 0) << what;
            const Entries engine = engineWalk(*t.order(pos));
            const Entries perl = cdx ? perlWalk(indexPath(t, QStringLiteral("R"), QStringLiteral(".CDX")),
                                                QString::fromLatin1(k.tag))
                                     : perlWalk(indexPath(t, QString::fromLatin1(k.ntx), QStringLiteral(".NTX")));
            expectSameWalk(perl, engine, cdx, what);

            Entries model;
            for (size_t i = 0; i < records.size(); ++i)
                model.push_back({toCp1252(k.key(records[i].first, records[i].second)).value(), std::int64_t(i + 1)});
            std::sort(model.begin(), model.end());
            Entries sorted = engine;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_TRUE(sorted == model) << what << ": the engine's order does not hold the records' keys";
            EXPECT_TRUE(std::is_sorted(engine.begin(), engine.end(),
                                       [](const Entry &a, const Entry &b) { return a.key < b.key; }))
                << what;
        }
    }

    // The pages on the free lists of the table's index files, as file and
    // offset: an NTX free page links on through its first slot's child
    // pointer, a CDX one through its first four bytes.
    std::set<std::pair<QString, std::uint32_t>> freePages(const QString &driver)
    {
        const bool cdx = driver == QLatin1String("DBFCDX");
        QStringList files;
        for (const KeyKind &k : kKinds)
            files << QString::fromLatin1(k.ntx) + QStringLiteral(".NTX");
        if (cdx)
            files = QStringList{QStringLiteral("R.CDX")};
        std::set<std::pair<QString, std::uint32_t>> out;
        for (const QString &file : files) {
            const QByteArray bytes = readFile(path(file));
            const auto at = [&](qsizetype pos) {
                return pos >= 0 && pos + 4 <= bytes.size() ? qFromLittleEndian<std::uint32_t>(bytes.constData() + pos)
                                                           : 0u;
            };
            const std::uint32_t end = cdx ? 0xFFFFFFFFu : 0u;
            for (std::uint32_t page = at(cdx ? 4 : 8); page != end && page < std::uint32_t(bytes.size());) {
                if (!out.insert({file, page}).second) {
                    ADD_FAILURE() << file.toStdString() << ": the free list runs in a circle";
                    break;
                }
                page = cdx ? at(page) : at(page + qFromLittleEndian<std::uint16_t>(bytes.constData() + page + 2));
            }
        }
        return out;
    }
};

TEST_F(ReaderTest, PerlReadsTheKeysOfEveryOrderAfterSharedOrExclusiveChangesFreedAndReusedPagesAndPack)
{
    for (const auto &[driver, use] : {std::pair{"DBFNTX", Use::Exclusive}, std::pair{"DBFNTX", Use::Shared},
                                      std::pair{"DBFCDX", Use::Exclusive}, std::pair{"DBFCDX", Use::Shared}}) {
        SCOPED_TRACE(std::string(driver) + (use == Use::Shared ? " shared" : " exclusive"));
        createOrders(driver);
        {
            Table t;
            open(t, driver, use);
            for (int k = 1; k <= 300; ++k) {
                ASSERT_TRUE(t.Append());
                put(t, k);
            }
            // Most keys move to the end of every order: the pages they leave
            // are freed while the end splits.
            for (int r = 1; r <= 240; ++r) {
                ASSERT_TRUE(t.GoTo(r));
                ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("Zz %1").arg(r % 60)));
                ASSERT_TRUE(t.FieldPut("CITY", QStringLiteral("Zeven")));
            }
            ASSERT_TRUE(t.Close());
        }
        check(driver, "after key changes");
        const auto freed = freePages(driver);
        EXPECT_FALSE(freed.empty()) << "no page was freed; the test misses its point";
        {
            Table t;
            open(t, driver, use);
            for (int k = 301; k <= 450; ++k) {
                ASSERT_TRUE(t.Append());
                put(t, k);
            }
            // Keys spread over the whole order again.
            for (int r = 1; r <= 240; r += 2) {
                ASSERT_TRUE(t.GoTo(r));
                put(t, r * 3);
            }
            for (int r = 3; r <= 450; r += 3) {
                ASSERT_TRUE(t.GoTo(r));
                ASSERT_TRUE(t.Delete());
            }
            ASSERT_TRUE(t.Close());
        }
        check(driver, "after appends on freed pages");
        const auto stillFree = freePages(driver);
        EXPECT_FALSE(std::includes(stillFree.begin(), stillFree.end(), freed.begin(), freed.end()))
            << "no freed page was taken again";
        {
            Table t;
            open(t, driver, Use::Exclusive);
            ASSERT_TRUE(t.Pack()) << t.lastError().toStdString();
            ASSERT_EQ(t.RecCount(), 300);
            ASSERT_TRUE(t.Close());
        }
        check(driver, "after pack");
    }
}

// Numbers and dates in CDX tags as other programs keep them: 8-byte binary
// keys, which the Perl reader decodes as numbers and dates. The engine writes
// them so, finds records through them, and keeps them right through appends,
// key changes (exclusive and shared), deletions with pack, and reopening.
TEST_F(ReaderTest, NumericAndDateTagsHoldBinaryKeysThatAnotherReaderDecodes)
{
    const QString driver = QStringLiteral("DBFCDX");
    QFile::remove(path("B.CDX"));
    ASSERT_TRUE(Table::Create("B", {{"NUM", 'N', 12, 3}, {"DAT", 'D', 8, 0}, {"NAME", 'C', 10, 0}}, driver, nullptr,
                              Table::IfExists::Replace));
    // Negative, zero, fractions, extremes of the field, many equal keys;
    // empty dates and dates over two centuries.
    const auto numberFor = [](int k) {
        if (k % 50 == 0)
            return k % 100 == 0 ? 99999999.999 : -9999999.999;
        return k % 11 == 0 ? 0.0 : ((k * 37) % 97 - 48) * 1.25 + (k % 3) * 0.005;
    };
    const auto dateFor = [](int k) {
        return k % 13 == 0 ? QDate() : QDate(1900, 1, 1).addDays((k * 389) % 73000);
    };
    const auto put = [&](Table &t, int k) {
        ASSERT_TRUE(t.FieldPut("NUM", numberFor(k)));
        ASSERT_TRUE(t.FieldPut("DAT", Value(Date{dateFor(k)})));
    };
    const char *const tags[] = {"NUM", "DAT"};
    // The Julian day number: days since 1 January 4713 BC of the Julian calendar.
    ASSERT_EQ(QDate(2000, 1, 1).toJulianDay(), 2451545);

    // Engine and Perl walk the records in the order of their values, equal
    // values by record number, and Perl decodes every record's value (dates
    // as their Julian day number: the reader's own date decoding needs a
    // module Debian does not have).
    const auto check = [&](const std::string &stage) {
        Table t;
        ASSERT_TRUE(t.Open("B", true, true, driver)) << t.lastError().toStdString();
        ASSERT_EQ(t.orderCount(), 2) << stage;
        std::vector<double> nums(1);
        std::vector<QDate> dates(1);
        for (std::int64_t r = 1; r <= t.RecCount(); ++r) {
            ASSERT_TRUE(t.GoTo(r));
            nums.push_back(t.FieldGet("NUM").toNumber());
            dates.push_back(t.FieldGet("DAT").toDate().date);
        }
        for (const char *tag : tags) {
            const std::string what = stage + " " + tag;
            const bool num = QByteArray(tag) == "NUM";
            const auto value = [&](std::int64_t r) {
                return num ? nums[size_t(r)] : (dates[size_t(r)].isValid() ? double(dates[size_t(r)].toJulianDay()) : 0);
            };
            std::vector<std::int64_t> model;
            for (std::int64_t r = 1; r <= t.RecCount(); ++r)
                model.push_back(r);
            std::stable_sort(model.begin(), model.end(),
                             [&](std::int64_t a, std::int64_t b) { return value(a) < value(b); });
            auto o = std::dynamic_pointer_cast<IndexOrder>(t.order(t.orderPos(QString::fromLatin1(tag))));
            ASSERT_TRUE(o) << what;
            EXPECT_TRUE(o->hasBinaryKeys()) << what;
            std::vector<std::int64_t> engine;
            for (const Entry &e : engineWalk(*o))
                engine.push_back(e.recNo);
            EXPECT_EQ(engine, model) << what;
            const Entries perl = perlLines(path("B.CDX"), QString::fromLatin1(tag), QStringLiteral("N"));
            std::vector<std::int64_t> perlOrder;
            for (const Entry &e : perl) {
                perlOrder.push_back(e.recNo);
                if (e.recNo < 1 || e.recNo > t.RecCount())
                    continue;
                EXPECT_NEAR(e.key.toDouble(), value(e.recNo), 1e-6) << what << " record " << e.recNo;
            }
            EXPECT_EQ(perlOrder, model) << what;
        }
    };

    {
        Table t;
        ASSERT_TRUE(t.Open("B", false, false, driver));
        QString err;
        for (const char *tag : tags)
            ASSERT_TRUE(CreateOrder(t, QString::fromLatin1(tag), {}, QString::fromLatin1(tag), &err))
                << err.toStdString();
        for (int k = 1; k <= 250; ++k) {
            ASSERT_TRUE(t.Append());
            put(t, k);
        }
        ASSERT_TRUE(t.Close());
    }
    check("after appends");
    {
        Table t;
        ASSERT_TRUE(t.Open("B", true, false, driver));
        for (int r = 1; r <= 250; r += 3) {
            ASSERT_TRUE(t.GoTo(r));
            ASSERT_TRUE(t.RLock());
            put(t, r + 1000);
            ASSERT_TRUE(t.Unlock());
        }
        for (int k = 251; k <= 400; ++k) {
            ASSERT_TRUE(t.Append());
            put(t, k);
            ASSERT_TRUE(t.Unlock());
        }
        ASSERT_TRUE(t.Close());
    }
    check("after shared key changes and appends");
    {
        Table t;
        ASSERT_TRUE(t.Open("B", false, false, driver));
        for (int r = 2; r <= 400; r += 4) {
            ASSERT_TRUE(t.GoTo(r));
            ASSERT_TRUE(t.Delete());
        }
        ASSERT_TRUE(t.Pack()) << t.lastError().toStdString();
        ASSERT_EQ(t.RecCount(), 300);
        ASSERT_TRUE(t.Close());
    }
    check("after pack");

    // Seeks find the first record of a value in the walk; a soft seek stops on the next greater.
    Table t;
    ASSERT_TRUE(t.Open("B", true, false, driver));
    ASSERT_TRUE(t.SetOrder("NUM"));
    std::vector<double> values;
    for (std::int64_t r = 1; r <= t.RecCount(); ++r) {
        ASSERT_TRUE(t.GoTo(r));
        values.push_back(t.FieldGet("NUM").toNumber());
    }
    std::sort(values.begin(), values.end());
    // Existing values, values between them (the field has three decimals) and beyond both ends.
    std::vector<double> probes{values.front() - 1e6, values.back() + 1};
    for (size_t i : {size_t(0), size_t(37), size_t(150), values.size() - 1})
        probes.insert(probes.end(), {values[i], values[i] + 0.0001});
    for (const double probe : probes) {
        SCOPED_TRACE(probe);
        const auto next = std::lower_bound(values.begin(), values.end(), probe - 1e-9);
        const bool exists = next != values.end() && std::abs(*next - probe) < 1e-9;
        EXPECT_EQ(t.Seek(Value(probe), true), exists);
        if (next == values.end()) {
            EXPECT_TRUE(t.EoF());
            continue;
        }
        ASSERT_FALSE(t.EoF());
        EXPECT_NEAR(t.FieldGet("NUM").toNumber(), *next, 1e-9);
        // The first record of its value: the one before has a smaller one.
        ASSERT_TRUE(t.Skip(-1));
        if (!t.BoF()) {
            EXPECT_LT(t.FieldGet("NUM").toNumber(), *next - 1e-9);
        }
    }
    ASSERT_TRUE(t.SetOrder("DAT"));
    ASSERT_TRUE(t.GoTo(10));
    const QDate someDate = t.FieldGet("DAT").toDate().date;
    ASSERT_TRUE(someDate.isValid());
    for (const Value &key : {Value(Date{someDate}), Value(someDate.toString(QStringLiteral("yyyyMMdd")))}) {
        SCOPED_TRACE(key.debugString().toStdString());
        ASSERT_TRUE(t.Seek(key));
        EXPECT_EQ(t.FieldGet("DAT").toDate().date, someDate);
    }
    EXPECT_TRUE(t.Seek(Value(Date{})));
    EXPECT_FALSE(t.FieldGet("DAT").toDate().date.isValid());
    EXPECT_FALSE(t.Seek(Value(QStringLiteral("2024"))));  // no partial dates in binary keys
}

}  // namespace
