// The balance window on a drawing with 100,000 area rows: the window built
// with its area table page and the list filled, and the page's clipboard
// text. Peak RSS is reported as a counter (MB, of the whole process, the
// table's making included).
#include "platform/gui/application.h"
#include "balancefixture.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbiltable.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace vandrel;

namespace {

constexpr int kRows = 100000;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The area table, made once per run.
const QString &areaTable()
{
    static QTemporaryDir dir;
    static const QString path = bench::makeAreaTable(dir.path() + "/", kRows);
    return path;
}

void BM_WindowWithList100000(benchmark::State &state)
{
    platform::gui::ensureApplication();
    const QString path = areaTable();
    const double before = peakRssMb();
    for (auto _ : state) {
        auto *w = new WDTAFLBIL(nullptr, path, true);
        w->Show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        auto *page = dynamic_cast<WDTAFLBILTABLE *>(w->pages().value(0));
        if (!page || page->list()->ItemCount() != kRows)
            state.SkipWithError("list not filled");
        state.counters["peak_rss_MB"] = peakRssMb();
        w->EndWindow();
        delete w->widget();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_before_MB"] = before;
}
BENCHMARK(BM_WindowWithList100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Clipboard100000(benchmark::State &state)
{
    platform::gui::ensureApplication();
    FLSERVER table(areaTable().chopped(4));
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = WDTAFLBILTABLE::clipboardText(table, BalanceKind::Areas);
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(text);
        size = text.size();
    }
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_Clipboard100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
