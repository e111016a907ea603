// The spreadsheet export of a drawing's balances: 100,000 area rows written
// into the area sheet and the workbook saved as .xlsx, as the balance
// window's spreadsheet button does it.
#include "balancefixture.h"
#include "vandrel/balances/balanceoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vandrel;
using tolvadb::FLSERVER;

namespace {

void BM_ExportAreas100000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    bench::makeAreaTable(folder, 100000);
    FLSERVER table(folder + "FL_PLAN.DBF");
    for (auto _ : state) {
        platform::sheet::Application app;
        exportBalance(app, table, BalanceKind::Areas, folder + "FL_PLAN.DBF");
        QString error;
        const QString path = saveBalanceWorkbook(*app.ActiveWorkbook(), folder + "FL_PLAN.DBF", &error);
        if (path.isEmpty())
            state.SkipWithError("save failed");
        QDir(QFileInfo(path).path()).removeRecursively();
    }
}
BENCHMARK(BM_ExportAreas100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
