// The drawing search dialog over a support folder of 2,000 drawings, each
// with a preview picture: from opening the dialog to its first preview shown
// (target: under 0.3 s).
#include "platform/gui/application.h"
#include "tests/vandrel/support/dwgfixture.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/projects/wdlgdwgsearch.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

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
        QDir().mkpath(folder);
        // A preview of the usual size behind some drawing data; names in no
        // order, as a folder gives them.
        QImage picture(180, 120, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const QByteArray drawing =
            dwgfixture::makeDwg({{1, QByteArray(64 * 1024, 'x')}, {2, dwgfixture::dibOf(picture)}});
        for (int i = 0; i < kDrawings; ++i) {
            QFile f(folder + QStringLiteral("/Plan %1.dwg").arg((i * 1543) % kDrawings, 4, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            f.write(drawing);
        }
    }
};

void BM_SearchDialogFirstPreview(benchmark::State &state)
{
    static Fixture f;
    for (auto _ : state) {
        auto d = std::make_unique<vandrel::WDLGDWGSEARCH>(nullptr, QStringLiteral("Zeichnungen"), f.folder);
        // Modal: once it runs, its first preview is painted and it ends.
        bool shown = false;
        QTimer::singleShot(0, d.get(), [&] {
            benchmark::DoNotOptimize(d->preview()->grab());
            shown = d->isVisible() && !d->preview()->Preview().isNull();
            d->EndDialog(1);
        });
        d->Show();
        if (!shown || d->drawings().size() != kDrawings)
            state.SkipWithError("dialog, drawings or preview missing");
        state.PauseTiming();
        d.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchDialogFirstPreview)->Unit(benchmark::kMillisecond);

}  // namespace
