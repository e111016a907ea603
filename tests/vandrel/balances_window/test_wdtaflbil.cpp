// The balance window on the balance tables of a drawing, offscreen.

#include "vandrel/balances/wdtaflbil.h"

#include "tests/vandrel/support/damagedbalances.h"
#include "vandrel/balances/balanceoutput.h"

#include "platform/bus/classes.h"
#include "platform/core/messages.h"
#include "tests/platform/bus/bustest.h"
#include "tests/platform/gui/guitest.h"
#include "vandrel/base/programcontext.h"
#include "vexaclas/core/registry.h"
#include "vexaclas/mylistview.h"
#include "platform/xbase/table.h"
#include "vandrel/base/automationserver.h"
#include "vandrel/base/services.h"
#include "vandrel/balances/register.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using tolvadb::balanceCreatedTablePath;
using tolvadb::CREATEOBJEKTDB;
using tolvadb::FLSERVER;

namespace {

// The three states in which makeTable can leave a balance table: not created at all, created with
// no rows, or created with three rows.
enum class Table { Missing, Empty, Rows };

// The application object as the balance windows see it: what LFLBILOPEN
// answers from is the count they report here. Not kept at 0 or above, so a
// window counted out twice shows.
class Application final : public AutomationServer {
public:
    std::shared_ptr<platform::bus::AutomationObject> automationObject() const override { return nullptr; }
    Value APPLICATIONWINDOW() const override { return {}; }
    QString WORKINGDIRECTORY() const override { return {}; }
    // This is true only while the count is positive. A count driven below zero also reads false,
    // so the tests check open directly to catch a double count-out.
    bool LFLBILOPEN() const override { return open > 0; }
    void setLFLBILOPEN(const Value &) override {}
    // Windows report each open here. TearDown expects the openings and closings to cancel out to
    // exactly 0.
    void balanceWindowOpened() override { ++open; }
    void balanceWindowClosed() override { --open; }
    int open = 0;
};

// The balance windows alive, whatever made them.
int balanceWidgets()
{
    // allWidgets lists every widget in the application. The qobject_cast keeps only balance
    // windows, so windows the fixture never recorded are counted too.
    const QWidgetList all = QApplication::allWidgets();
    return int(std::count_if(all.begin(), all.end(), [](QWidget *w) { return qobject_cast<WDTAFLBIL *>(w); }));
}

// Each test gets a fresh temporary program folder with a SACHDATEN data folder, a temporary
// registry and recorded message boxes. Every window opened through open() is collected so TearDown
// can delete it.
class BalanceWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        // The data folder must exist before makeTable writes any table into it.
        ASSERT_TRUE(QDir().mkpath(folder()));
        // The schema page opens the schema tables of the program directory.
        platform::xbase::setProgramDirectory(dir.path());
    }
    void TearDown() override
    {
        // A QPointer turns null once its window is deleted through its own close sequence. For
        // such windows data() is null and the delete does nothing.
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        settle();
        // Registering the balances adds the schema page class. Unregistering it here keeps later
        // tests' windows without a TREE page.
        platform::gui::WindowClasses::Unregister(Symbol("WDTAFLBILSCHEMA"));
        platform::xbase::setProgramDirectory({});
        // Every window built in the test must have counted itself out exactly once by now.
        EXPECT_EQ(application.open, 0);
    }
    // The trailing slash lets file names be appended directly.
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }
    QString areaPath(const QString &drawing = QStringLiteral("PLAN")) const
    {
        // For example, areaPath() gives <dir>/SACHDATEN/FL_PLAN.DBF and areaPath("PLAN3") gives
        // .../FL_PLAN3.DBF.
        return folder() + QStringLiteral("FL_") + drawing + QStringLiteral(".DBF");
    }
    // A table of kind "FL", "LI" or "ME" with the rows (code, object id) in
    // the order given.
    void makeTable(const QString &kind, Table state, const QString &drawing = QStringLiteral("PLAN"),
                   const QString &in = {})
    {
        // An empty `in` means the default data folder.
        const QString where = in.isEmpty() ? folder() : in;
        // Missing returns before anything is written, so no file exists for that kind.
        if (state == Table::Missing)
            return;
        ASSERT_TRUE(CREATEOBJEKTDB(drawing, "2", kind, where));
        if (state == Table::Empty)
            return;
        // Reopens the table just created, at the path balanceCreatedTablePath gives for the same
        // drawing, kind and folder.
        FLSERVER t(balanceCreatedTablePath(drawing, kind, where));
        ASSERT_TRUE(t.Used());
        // Rows are appended out of key order, and code 99100 appears twice. A page sorted by code
        // therefore shows 99100, 99100, 99200, as the first test expects.
        for (const auto &[code, id] : {std::pair{"99200", "00017"}, std::pair{"99100", "1E5"}, std::pair{"99100", "42"}}) {
            ASSERT_TRUE(t.Append());
            t.FieldPut(Symbol("CODE_NR"), QString::fromLatin1(code));
            t.FieldPut(Symbol("OBJ_ID"), QString::fromLatin1(id));
            t.FieldPut(Symbol("FLAECHE"), Value(-1.005));
            ASSERT_TRUE(t.SaveRecord());
        }
    }
    // Returns null when openBalanceWindow builds no window, and then records nothing. Otherwise
    // the widget is kept for TearDown.
    WDTAFLBIL *open(const QString &path, bool onTop = false)
    {
        WDTAFLBIL *w = openBalanceWindow(nullptr, path, onTop);
        if (w)
            windows << w->widget();
        return w;
    }
    // List items and columns are 1-based. The result is empty when the page holds no MyListView.
    static QStringList firstColumn(QWidget *page)
    {
        QStringList out;
        auto *list = page->findChild<vexaclas::MyListView *>();
        for (int i = 1; list && i <= list->ItemCount(); ++i)
            out << list->GetItem(i)->GetText(list->GetColumn(1)->NameSym()).trimmed();
        return out;
    }
    // std::nullopt writes nothing, so the QuickZoom value stays absent from the registry.
    void setQuickZoom(const std::optional<QString> &value)
    {
        vexaclas::Class_HKCU registry;
        if (value)
            registry.WriteString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom"), *value);
    }

    QTemporaryDir dir;
    Application application;
    bustest::TemporaryRegistry registry;
    platform::RecordingMessages boxes;
    QList<QPointer<QWidget>> windows;
};

TEST_F(BalanceWindowTest, PagesAndSelectedTabFollowTheTablesWithRows)
{
    const struct {
        Table area, lines, quantities;
        QStringList pages;
        QStringList captions;
        bool areaServer;
    } cases[] = {
        {Table::Rows, Table::Missing, Table::Missing, {"FORM"}, {"Tabelle Flächen"}, true},
        {Table::Empty, Table::Rows, Table::Missing, {"LINIE"}, {"Tabelle Linien"}, true},
        {Table::Missing, Table::Rows, Table::Rows, {"LINIE", "MENGE"}, {"Tabelle Linien", "Tabelle Mengen"}, false},
        {Table::Missing, Table::Empty, Table::Rows, {"MENGE"}, {"Tabelle Mengen"}, false},
        {Table::Rows,
         Table::Rows,
         Table::Rows,
         {"FORM", "LINIE", "MENGE"},
         {"Tabelle Flächen", "Tabelle Linien", "Tabelle Mengen"},
         true},
    };
    // n gives each case its own drawing name (PLAN0 to PLAN4), so tables made for one case are
    // never found by another.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        // The SCOPED_TRACE above saw n before this increment, so the trace number matches the
        // drawing's suffix.
        const QString drawing = QStringLiteral("PLAN%1").arg(n++);
        makeTable("FL", c.area, drawing);
        makeTable("LI", c.lines, drawing);
        makeTable("ME", c.quantities, drawing);
        WDTAFLBIL *w = open(areaPath(drawing));
        ASSERT_TRUE(w);
        QStringList pages;
        for (Symbol s : w->pageNames())
            pages << s.name();
        EXPECT_EQ(pages, c.pages);
        QStringList captions;
        for (int i = 0; i < w->ui.TABFLBIL->count(); ++i)
            captions << w->ui.TABFLBIL->tabText(i);
        EXPECT_EQ(captions, c.captions);
        // The first page added is the one shown.
        EXPECT_EQ(w->ui.TABFLBIL->currentIndex(), 0);
        // Server is set whenever the area table was created, even with no rows. In case 1, for
        // example, the area table is Empty, yet Server is non-null while only LINIE is shown.
        EXPECT_EQ(w->Server() != nullptr, c.areaServer);
        EXPECT_EQ(w->DATEINAME(), areaPath(drawing));
        // Rows in key order, repeated keys kept.
        EXPECT_EQ(firstColumn(w->ui.TABFLBIL->widget(0)), (QStringList{"99100", "99100", "99200"}));
        // Each window is closed within its own case, so the counter is back to 0 before the next
        // drawing opens.
        w->EndWindow();
    }
    EXPECT_TRUE(boxes.entries().isEmpty());
}

TEST_F(BalanceWindowTest, WithoutDataTheBoxShowsOnceAndNoWindowIsBuilt)
{
    for (Table state : {Table::Missing, Table::Empty}) {
        SCOPED_TRACE(int(state));
        boxes.clear();
        // The two states use different drawing names, so the Empty pass cannot find tables from
        // the Missing pass (there are none) and vice versa.
        const QString drawing = state == Table::Missing ? QStringLiteral("GONE") : QStringLiteral("LEER");
        makeTable("FL", state, drawing);
        makeTable("LI", state, drawing);
        makeTable("ME", state, drawing);
        // The window is opened on top here, which still builds nothing.
        EXPECT_EQ(open(areaPath(drawing), true), nullptr);
        // Exactly one box per state, because boxes is cleared at the start of each pass.
        ASSERT_EQ(boxes.entries().size(), 1);
        EXPECT_EQ(boxes.entries()[0].caption, "Plandora - Bilanzierung");
        EXPECT_EQ(boxes.entries()[0].text, "Keine Bilanzdaten vorhanden!\nIch kann keine Bilanz anzeigen.");
        EXPECT_EQ(application.open, 0);
        EXPECT_EQ(balanceWidgets(), 0);
    }
}

// Every damaged layout: the table is named in one box and, with nothing
// else to show, no window is built and no no-data box follows; the export of a
// table that opens at all refuses it with one box. A bag whose tags name a
// field the table lacks is built afresh and the table shows.
TEST_F(BalanceWindowTest, DamagedTablesAreNamedOnceAndNeitherShownNorExported)
{
    for (const damagedbalances::Case &c : damagedbalances::kCases) {
        SCOPED_TRACE(c.name);
        const QString path = damagedbalances::write(folder(), "KAPUTT", c);
        const QString file = QLatin1String(c.kind) + QStringLiteral("_KAPUTT");
        boxes.clear();
        WDTAFLBIL *w = open(areaPath(QStringLiteral("KAPUTT")));
        // A case without `field` still opens. Its own rows show on a single FORM page with no box,
        // and PBABBRUCH then closes it, counting it out.
        if (!c.field) {
            ASSERT_TRUE(w);
            EXPECT_EQ(w->pageNames(), QList<Symbol>({Symbol("FORM")}));
            EXPECT_EQ(firstColumn(w->pages()[0]->widget()), QStringList({"01100", "01100", "02200"}));
            EXPECT_TRUE(boxes.entries().isEmpty());
            w->PBABBRUCH();
        } else {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(application.open, 0);
            EXPECT_EQ(balanceWidgets(), 0);
            ASSERT_EQ(boxes.entries().size(), 1);
            EXPECT_EQ(boxes.entries()[0].caption, "Plandora - Bilanzierung");
            damagedbalances::expectNames(boxes.entries()[0].text, file, c);
        }

        // The export, handed the table as any server opens it.
        boxes.clear();
        // The export gets its table from a server opened apart from any window. Init may fail only
        // for cases with `field`, and then its error text names the table.
        outside::vexaserv::dbGeneralDBServer raw;
        if (!raw.Init(path, true, true, QStringLiteral("DBFNTX"))) {
            EXPECT_TRUE(c.field);
            damagedbalances::expectNames(raw.lastError(), file, c);
            continue;
        }
        // Only "LI" exports as lines; every other kind is handed over as areas.
        const BalanceKind kind = c.kind == std::string("LI") ? BalanceKind::Lines : BalanceKind::Areas;
        platform::sheet::Application app;
        // exportBalance succeeds exactly for the cases without `field`. For the others it shows
        // one box naming the table.
        EXPECT_EQ(exportBalance(app, raw, kind, areaPath(QStringLiteral("KAPUTT"))), !c.field);
        if (c.field) {
            ASSERT_EQ(boxes.entries().size(), 1);
            damagedbalances::expectNames(boxes.entries()[0].text, file, c);
        } else {
            EXPECT_TRUE(boxes.entries().isEmpty());
        }
    }
}

TEST_F(BalanceWindowTest, ADamagedAreaTableIsNamedAndTheLineTableStillShown)
{
    // The first damaged case is written as the FL table of drawing KAPUTT. A healthy line table is
    // placed beside it.
    damagedbalances::write(folder(), "KAPUTT", damagedbalances::kCases[0]);
    makeTable("LI", Table::Rows, QStringLiteral("KAPUTT"));
    WDTAFLBIL *w = open(areaPath(QStringLiteral("KAPUTT")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pageNames(), QList<Symbol>({Symbol("LINIE")}));
    // The damaged area table is not kept by the window, yet the window is still built from the
    // line table.
    EXPECT_FALSE(w->areaTable());
    ASSERT_EQ(boxes.entries().size(), 1);
    damagedbalances::expectNames(boxes.entries()[0].text, QStringLiteral("FL_KAPUTT"), damagedbalances::kCases[0]);
    w->PBABBRUCH();
}

TEST_F(BalanceWindowTest, OpenWindowsAreCountedUntilTheLastCloses)
{
    makeTable("FL", Table::Rows);
    WDTAFLBIL *a = open(areaPath());
    // A second window on the same table, this one on top, counts separately.
    WDTAFLBIL *b = open(areaPath(), true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(application.open, 2);
    a->EndWindow();
    EXPECT_EQ(application.open, 1);
    EXPECT_TRUE(application.LFLBILOPEN());
    // PBABBRUCH counts the window out just as EndWindow does.
    b->PBABBRUCH();
    EXPECT_EQ(application.open, 0);
    // Deleted without its close sequence, a window still counts out once.
    WDTAFLBIL *c = open(areaPath());
    ASSERT_TRUE(c);
    EXPECT_EQ(application.open, 1);
    // Plain delete runs no close sequence, yet the counter still drops. The QPointer kept for c
    // turns null, so TearDown does not delete it again.
    delete c;
    EXPECT_EQ(application.open, 0);
}

TEST_F(BalanceWindowTest, AutoZoomFollowsTheStoredSettingAndOnlyShowsOnTop)
{
    makeTable("FL", Table::Rows);
    const struct {
        std::optional<QString> stored;
        bool checked;
    } cases[] = {{QStringLiteral("0"), false}, {QStringLiteral("1"), true}, {std::nullopt, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or("missing").toStdString());
        // A fresh registry per case keeps the previous case's QuickZoom value from carrying over.
        bustest::TemporaryRegistry fresh;
        setQuickZoom(c.stored);
        for (bool onTop : {false, true}) {
            WDTAFLBIL *w = open(areaPath(), onTop);
            EXPECT_EQ(w->QUICKZOOM(), c.checked);
            EXPECT_EQ(w->ONTOP(), onTop);
            // The zoom box is hidden unless the window is on top, while QUICKZOOM still follows
            // the setting either way.
            EXPECT_EQ(w->ui.CHKZOOM->isHidden(), !onTop);
            EXPECT_EQ(w->widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
            w->EndWindow();
        }
    }
    // A click stores the new state for the next window.
    WDTAFLBIL *w = open(areaPath(), true);
    w->Show();
    ASSERT_TRUE(w->QUICKZOOM());
    // Each click toggles the box and writes its new state as "0" or "1" under the balance settings
    // key.
    w->ui.CHKZOOM->click();
    EXPECT_EQ(vexaclas::Class_HKCU().GetString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom")), "0");
    w->ui.CHKZOOM->click();
    EXPECT_EQ(vexaclas::Class_HKCU().GetString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom")), "1");
}

TEST_F(BalanceWindowTest, SpreadsheetButtonFollowsTheRegisteredVersion)
{
    makeTable("FL", Table::Rows);
    // The registered local server is just an empty file under the program folder. Its existence is
    // all the registration here points at.
    QFile program(dir.filePath(QStringLiteral("sheet")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    const struct {
        const char *progId;
        const char *clsid;
        const char *caption;
    } cases[] = {{"Excel.Application.9", "{00024500-0000-0000-C000-000000000047}", "&Excel2000"},
                 {"Excel.Application.8", "{00024500-0000-0000-C000-000000000046}", "&Excel97"},
                 {nullptr, nullptr, nullptr}};
    // The last case registers nothing, so the button is hidden and its text is not checked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progId ? c.progId : "none");
        bustest::TemporaryRegistry fresh;
        if (c.progId) {
            const QString clsid = QString::fromLatin1(c.clsid);
            // The ProgID's CLSID key names the class id. That class's LocalServer32 default value
            // then points at the program file.
            ASSERT_TRUE(platform::bus::setClassesRootDefault(QLatin1String(c.progId) + QStringLiteral("\\CLSID"), clsid));
            ASSERT_TRUE(platform::bus::setClassesRootDefault(QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32"),
                                                             program.fileName()));
        }
        WDTAFLBIL *w = open(areaPath());
        EXPECT_EQ(w->ui.PBEXCEL->isHidden(), c.caption == nullptr);
        if (c.caption) {
            // The caption depends on the registered version number, with & marking the mnemonic.
            EXPECT_EQ(w->ui.PBEXCEL->text(), QString::fromLatin1(c.caption));
        }
        w->EndWindow();
    }
}

// The names themselves: tests/tolvadb/balancetables.
TEST_F(BalanceWindowTest, OnlyThePrefixOfTheFileNameNamesTheOtherTables)
{
    // A table that is no balance table has no line or quantity table: the
    // window shows it once, not again on their pages.
    makeTable("FL", Table::Rows, QStringLiteral("X"));
    // Renaming drops the FL_ prefix, so the file is no longer named like a balance table.
    ASSERT_TRUE(QFile::rename(folder() + QStringLiteral("FL_X.DBF"), folder() + QStringLiteral("PLAN.DBF")));
    WDTAFLBIL *only = open(folder() + QStringLiteral("PLAN.DBF"));
    ASSERT_TRUE(only);
    // Only the area page appears, even though the table is shown alone.
    EXPECT_EQ(only->pageNames(), QList<Symbol>{Symbol("FORM")});
    only->EndWindow();

    // A folder and drawing named "FL_...": the window finds the line table beside the area table.
    const QString data = dir.path() + QStringLiteral("/FL_Daten/");
    ASSERT_TRUE(QDir().mkpath(data));
    // The area table is left empty, so LINIE alone shows only if the line table is found under
    // drawing FL_PLAN in this folder.
    makeTable("FL", Table::Empty, "FL_PLAN", data);
    makeTable("LI", Table::Rows, "FL_PLAN", data);
    WDTAFLBIL *w = open(data + QStringLiteral("FL_FL_PLAN.DBF"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pageNames(), QList<Symbol>{Symbol("LINIE")});
    // No box means the line table was neither reported as damaged nor as having no data.
    EXPECT_TRUE(boxes.entries().isEmpty());
}

TEST_F(BalanceWindowTest, TheProjectWindowsHookOpensTheWindowOnTop)
{
    makeTable("FL", Table::Rows);
    registerBalances(services());
    // services().drawingWindows.balance is the hook that registerBalances fills in.
    platform::gui::Window *w = services().drawingWindows.balance(nullptr, areaPath(), true);
    // The hook is cleared at once, so no later test finds it installed.
    services().drawingWindows = {};
    auto *balance = dynamic_cast<WDTAFLBIL *>(w);
    ASSERT_TRUE(balance);
    // This window did not come through open(), so it is recorded by hand for TearDown.
    windows << w->widget();
    EXPECT_TRUE(balance->ONTOP());
    EXPECT_EQ(balance->Caption(), "Bilanz");
    // Registered with the window, the schema page comes first and is shown.
    EXPECT_EQ(balance->pageNames(), (QList<Symbol>{Symbol("TREE"), Symbol("FORM")}));
    EXPECT_EQ(balance->ui.TABFLBIL->currentIndex(), 0);
    EXPECT_EQ(balance->ui.TABFLBIL->tabText(0), "Schematische Darstellung Flächen");
    // A null owner leaves the widget a top-level window.
    EXPECT_TRUE(w->widget()->isWindow());
}

}  // namespace
