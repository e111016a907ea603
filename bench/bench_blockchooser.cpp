// The block chooser over a folder of 2,000 drawings with previews: the dialog
// built with its first nine previews (target: under 0.5 s) and one step of
// the scroll bar, which loads the nine previews anew (under 50 ms).
#include "platform/gui/application.h"
#include "tests/vandrel/support/dwgfixture.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/representation/wdlgdwgchoice.h"

#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDrawings = 2000;

struct Fixture {
    QTemporaryDir dir;
    QString folder;

    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::gui::ensureApplication();
        folder = dir.path() + QLatin1String("/Support");
        // Previews of the size drawings usually carry, each a little different.
        QImage picture(180, 120, QImage::Format_RGB32);
        for (int i = 0; i < kDrawings; ++i) {
            picture.fill(Qt::white);
            QPainter(&picture).drawLine(0, i % 120, 179, 119 - i % 120);
            dwgfixture::writeFile(folder + QStringLiteral("/Block %1.dwg").arg(i, 4, 10, QLatin1Char('0')),
                                  dwgfixture::makeDwg({{1, QByteArray(20 * 1024, 'x')}, {2, dwgfixture::dibOf(picture)}}));
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The dialog shown as the user sees it: every cell painted.
void paintCells(vandrel::WDLGDWGCHOICE &d)
{
    for (int k = 1; k <= 9; ++k)
        benchmark::DoNotOptimize(d.cell(k)->grab());
}

void BM_OpenWithFirstNinePreviews(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        vandrel::WDLGDWGCHOICE d(nullptr, {f.folder});
        paintCells(d);
        state.PauseTiming();
        if (d.ui.LVDWG->ItemCount() != kDrawings || d.cell(9)->Preview().isNull())
            state.SkipWithError("not every drawing listed and previewed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWithFirstNinePreviews)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State &state)
{
    Fixture &f = fixture();
    vandrel::WDLGDWGCHOICE d(nullptr, {f.folder});
    QScrollBar *bar = d.ui.VSCDWG;
    for (auto _ : state) {
        if (bar->value() == bar->maximum())
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        paintCells(d);
    }
    if (d.cell(1)->Preview().isNull())
        state.SkipWithError("no preview after scrolling");
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace
