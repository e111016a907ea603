// The project explorer over a register of 1,000 projects: building the tree
// and the list of all projects (target: under 0.5 s each).
#include "outside/vexaserv/servers.h"
#include "platform/gui/application.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/projects/projektexplorer.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kProjects = 1000;

struct Fixture {
    QTemporaryDir dir;
    vandrel::PROJEKTEXPLORER *explorer = nullptr;
    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::gui::ensureApplication();
        const QString home = dir.path() + QLatin1String("/ZOD/");
        QDir().mkpath(home);
        vandrel::setProgramDirectory(home);
        vandrel::RESTOREWORKPATH();
        vandrel::CHKPROJEKTDB();
        outside::vexaserv::MyServer s;
        s.Init(QStringLiteral("PROJEKTE"));
        s.SetIndex(QStringLiteral("PROJEKTE"));
        s.SetIndex(QStringLiteral("PROJ_NR"));
        for (int i = 0; i < kProjects; ++i) {
            const QString folder = dir.path() + QStringLiteral("/p%1/CAD/").arg(i);
            QDir().mkpath(folder);
            s.Append();
            s.FieldPut(platform::Symbol("NAME"), QStringLiteral("Projekt %1").arg((i * 7919) % kProjects, 4, 10,
                                                                                  QLatin1Char('0')));
            s.FieldPut(platform::Symbol("P_NR"), 1000 + i);
            s.FieldPut(platform::Symbol("Z_PFAD"), folder);
            s.FieldPut(platform::Symbol("LASTWRITE"), QDate(2026, 12, 1));
            s.FieldPut(platform::Symbol("LASTTIME"), QStringLiteral("12:00:00"));
        }
        s.Commit();
        s.Close();
        explorer = new vandrel::PROJEKTEXPLORER(nullptr);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Tree(benchmark::State &state)
{
    auto *explorer = fixture().explorer;
    for (auto _ : state)
        explorer->BUILDTREEVIEWITEMS();
}
BENCHMARK(BM_Tree)->Unit(benchmark::kMillisecond);

void BM_AllProjectsList(benchmark::State &state)
{
    auto *explorer = fixture().explorer;
    for (auto _ : state) {
        explorer->BUILDLISTVIEWITEMS(platform::Symbol("ROOT"));
        explorer->AUTOSIZE();
    }
}
BENCHMARK(BM_AllProjectsList)->Unit(benchmark::kMillisecond);

}  // namespace
