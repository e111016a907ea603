// The schema page on a drawing with 100,000 area rows of 30 codes (23 of them
// in the default schema): the page opened (schema tables, sums, tree), the
// tree rebuilt, and the print list. The program home is the default
// installation; the first page opened in the process is reported apart.
#include "platform/core/symbol.h"
#include "platform/gui/application.h"
#include "balancefixture.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbilschema.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/install/defaulthome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vandrel;

namespace {

constexpr int kRows = 100000;
constexpr int kCodes = 30;

// The home with the default schema and the area table, made once per run.
const QString &areaTable()
{
    static QTemporaryDir home;
    static const QString path = [] {
        const QString dir = home.path() + "/";
        createDefaultHome(dir);
        setProgramDirectory(dir);
        QStringList codes;
        for (const QStringList &row : readShippedCsv(QStringLiteral("balance-schema.csv")))
            if (row.size() >= 5 && row[1] == QLatin1String("1"))
                codes << row[3];
        for (int i = 0; codes.size() < kCodes; ++i)
            codes << QStringLiteral("99%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString folder = dir + "SACHDATEN/";
        QDir().mkpath(folder);
        return bench::makeAreaTable(folder, kRows, codes);
    }();
    return path;
}

// The balance window with its area table page only; the pages measured are
// made on it.
WDTAFLBIL &window()
{
    static WDTAFLBIL *w = [] {
        platform::gui::ensureApplication();
        const QString path = areaTable();
        return openBalanceWindow(nullptr, path);
    }();
    return *w;
}

void checkPage(benchmark::State &state, const WDTAFLBILSCHEMA &page, qsizetype lines)
{
    // Every row of a schema code is an item; the rest are the schema's groups.
    if (page.aItems().size() < kRows * 23 / kCodes || lines != page.aItems().size())
        state.SkipWithError("tree or print list incomplete");
}

void BM_SchemaPageOpenAndPrintList100000(benchmark::State &state)
{
    WDTAFLBIL &w = window();
    bool first = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto *page = new WDTAFLBILSCHEMA(&w, 0);
        const qsizetype lines = page->GETPRINTARRAY().size();
        if (first)
            state.counters["first_open_ms"] = double(clock.elapsed());
        first = false;
        state.PauseTiming();
        checkPage(state, *page, lines);
        page->Destroy();
        delete page->widget();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SchemaPageOpenAndPrintList100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SchemaRebuildAndPrintList100000(benchmark::State &state)
{
    WDTAFLBIL &w = window();
    auto *page = new WDTAFLBILSCHEMA(&w, 0);
    qsizetype lines = 0;
    // Rebuilding must not leave names behind in the program's symbol table.
    const qsizetype symbols = platform::Symbol::internedCount();
    for (auto _ : state) {
        page->BUILDTREEVIEWITEMS();
        lines = page->GETPRINTARRAY().size();
    }
    state.counters["symbols_added"] = double(platform::Symbol::internedCount() - symbols);
    checkPage(state, *page, lines);
    page->Destroy();
    delete page->widget();
}
BENCHMARK(BM_SchemaRebuildAndPrintList100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
