// The catalogue window: the key tree of 5,000 designations, one recheck of
// its eleven pages (the once-a-second tick), one record change (the move,
// the window's state and the linked page's fill) and Apply of a new entry in
// a catalogue of 5,000 designations (write, tree rebuild, reselection).
#include "outside/vexastd/inifilespec.h"
#include "outside/vexaserv/servers.h"
#include "platform/gui/application.h"
#include "platform/gui/treeview.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbobjverw.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/catalogue/keytree.h"
#include "vandrel/catalogue/wdtaobjverw.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/core/globals.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using platform::Symbol;
using platform::Value;

namespace {

void gui()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::gui::ensureApplication();
}

// 5,000 designations in key order: 50 groups of 10 sub-groups of 9 leaves.
void BM_KeyTree5000(benchmark::State &state)
{
    gui();
    QTemporaryDir dir;
    const QString file = dir.path() + "/KEYS.DBF";
    if (!platform::xbase::Table::Create(file, {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 100, 0}}, "DBFCDX")) {
        state.SkipWithError("table not created");
        return;
    }
    {
        outside::vexaserv::MyServer s;
        s.Init(file, false, false, "DBFCDX");
        int n = 0;
        for (int group = 1; group <= 50 && n < 5000; ++group)
            for (int sub = 0; sub <= 9 && n < 5000; ++sub)
                for (int leaf = 0; leaf <= 9 && n < 5000; ++leaf, ++n) {
                    s.Append();
                    s.FieldPut(Symbol("CODE_NR"), QStringLiteral("%1%2%3").arg(group, 3, 10, QChar('0')).arg(sub).arg(leaf));
                    s.FieldPut(Symbol("TYPUS"), QStringLiteral("Festsetzung %1").arg(n));
                }
        s.Close();
    }
    outside::vexaserv::MyServer server;
    server.Init(file, true, false, "DBFCDX");
    platform::gui::TreeView tree;
    for (auto _ : state)
        vandrel::buildKeyTree(tree, server);
    state.counters["records"] = double(server.RecCount());
}
BENCHMARK(BM_KeyTree5000)->Unit(benchmark::kMillisecond);

// A page with controls that follow the state, as the real pages will.
class Page : public vandrel::ObjVerwPage {
public:
    explicit Page(platform::gui::Window *owner) : ObjVerwPage(owner, 0)
    {
        for (int i = 0; i < 8; ++i)
            new QCheckBox(QStringLiteral("Feld %1").arg(i), Surface());
        ControlsCreated();
    }

protected:
    void FILLCONTROLS() override
    {
        for (QWidget *c : Controls())
            static_cast<QCheckBox *>(c)->setChecked(STATE().LSWRS);
    }
    void CHKCONTROLS() override
    {
        for (QWidget *c : Controls())
            vandrel::switchEnabled(c, STATE().NTOPO == 1);
    }
};

// The default installation's home with the standard catalogue, and the
// window over it with all eleven pages of the class above.
struct Window {
    QTemporaryDir dir;
    vandrel::WDTAOBJVERW *window = nullptr;
    // designations: the catalogue is filled up to this many entries first.
    explicit Window(int designations = 0)
    {
        gui();
        const QString home = dir.path() + "/ZOD/";
        vandrel::createDefaultHome(home);
        vandrel::setProgramDirectory(home);
        vexaclas::SetGlobal(Symbol("OINI"), Value(std::static_pointer_cast<platform::Object>(
                                                  std::make_shared<outside::vexastd::IniFileSpec>(home + "Plandora.INI"))));
        vexaclas::SetGlobal(Symbol("CDBKPATH"), Value(home));
        qputenv("VANDREL_REGISTRY", (dir.path() + "/registry").toUtf8());
        tolvadb::dbFestsetz().ChkStdDBF();
        if (designations > 0) {
            // Groups 16 to 20 after the standard sections, 1,000 keys each.
            outside::vexaserv::MyServer s;
            s.Init(home + "ZEMTSTD", false, false, "DBFCDX");
            for (int n = 0; s.RecCount() < designations; ++n) {
                s.Append();
                s.FieldPut(Symbol("CODE_NR"), QStringLiteral("%1%2").arg(16 + n / 1000).arg(n % 1000, 3, 10, QChar('0')));
                s.FieldPut(Symbol("TYPUS"), QStringLiteral("Festsetzung %1").arg(n));
                s.FieldPut(Symbol("FLAECHE"), 1 + n % 3);
            }
            s.Close();
        }
        for (const auto &tab : vandrel::kObjVerwTabs)
            platform::gui::WindowClasses::Register(Symbol(tab.pageClass),
                                                   [](platform::gui::Window *owner) { return new Page(owner); });
        window = new vandrel::WDTAOBJVERW(nullptr);
    }
};

void BM_RecheckElevenPages(benchmark::State &state)
{
    Window w;
    for (auto _ : state)
        w.window->CHKPBSAVE();
}
BENCHMARK(BM_RecheckElevenPages)->Unit(benchmark::kMicrosecond);

void BM_RecordChange(benchmark::State &state)
{
    Window w;
    tolvadb::dbObjVerw *server = w.window->catalogue();
    const long count = server->RecCount();
    long record = 1;
    for (auto _ : state) {
        record = record % count + 1;
        server->GoTo(record);
    }
}
BENCHMARK(BM_RecordChange)->Unit(benchmark::kMicrosecond);

// "Neu..." outside the timing, then Apply: the record written, the tree of
// 5,000 and more designations rebuilt, the new entry selected again.
void BM_ApplyNewEntry5000(benchmark::State &state)
{
    Window w(5000);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.window->NEWENTRY(QStringLiteral("9%1").arg(n++, 4, 10, QChar('0')));
        w.window->catalogue()->FieldPut(Symbol("TYPUS"), QStringLiteral("Neue Festsetzung"));
        state.ResumeTiming();
        w.window->PBSAVE();
    }
    state.counters["records"] = double(w.window->catalogue()->RecCount());
}
BENCHMARK(BM_ApplyNewEntry5000)->Unit(benchmark::kMillisecond);

}  // namespace
