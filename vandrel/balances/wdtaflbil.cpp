#include "wdtaflbil.h"

#include "balanceoutput.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "vandrel/balances/wdtaflbildef.h"
#include "vandrel/balances/wdtaflbilschema.h"
#include "vandrel/balances/wdtaflbiltable.h"
#include "vandrel/base/automationserver.h"
#include "vandrel/base/services.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/cadlink/ddeclient.h"
#include "vexaclas/core/registry.h"

#include <QHeaderView>
#include <QCoreApplication>
#include <QTreeWidget>
#include <QUrl>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::Placement;
using tolvadb::reportBalanceFault;

namespace {

int liveWindows = 0;

void countWindow(int step)
{
    liveWindows += step;
    AutomationServer *server = AutomationServer::current();
    if (server && step > 0)
        server->balanceWindowOpened();
    else if (server)
        server->balanceWindowClosed();
}

}  // namespace

int balanceWindowCount()
{
    return liveWindows;
}

WDTAFLBILDATA_VO::WDTAFLBILDATA_VO(Window *owner, Placement placement) : MyDataWindow(owner, placement)
{
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    UseLayout(ui);
}

WDTAFLBIL::WDTAFLBIL(Window *owner, const QString &areaPath, bool onTop)
    : WDTAFLBILDATA_VO(owner, onTop ? Placement::TopLevel : Placement::Auto), lOnTop_(onTop)
{
    LOGGING(QStringLiteral("Flächenbilanz zeigen"));
    SetCaption(QStringLiteral("Bilanz"));
    if (lOnTop_)
        widget()->setWindowFlag(Qt::WindowStaysOnTopHint);
    vexaclas::Class_HKCU registry;
    setCHKZOOM(registry.GetString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom")) != u"0");
    if (!lOnTop_)
        ui.CHKZOOM->hide();

    Symbol selected;
    bool rows = false;
    area_ = openTable(areaPath, rows);
    if (area_)
        Use(area_.get());
    if (rows) {
        // The schema page is a window class of its own (registered with the
        // balance windows); without it the area table page is the first.
        if (platform::gui::WindowClasses::Has(Symbol("WDTAFLBILSCHEMA"))) {
            if (Window *schema = platform::gui::WindowClasses::Create(Symbol("WDTAFLBILSCHEMA"), this)) {
                addPage(Symbol("TREE"), QStringLiteral("Schematische Darstellung Flächen"), schema);
                selected = Symbol("TREE");
            }
        }
        addPage(Symbol("FORM"), QStringLiteral("Tabelle Flächen"),
                new WDTAFLBILTABLE(this, 0, area_.get(), Symbol("FLAECHEN")));
        if (selected.isEmpty())
            selected = Symbol("FORM");
    }
    cDateiname_ = areaPath;
    const struct {
        const char *kind;
        std::unique_ptr<FLSERVER> *table;
        const char *name;
        const char *caption;
        Window *(*page)(WDTAFLBIL *, FLSERVER *);
    } others[] = {{"LI", &lines_, "LINIE", "Tabelle Linien",
                   [](WDTAFLBIL *w, FLSERVER *t) -> Window * { return new WDTALINEBILTABLE(w, 0, t, Symbol("LINIEN")); }},
                  {"ME", &quantities_, "MENGE", "Tabelle Mengen",
                   [](WDTAFLBIL *w, FLSERVER *t) -> Window * { return new WDTAMENGBILTABLE(w, 0, t, Symbol("MENGEN")); }}};
    for (const auto &o : others) {
        *o.table = openTable(tolvadb::balanceSiblingPath(cDateiname_, QLatin1String(o.kind)), rows);
        if (!rows) {
            o.table->reset();
            continue;
        }
        (*o.table)->GoTop();
        addPage(Symbol(o.name), QLatin1String(o.caption), o.page(this, o.table->get()));
        if (selected.isEmpty())
            selected = Symbol(o.name);
    }

    if (ISEXCELINSTALLED())
        ui.PBEXCEL->setText(u'&' + GETEXCELVERSION());
    else
        ui.PBEXCEL->hide();
    oExcel_ = Value();
    if (const int at = int(pageNames_.indexOf(selected)); at >= 0)
        ui.TABFLBIL->setCurrentIndex(at);
    counted_ = true;
    countWindow(+1);

    if (pageNames_.isEmpty() && faultShown_) {
        PBABBRUCH();
    } else if (pageNames_.isEmpty()) {
        platform::warningBox(QStringLiteral("Plandora - Bilanzierung"),
                             QStringLiteral("Keine Bilanzdaten vorhanden!\nIch kann keine Bilanz anzeigen."),
                             widget());
        PBABBRUCH();
    }
}

WDTAFLBIL::~WDTAFLBIL()
{
    // A window deleted without its close sequence still counts out.
    if (counted_)
        countWindow(-1);
#ifdef __GLIBC__
    // The pages held a row object or two per balance row; once they are
    // gone (after this destructor), the heap they leave behind goes back to
    // the system instead of staying with the process.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { malloc_trim(0); }, Qt::QueuedConnection);
#endif
}

const platform::gui::Handlers &WDTAFLBIL::handlers() const
{
    static const platform::gui::Handlers table(WDTAFLBILDATA_VO::handlers(), {
                                                                                 VANDREL_HANDLER(WDTAFLBIL, PBABBRUCH),
                                                                                 VANDREL_HANDLER(WDTAFLBIL, PBEXCEL),
                                                                             });
    return table;
}

std::unique_ptr<FLSERVER> WDTAFLBIL::openTable(const QString &path, bool &hasRows)
{
    hasRows = false;
    if (!platform::fileExists(path))
        return nullptr;
    QString base = path;
    if (base.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
        base.chop(4);
    auto table = std::make_unique<FLSERVER>(base);
    if (!table->Used()) {
        // Named once; the window then goes on with the other tables.
        reportBalanceFault(table->fault(), QStringLiteral("Plandora - Bilanzierung"), widget());
        faultShown_ = true;
        return nullptr;
    }
    hasRows = table->RecCount() > 0;
    return table;
}

void WDTAFLBIL::addPage(Symbol name, const QString &caption, Window *page)
{
    page->widget()->setObjectName(name.name());
    ui.TABFLBIL->addTab(page->widget(), caption);
    pageNames_ << name;
    pages_ << page;
}

void WDTAFLBIL::Show(platform::gui::ShowState state)
{
    // The no-data path has closed the window already.
    if (isDestroyed())
        return;
    WDTAFLBILDATA_VO::Show(state);
    if (lOnTop_) {
        widget()->raise();
        widget()->activateWindow();
    }
}

void WDTAFLBIL::PBEXCEL()
{
    // Each page writes its own sheet of the one workbook, in the order of
    // the pages; EXCEL holds the application meanwhile.
    for (Window *page : pages_)
        if (const auto *write = page->handlers().find(Symbol("PBEXCEL")))
            (*write)(*page);
    // The workbook goes to the desktop's spreadsheet program as a file that
    // the user saves where he wants it.
    const auto application = oExcel_.objectAs<platform::sheet::Application>();
    if (platform::sheet::Workbook *book = application ? application->ActiveWorkbook() : nullptr) {
        QString error;
        const QString path = saveBalanceWorkbook(*book, cDateiname_, &error);
        if (path.isEmpty())
            platform::warningBox(QStringLiteral("Bilanz"),
                                 QStringLiteral("Die Arbeitsmappe konnte nicht gespeichert werden.\n") + error, widget());
        else
            services().desktop.open(QUrl::fromLocalFile(path), QStringLiteral("Bilanz"));
    }
    oExcel_ = Value();
}

void WDTAFLBIL::ButtonClick(const platform::gui::ControlEvent &e)
{
    WDTAFLBILDATA_VO::ButtonClick(e);
    if (e.name == Symbol("CHKZOOM")) {
        vexaclas::Class_HKCU registry;
        registry.WriteString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom"),
                             CHKZOOM() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void WDTAFLBIL::Destroy()
{
    LOGGING(QStringLiteral("Flächenbilanz schliessen"));
    oExcel_ = Value();
    // Closed, not freed: the pages, destroyed with the window below, still
    // point at them.
    for (FLSERVER *t : {lines_.get(), quantities_.get()})
        if (t)
            t->Close();
    if (area_) {
        Unlink();
        area_.reset();
    }
    if (counted_) {
        counted_ = false;
        countWindow(-1);
    }
    WDTAFLBILDATA_VO::Destroy();
}

platform::gui::Window *openBalanceWindow(platform::gui::Window *owner, const QString &areaPath, bool onTop)
{
    return new WDTAFLBIL(owner, areaPath, onTop);
}

}  // namespace vandrel
