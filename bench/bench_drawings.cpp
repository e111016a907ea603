// The drawings page over a folder of 10,000 drawings: their first
// registration (target: under 5 s), a rescan with nothing new (under 1 s),
// and the preview of a 20 MB drawing (under 50 ms).
#include "outside/vexaserv/servers.h"
#include "platform/gui/application.h"
#include "tests/vandrel/support/dwgfixture.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/projects/drawingregister.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/projects/tab_zeichn.h"
#include "vexaclas/mydatawindow.h"
#include "vexaclas/mylistview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kDrawings = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString home, drawings, bigDrawing;
    std::shared_ptr<outside::vexaserv::MyServer> projects;
    vexaclas::MyDataWindow *project = nullptr;

    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::gui::ensureApplication();
        home = dir.path() + QLatin1String("/ZOD/");
        QDir().mkpath(home);
        vandrel::setProgramDirectory(home);
        vandrel::RESTOREWORKPATH();
        vandrel::CHKPROJEKTDB();
        drawings = dir.path() + QLatin1String("/p/CAD/");
        QDir().mkpath(drawings);
        QDir().mkpath(dir.path() + QLatin1String("/p/SACHDATEN/"));
        outside::vexaserv::MyServer s;
        s.Init(QStringLiteral("PROJEKTE"));
        s.Append();
        s.FieldPut(platform::Symbol("NAME"), QStringLiteral("Messung"));
        s.FieldPut(platform::Symbol("P_NR"), 1001);
        s.FieldPut(platform::Symbol("Z_PFAD"), drawings);
        s.FieldPut(platform::Symbol("S_PFAD"), dir.path() + QLatin1String("/p/SACHDATEN/"));
        s.Commit();
        s.Close();
        for (int i = 0; i < kDrawings; ++i) {
            QFile f(drawings + QStringLiteral("Plan %1.dwg").arg(i, 5, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            f.write("AC1015");
        }
        // 20 MB of drawing data before a preview picture of the usual size.
        QImage picture(180, 120, QImage::Format_RGB32);
        picture.fill(Qt::white);
        bigDrawing = dir.path() + QLatin1String("/gross.dwg");
        QFile big(bigDrawing);
        big.open(QIODevice::WriteOnly);
        big.write(dwgfixture::makeDwg({{1, QByteArray(20 * 1024 * 1024, 'x')}, {2, dwgfixture::dibOf(picture)}}));

        projects = std::make_shared<outside::vexaserv::MyServer>();
        projects->Init(QStringLiteral("PROJEKTE"));
        projects->GoTop();
        project = new vexaclas::MyDataWindow(nullptr);
        project->Use(projects.get());
    }

    // A page of the project as the project window sets it up.
    std::unique_ptr<vandrel::TAB_ZEICHN> page()
    {
        auto p = std::make_unique<vandrel::TAB_ZEICHN>(project);
        p->setPFAD(drawings);
        p->setTYP(QStringLiteral("*.DWG"));
        p->setICONINDEX(1);
        p->CREATELISTVIEWCOLUMNS();
        return p;
    }

    // An empty drawing register.
    void emptyRegister()
    {
        for (const char *file : {"ZEICHN.DBF", "ZEICHN.NTX"})
            QFile::remove(home + QString::fromLatin1(file));
        vandrel::CHKZEICHNUNGSDB();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FirstRegistration(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyRegister();
        auto page = f.page();
        state.ResumeTiming();
        page->rescan();
        state.PauseTiming();
        if (page->LV_DATEIEN->ItemCount() != kDrawings)
            state.SkipWithError("not every drawing listed");
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRegistration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RescanNothingNew(benchmark::State &state)
{
    Fixture &f = fixture();
    f.emptyRegister();
    auto page = f.page();
    page->rescan();
    for (auto _ : state)
        page->rescan();
    if (page->LV_DATEIEN->ItemCount() != kDrawings)
        state.SkipWithError("not every drawing listed");
}
BENCHMARK(BM_RescanNothingNew)->Unit(benchmark::kMillisecond);

void BM_Preview20MB(benchmark::State &state)
{
    Fixture &f = fixture();
    vandrel::DWGCTRL preview;
    preview.resize(300, 200);
    preview.SetAllowScale(true);
    for (auto _ : state) {
        preview.SetDwgName(f.bigDrawing);
        benchmark::DoNotOptimize(preview.grab());
        preview.SetDwgName(QString());
    }
}
BENCHMARK(BM_Preview20MB)->Unit(benchmark::kMillisecond);

}  // namespace
