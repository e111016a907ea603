// Orders through the table: build, seek, skip and append with open orders,
// for 100,000 records with a C10 key.
#include "platform/xbase/dbffile.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "xbasecontext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace platform;
using namespace platform::xbase;

namespace {
constexpr int kRecords = 100000;

QString keyText(int i)
{
    return QStringLiteral("K%1").arg((i * 7919) % kRecords, 9, 10, QLatin1Char('0'));
}

// A table of kRecords records (KEY C10, NR N8, NAME C30), made once.
struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        setProgramDirectory(dir.path());
        for (const char *driver : {"DBFNTX", "DBFCDX"}) {
            const QString name = QStringLiteral("T_%1").arg(QLatin1String(driver));
            Table::Create(name, {{"KEY", 'C', 10, 0}, {"NR", 'N', 8, 0}, {"NAME", 'C', 30, 0}},
                          QLatin1String(driver));
            Table t;
            t.Open(name, false, false, QLatin1String(driver));
            for (int i = 0; i < kRecords; ++i) {
                t.Append();
                t.FieldPut(1, keyText(i));
                t.FieldPut(2, i);
            }
            t.Close();
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void openWithOrder(Table &t, bool cdx, bool shared)
{
    fixture();
    const QString driver = cdx ? QStringLiteral("DBFCDX") : QStringLiteral("DBFNTX");
    t.Open(QStringLiteral("T_") + driver, shared, false, driver);
    if (cdx) {
        OpenStructuralBag(t);
        if (t.orderPos(QStringLiteral("KEY")) == 0)
            CreateOrder(t, QStringLiteral("KEY"), {}, QStringLiteral("KEY"));
        t.SetOrder(QStringLiteral("KEY"));
    } else if (!SetIndex(t, QStringLiteral("T_KEY.NTX"))) {
        CreateIndex(t, QStringLiteral("T_KEY.NTX"), QStringLiteral("KEY"));
    }
}
}  // namespace

static void BM_BuildOrder(benchmark::State &state)
{
    const bool cdx = state.range(0) == 1;
    Table t;
    openWithOrder(t, cdx, false);
    for (auto _ : state) {
        if (cdx)
            CreateOrder(t, QStringLiteral("KEY"), {}, QStringLiteral("KEY"));
        else
            CreateIndex(t, QStringLiteral("T_KEY.NTX"), QStringLiteral("KEY"));
    }
    state.SetLabel(cdx ? "CDX tag" : "NTX file");
}
BENCHMARK(BM_BuildOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The keys of the random seeks, the same for every run.
static std::vector<QString> randomKeys()
{
    std::vector<QString> keys;
    std::mt19937 rng(7);
    for (int i = 0; i < kRecords; ++i)
        keys.push_back(keyText(int(rng() % kRecords)));
    return keys;
}

// The same keys as an order seeks them.
static std::vector<QByteArray> randomSeekKeys(const Order &o)
{
    std::vector<QByteArray> keys;
    for (const QString &k : randomKeys())
        keys.push_back(o.seekKey(Value(k)).value_or(QByteArray()));
    return keys;
}

static void BM_RandomSeeks(benchmark::State &state)
{
    const bool cdx = state.range(0) == 1;
    Table t;
    openWithOrder(t, cdx, state.range(1) == 1);
    const std::vector<QString> keys = randomKeys();
    for (auto _ : state)
        for (const QString &k : keys)
            benchmark::DoNotOptimize(t.Seek(Value(k)));
    state.SetLabel(std::string(cdx ? "CDX" : "NTX") + (state.range(1) ? " shared" : " exclusive") +
                   ", 100000 seeks");
}
BENCHMARK(BM_RandomSeeks)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The same seeks through the order alone, the record neither positioned nor
// read. withKey: each key made from the text value as BM_RandomSeeks makes it
// (seekKeyInto), else made before the timing.
static void seeksThroughOrder(benchmark::State &state, bool withKey)
{
    const bool cdx = state.range(0) == 1;
    Table t;
    openWithOrder(t, cdx, state.range(1) == 1);
    Order &o = *t.order(t.currentOrder());
    const std::vector<QString> texts = withKey ? randomKeys() : std::vector<QString>();
    const std::vector<QByteArray> keys = withKey ? std::vector<QByteArray>() : randomSeekKeys(o);
    QByteArray key, found;
    std::int64_t recNo = 0;
    for (auto _ : state) {
        for (const QString &k : texts)
            benchmark::DoNotOptimize(o.seekKeyInto(Value(k), key) && o.seekTo(key, false, found, recNo));
        for (const QByteArray &k : keys)
            benchmark::DoNotOptimize(o.seekTo(k, false, found, recNo));
    }
    state.SetLabel(std::string(cdx ? "CDX" : "NTX") + (state.range(1) ? " shared" : " exclusive") +
                   ", 100000 seeks");
}

// What BM_RandomSeeks reads against.
static void BM_RandomSeeksIndexOnly(benchmark::State &state)
{
    seeksThroughOrder(state, false);
}
BENCHMARK(BM_RandomSeeksIndexOnly)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// What a table seek costs at least, as it cannot leave out making the key.
static void BM_RandomSeeksIndexWithKey(benchmark::State &state)
{
    seeksThroughOrder(state, true);
}
BENCHMARK(BM_RandomSeeksIndexWithKey)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The same seeks through the order, each followed by a bare read of the
// record found through a handle of its own: what a shared seek at table level
// followed by a look at the record costs at least (the table reads the
// record at that first look).
static void BM_RandomSeeksIndexAndRead(benchmark::State &state)
{
    const bool cdx = state.range(0) == 1;
    Table t;
    openWithOrder(t, cdx, true);
    DbfFile file;
    QString error;
    if (file.open(t.FileSpec(), false, true, &error) != DbfFile::OpenResult::Ok) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    Order &o = *t.order(t.currentOrder());
    const std::vector<QByteArray> keys = randomSeekKeys(o);
    std::vector<char> record(size_t(file.recordLength()));
    QByteArray found;
    std::int64_t recNo = 0;
    for (auto _ : state)
        for (const QByteArray &k : keys) {
            if (o.seekTo(k, false, found, recNo))
                file.read(recNo, record.data(), &error);
            benchmark::DoNotOptimize(record.data());
        }
    state.SetLabel(std::string(cdx ? "CDX" : "NTX") + " shared, 100000 seeks");
}
BENCHMARK(BM_RandomSeeksIndexAndRead)->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

static void BM_SkipThroughOrder(benchmark::State &state)
{
    const bool cdx = state.range(0) == 1;
    Table t;
    openWithOrder(t, cdx, state.range(1) == 1);
    for (auto _ : state) {
        std::int64_t n = 0;
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::string(cdx ? "CDX" : "NTX") + (state.range(1) ? " shared" : " exclusive"));
}
BENCHMARK(BM_SkipThroughOrder)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

static void BM_AppendWithTwoCdxTags(benchmark::State &state)
{
    const QDir dir(fixture().dir.path());
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration starts from a new table: Create keeps an existing one.
        QFile::remove(dir.filePath(QStringLiteral("APPEND.DBF")));
        QFile::remove(dir.filePath(QStringLiteral("APPEND.CDX")));
        QString error;
        Table t;
        if (!Table::Create(QStringLiteral("APPEND"), {{"KEY", 'C', 10, 0}, {"NR", 'N', 8, 0}, {"NAME", 'C', 30, 0}},
                           QStringLiteral("DBFCDX"), &error) ||
            !t.Open(QStringLiteral("APPEND"), false, false, QStringLiteral("DBFCDX")) ||
            !CreateOrder(t, QStringLiteral("KEY"), {}, QStringLiteral("KEY"), &error) ||
            !CreateOrder(t, QStringLiteral("NR"), {}, QStringLiteral("STR(NR,8,0)"), &error)) {
            state.SkipWithError(("no new table: " + (error.isEmpty() ? t.lastError() : error)).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
        for (int i = 0; i < kRecords; ++i) {
            t.Append();
            t.FieldPut(1, keyText(i));
            t.FieldPut(2, i);
        }
        t.Close();
    }
    state.SetLabel("100000 records, exclusive");
}
BENCHMARK(BM_AppendWithTwoCdxTags)->Unit(benchmark::kMillisecond)->Iterations(3);
