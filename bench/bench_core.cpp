// Text conversions on the hot path of every table read and key build.
#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"

#include <benchmark/benchmark.h>

static void BM_FromCp1252(benchmark::State &state)
{
    const QByteArray bytes(256, '\xe4');
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::fromCp1252(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_FromCp1252);

static void BM_UpperCp1252(benchmark::State &state)
{
    const QString text = QStringLiteral("Straßenverkehrsfläche öffentlich ").repeated(4);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::upperCp1252(text));
}
BENCHMARK(BM_UpperCp1252);

static void BM_Str(benchmark::State &state)
{
    double n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Str(n += 1.25, 12, 2));
}
BENCHMARK(BM_Str);
