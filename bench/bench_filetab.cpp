// A file page of the project window listing 10,000 files of one folder into
// its sorted list (target: under 0.5 s).
#include "platform/gui/application.h"
#include "vandrel/projects/pm_tab.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 10000;

struct Fixture {
    QTemporaryDir dir;
    vandrel::PM_TAB *page = nullptr;
    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::gui::ensureApplication();
        // Names in no order, as a folder gives them.
        for (int i = 0; i < kFiles; ++i) {
            QFile f(dir.path() + QStringLiteral("/Text %1.txt").arg((i * 7919) % kFiles, 5, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
        }
        page = new vandrel::PM_TAB(nullptr);
        page->setPFAD(dir.path() + u'/');
        page->setTYP(QStringLiteral("*.TXT"));
        page->CREATELISTVIEWCOLUMNS();
    }
};

void BM_FilePageListing(benchmark::State &state)
{
    static Fixture f;
    for (auto _ : state)
        f.page->CREATELISTVIEWITEMS();
}
BENCHMARK(BM_FilePageListing)->Unit(benchmark::kMillisecond);

}  // namespace
