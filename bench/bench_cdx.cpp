// Compound index bags with 100,000 entries of 10-byte keys: bulk build,
// random seeks, a walk in order and inserts into two tags, for exclusive
// handles and for shared ones (which lock and check the change counter).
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
        list.add(QByteArrayView(keys()[i].data(), kWidth), i + 1);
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

    explicit Fixture(CdxShare share)
    {
        const QString path = dir.filePath("bench.cdx");
        {
            auto created = CdxBag::create(path);
            created->addTag("K", "K", keyList());
        }
        bag = CdxBag::open(path, share);
        tag = bag->tag("K");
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
    Fixture f(state.range(0) ? CdxShare::Shared : CdxShare::Exclusive);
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
BENCHMARK(BM_Seek100k)->Arg(0)->Arg(1)->ArgName("shared")->Unit(benchmark::kMillisecond);

void BM_Walk100k(benchmark::State &state)
{
    Fixture f(state.range(0) ? CdxShare::Shared : CdxShare::Exclusive);
    std::size_t seen = 0;
    for (auto _ : state) {
        CdxCursor c(f.tag);
        for (auto st = c.first(); st == CdxStatus::Ok; st = c.next())
            ++seen;
    }
    if (seen != kEntries * std::size_t(state.iterations()))
        state.SkipWithError("walk incomplete");
}
BENCHMARK(BM_Walk100k)->Arg(0)->Arg(1)->ArgName("shared")->Unit(benchmark::kMillisecond);

// 100,000 records appended, each with its key in two tags (one lock per record when shared).
void BM_Insert100kIntoTwoTags(benchmark::State &state)
{
    const bool shared = state.range(0) != 0;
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
        for (std::uint32_t i = 0; i < kEntries; ++i) {
            const std::string &k = keys()[i];
            if (shared)
                bag->lock(true);
            ok = a->insert(view(k), i + 1) == CdxStatus::Ok && ok;
            ok = b->insert(view(keys()[kEntries - 1 - i]), i + 1) == CdxStatus::Ok && ok;
            if (shared)
                bag->unlock();
        }
        ok = bag->flush() == CdxStatus::Ok && ok;
        if (!ok)
            state.SkipWithError("insert failed");
    }
}
BENCHMARK(BM_Insert100kIntoTwoTags)->Arg(0)->Arg(1)->ArgName("shared")->Unit(benchmark::kMillisecond);

}  // namespace
