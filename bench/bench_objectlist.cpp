// The object list window of a drawing whose balance tables hold 10,000
// objects in all (target: the window and its tree built in under 100 ms).
#include "platform/gui/application.h"
#include "platform/gui/treeview.h"
#include "vandrel/catalogue/wexplobjtop.h"
#include "tolvadb/balancetables.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString folder;
    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::gui::ensureApplication();
        folder = dir.path() + QStringLiteral("/SACHDATEN/");
        QDir().mkpath(folder);
        // Areas, lines and points in the shares of a typical plan.
        const struct {
            const char *kind;
            int rows;
        } kinds[] = {{"FL", kObjects * 6 / 10}, {"LI", kObjects * 3 / 10}, {"ME", kObjects / 10}};
        int id = 0;
        for (const auto &k : kinds) {
            tolvadb::CREATEOBJEKTDB(QStringLiteral("PLAN"), QStringLiteral("2"), QString::fromLatin1(k.kind), folder);
            tolvadb::FLSERVER t(tolvadb::balanceCreatedTablePath(QStringLiteral("PLAN"), QString::fromLatin1(k.kind), folder));
            for (int i = 0; i < k.rows; ++i, ++id) {
                t.Append();
                t.FieldPut(platform::Symbol("CODE_NR"), QStringLiteral("%1").arg(1000 + (id * 37) % 9000, 5, 10, QLatin1Char('0')));
                t.FieldPut(platform::Symbol("BEZEICHN"), QStringLiteral("Festsetzung Nummer %1").arg(id));
                t.FieldPut(platform::Symbol("FLAECHE"), platform::Value(12.5 + id));
                t.FieldPut(platform::Symbol("OBJ_ID"), QString::number(0x1A000 + id, 16).toUpper());
            }
            t.Commit();
            t.Close();
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ObjectList(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto *w = new vandrel::WEXPLOBJTOP(nullptr, f.folder, QStringLiteral("PLAN"));
        benchmark::DoNotOptimize(w->TreeView()->topLevelItemCount());
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectList)->Unit(benchmark::kMillisecond);

}  // namespace
