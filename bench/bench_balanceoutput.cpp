// The spreadsheet export of a drawing's balances: 100,000 area rows written
// into the area sheet and the workbook saved as .xlsx, as the balance
// window's spreadsheet button does it.
#include "platform/xbase/table.h"
#include "vandrel/balances/balanceoutput.h"
#include "vandrel/projects/balancetables.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vandrel;

namespace {

void BM_ExportAreas100000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    CREATEOBJEKTDB("PLAN", "2", "FL", folder);
    {
        platform::xbase::Table t;
        t.Open(folder + "FL_PLAN", false, false, "DBFCDX");
        for (int i = 0; i < 100000; ++i) {
            t.Append();
            t.FieldPut(QStringLiteral("CODE_NR"), QStringLiteral("%1").arg(1000 + (i * 7919) % 9000));
            t.FieldPut(QStringLiteral("BEZEICHN"), QStringLiteral("Allgemeines Wohngebiet"));
            t.FieldPut(QStringLiteral("OBJ_ID"), QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')));
            t.FieldPut(QStringLiteral("FLAECHE"), double(i) * 1.25);
        }
        t.Close();
    }
    FLSERVER table(folder + "FL_PLAN");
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
