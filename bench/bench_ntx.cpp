// NTX index figures for 100,000 entries with a 10-byte key: bulk build,
// random seeks, a full walk in order, and single inserts; exclusive and
// shared handles.

#include "platform/xbase/ntx.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace platform::xbase;

namespace {

constexpr int kEntries = 100000;
constexpr int kWidth = 10;

struct Data {
    QTemporaryDir dir;
    NtxKeys keys{kWidth};
    std::vector<QByteArray> probes;  // existing keys in random order

    Data()
    {
        std::mt19937 rng(42);
        keys.reserve(kEntries);
        for (int r = 1; r <= kEntries; ++r) {
            const QByteArray key = QByteArray::number(quint64(rng()) % 10000000000ULL).rightJustified(kWidth, '0');
            keys.append(key, quint32(r));
            probes.push_back(key);
        }
        std::shuffle(probes.begin(), probes.end(), rng);
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

Data &data()
{
    static Data d;
    return d;
}

std::unique_ptr<NtxIndex> built(const char *name, bool exclusive)
{
    NtxCreateOptions options;
    options.exclusive = exclusive;
    return NtxIndex::create(data().path(name), QStringLiteral("STR(NR,10)"), data().keys, options);
}

void BM_NtxBuild(benchmark::State &state)
{
    for (auto _ : state) {
        auto index = built("BUILD.NTX", true);
        benchmark::DoNotOptimize(index.get());
        if (!index)
            state.SkipWithError("create failed");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_NtxBuild)->Unit(benchmark::kMillisecond);

void seeks(benchmark::State &state, bool exclusive)
{
    auto index = built(exclusive ? "SEEKX.NTX" : "SEEKS.NTX", exclusive);
    const auto &probes = data().probes;
    for (auto _ : state) {
        int found = 0;
        for (const QByteArray &key : probes)
            found += index->seek(key) == NtxIndex::Seek::Found;
        if (found != kEntries)
            state.SkipWithError("seek missed");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK_CAPTURE(seeks, Exclusive, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seeks, Shared, false)->Unit(benchmark::kMillisecond);

// mode 0: exclusive handle, 1: shared handle inside a read section,
// 2: shared handle, every step on its own
void walk(benchmark::State &state, int mode)
{
    auto index = built(mode == 0 ? "WALKX.NTX" : "WALKS.NTX", mode == 0);
    for (auto _ : state) {
        std::unique_ptr<NtxIndex::Section> section;
        if (mode == 1)
            section = std::make_unique<NtxIndex::Section>(*index, false);
        int steps = 0;
        for (bool on = index->first(); on; on = index->next())
            ++steps;
        if (steps != kEntries)
            state.SkipWithError("walk incomplete");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK_CAPTURE(walk, Exclusive, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk, SharedSection, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk, Shared, 2)->Unit(benchmark::kMillisecond);

// 100,000 inserts one by one into an empty index; each reaches the file,
// unless all run in one write section (mode 2, shared handle).
void inserts(benchmark::State &state, int mode)
{
    const bool exclusive = mode == 0;
    const NtxKeys &keys = data().keys;
    for (auto _ : state) {
        state.PauseTiming();
        NtxCreateOptions options;
        options.exclusive = exclusive;
        auto index = NtxIndex::create(data().path("INSERT.NTX"), QStringLiteral("STR(NR,10)"), NtxKeys(kWidth),
                                      options);
        state.ResumeTiming();
        std::unique_ptr<NtxIndex::Section> section;
        if (mode == 2)
            section = std::make_unique<NtxIndex::Section>(*index, true);
        for (qsizetype i = 0; i < keys.size(); ++i)
            index->insert(keys.key(i), keys.recNo(i));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK_CAPTURE(inserts, Exclusive, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(inserts, Shared, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(inserts, SharedSection, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
