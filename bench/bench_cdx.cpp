// Compound index bags with 100,000 entries of 10-byte keys: bulk build,
// random seeks, a walk in order and inserts into two tags. mode 0: exclusive
// handle; 1: shared handle, every call checks the change counter (and locks
// when it must read); 2: shared handle under one lock for the whole loop.
#include "platform/xbase/cdx.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace platform::xbase;

namespace {

constexpr std::uint32_t kEntries = 100000;
constexpr int kWidth = 10;

// Keys of records in record order, as a table's rows give them: random and
// with duplicates.
const std::vector<std::string> &keys()
{
    static const std::vector<std::string> k = [] {
        std::mt19937 rng(42);
        std::vector<std::string> out;
        out.reserve(kEntries);
        for (std::uint32_t i = 0; i < kEntries; ++i) {
            std::string s = std::to_string(rng() % 60000);
            s.resize(kWidth, ' ');
            out.push_back(s);
        }
        return out;
    }();
    return k;
}

CdxKeyList keyList()
{
    CdxKeyList list(kWidth);
    list.reserve(kEntries);
    for (std::uint32_t i = 0; i < kEntries; ++i)
        list.append(QByteArrayView(keys()[i].data(), kWidth), i + 1);
    return list;
}

QByteArrayView view(const std::string &s)
{
    return QByteArrayView(s.data(), qsizetype(s.size()));
}

// A bag with the tag K over all keys, reopened with the given sharing.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<CdxBag> bag;
    CdxTag *tag = nullptr;

    explicit Fixture(std::int64_t mode)
    {
        const CdxShare share = mode ? CdxShare::Shared : CdxShare::Exclusive;
        const QString path = dir.filePath("bench.cdx");
        {
            auto created = CdxBag::create(path);
            created->addTag("K", "K", keyList());
        }
        bag = CdxBag::open(path, share);
        tag = bag->tag("K");
        if (mode == 2)
            bag->lock(false);
    }
    ~Fixture()
    {
        if (bag)
            bag->unlock();
    }
};

void BM_BuildTag(benchmark::State &state)
{
    const CdxKeyList list = keyList();
    QTemporaryDir dir;
    for (auto _ : state) {
        auto bag = CdxBag::create(dir.filePath("build.cdx"));
        if (bag->addTag("K", "K", list) != CdxStatus::Ok || bag->flush() != CdxStatus::Ok)
            state.SkipWithError("build failed");
    }
}
BENCHMARK(BM_BuildTag)->Unit(benchmark::kMillisecond);

void BM_Seek100k(benchmark::State &state)
{
    Fixture f(state.range(0));
    std::mt19937 rng(1);
    std::vector<std::uint32_t> order(kEntries);
    for (auto &o : order)
        o = rng() % kEntries;
    std::size_t found = 0;
    for (auto _ : state) {
        CdxCursor c(f.tag);
        for (const std::uint32_t i : order)
            found += c.seek(view(keys()[i])) == CdxStatus::Ok;
    }
    if (found != order.size() * std::size_t(state.iterations()))
        state.SkipWithError("seek missed");
}
BENCHMARK(BM_Seek100k)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond);

void BM_Walk100k(benchmark::State &state)
{
    Fixture f(state.range(0));
    std::size_t seen = 0;
    for (auto _ : state) {
        CdxCursor c(f.tag);
        for (auto st = c.first(); st == CdxStatus::Ok; st = c.next())
            ++seen;
    }
    if (seen != kEntries * std::size_t(state.iterations()))
        state.SkipWithError("walk incomplete");
}
BENCHMARK(BM_Walk100k)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond);

// 100,000 records appended, each with its key in two tags: mode 1 locks once
// per record (as a table appending records one by one), mode 2 once for all.
void BM_Insert100kIntoTwoTags(benchmark::State &state)
{
    const bool shared = state.range(0) != 0;
    const bool perRecord = state.range(0) == 1;
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath("insert.cdx");
        {
            auto created = CdxBag::create(path);
            created->addTag("A", "A", CdxKeyList(kWidth));
            created->addTag("B", "B", CdxKeyList(kWidth));
        }
        auto bag = CdxBag::open(path, shared ? CdxShare::Shared : CdxShare::Exclusive);
        CdxTag *a = bag->tag("A");
        CdxTag *b = bag->tag("B");
        state.ResumeTiming();
        bool ok = true;
        if (shared && !perRecord)
            bag->lock(true);
        for (std::uint32_t i = 0; i < kEntries; ++i) {
            if (perRecord)
                bag->lock(true);
            ok = a->insert(view(keys()[i]), i + 1) == CdxStatus::Ok && ok;
            ok = b->insert(view(keys()[kEntries - 1 - i]), i + 1) == CdxStatus::Ok && ok;
            if (perRecord)
                bag->unlock();
        }
        if (shared && !perRecord)
            bag->unlock();
        ok = bag->flush() == CdxStatus::Ok && ok;
        if (!ok)
            state.SkipWithError("insert failed");
    }
}
BENCHMARK(BM_Insert100kIntoTwoTags)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond);

}  // namespace
