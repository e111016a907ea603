// The hatch preview is drawn on the GUI thread when the user asks for it, so
// a dense pattern must render at once and one over the limits must be refused
// before any drawing.
#include "vandrel/representation/hatchpattern.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vandrel::hatch;

namespace {

// Four dashed families of about 1,250 lines each, 40 dashes to a line.
const char kDense[] = "*DENSE,four dashed families\n"
                      "0, 0,0, 0,0.008, 0.25,-0.25\n"
                      "90, 0,0, 0,0.016, 0.125,-0.125\n"
                      "45, 0,0, 0,0.017, 0.12,-0.12\n"
                      "135, 0,0, 0,0.017, 0.12,-0.12\n";
// 10,000 lines, each of thousands of dashes: over the dash limit.
const char kOver[] = "*OVER,too many dashes\n"
                     "0, 0,0, 0,0.0010001, 0.001,-0.001\n";

void run(benchmark::State &state, const char *file, const char *name, bool refused)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("BENCH.PAT"));
        f.open(QIODevice::WriteOnly);
        f.write(file);
    }
    const QStringList folders{dir.path() + "/"};
    const Found found = findPatternInFolders(folders, QString::fromLatin1(name));
    if (!found.pattern) {
        state.SkipWithError("pattern not found");
        return;
    }
    const Work work = countWork(*found.pattern, 1, 0);
    for (auto _ : state) {
        Preview p = createPreview(QString::fromLatin1(name) + QStringLiteral(",_N"), QString(), QString(), folders);
        if (p.error.isEmpty() == refused) {
            state.SkipWithError("unexpected outcome");
            return;
        }
        benchmark::DoNotOptimize(p);
    }
    state.counters["lines"] = work.lines;
    state.counters["dashes"] = work.dashes;
}

void BM_DenseDashedFamilies(benchmark::State &state) { run(state, kDense, "DENSE", false); }
void BM_OverTheLimitsRefused(benchmark::State &state) { run(state, kOver, "OVER", true); }

}  // namespace

BENCHMARK(BM_DenseDashedFamilies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverTheLimitsRefused)->Unit(benchmark::kMillisecond);
