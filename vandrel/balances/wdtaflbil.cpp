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

void countWindow(int step)
{
    AutomationServer *server = AutomationServer::current();
    if (server && step > 0)
        server->balanceWindowOpened();
    else if (server)
        server->balanceWindowClosed();
}

const QString kBoxCaption = QStringLiteral("Plandora - Bilanzierung");

// Opens the table when its file exists; hasRows tells whether it holds a
// row. A table that cannot be read as a balance is named in a box (faulty
// set) and left out.
std::unique_ptr<FLSERVER> openTable(const QString &path, bool &hasRows, bool &faulty, QWidget *owner)
{
    hasRows = false;
    if (!platform::fileExists(path))
        return nullptr;
    auto table = std::make_unique<FLSERVER>(path);
    if (!table->Used()) {
        reportBalanceFault(table->fault(), kBoxCaption, owner);
        faulty = true;
        return nullptr;
    }
    hasRows = table->RecCount() > 0;
    return table;
}

}  // namespace

std::optional<BalanceTables> openBalanceTables(const QString &areaPath, QWidget *owner)
{
    BalanceTables tables;
    tables.areaPath = areaPath;
    bool faulty = false;
    tables.area = openTable(areaPath, tables.areaRows, faulty, owner);
    for (auto [kind, table] :
         {std::pair{BalanceKind::Lines, &tables.lines}, std::pair{BalanceKind::Quantities, &tables.quantities}}) {
        bool rows = false;
        *table = openTable(tolvadb::balanceSiblingPath(areaPath, kind), rows, faulty, owner);
        if (!rows)
            table->reset();
    }
    if (tables.areaRows || tables.lines || tables.quantities)
        return tables;
    // A damaged table was named: no second box says that nothing is shown.
    if (!faulty)
        platform::warningBox(kBoxCaption, QStringLiteral("Keine Bilanzdaten vorhanden!\nIch kann keine Bilanz anzeigen."),
                             owner);
    return std::nullopt;
}

WDTAFLBILDATA_VO::WDTAFLBILDATA_VO(Window *owner, Placement placement) : MyDataWindow(owner, placement)
{
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    UseLayout(ui);
}

WDTAFLBIL::WDTAFLBIL(Window *owner, BalanceTables tables, bool onTop)
    : WDTAFLBILDATA_VO(owner, onTop ? Placement::TopLevel : Placement::Auto),
      area_(std::move(tables.area)),
      lines_(std::move(tables.lines)),
      quantities_(std::move(tables.quantities)),
      cDateiname_(tables.areaPath),
      lOnTop_(onTop)
{
    SetCaption(QStringLiteral("Bilanz"));
    if (lOnTop_)
        widget()->setWindowFlag(Qt::WindowStaysOnTopHint);
    vexaclas::Class_HKCU registry;
    setCHKZOOM(registry.GetString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom")) != u"0");
    if (!lOnTop_)
        ui.CHKZOOM->hide();

    if (area_)
        Use(area_.get());
    if (tables.areaRows) {
        // The schema page is a window class of its own (registered with the
        // balance windows); without it the area table page is the first.
        using platform::gui::WindowClasses;
        const Symbol schemaClass("WDTAFLBILSCHEMA");
        if (Window *schema = WindowClasses::Has(schemaClass) ? WindowClasses::Create(schemaClass, this) : nullptr)
            addPage(Symbol("TREE"), QStringLiteral("Schematische Darstellung Flächen"), schema);
        addPage(Symbol("FORM"), QStringLiteral("Tabelle Flächen"),
                new WDTAFLBILTABLE(this, 0, area_.get(), BalanceKind::Areas));
    }
    if (lines_) {
        lines_->GoTop();
        addPage(Symbol("LINIE"), QStringLiteral("Tabelle Linien"),
                new WDTALINEBILTABLE(this, 0, lines_.get(), BalanceKind::Lines));
    }
    if (quantities_) {
        quantities_->GoTop();
        addPage(Symbol("MENGE"), QStringLiteral("Tabelle Mengen"),
                new WDTAMENGBILTABLE(this, 0, quantities_.get(), BalanceKind::Quantities));
    }

    if (ISEXCELINSTALLED())
        ui.PBEXCEL->setText(u'&' + GETEXCELVERSION());
    else
        ui.PBEXCEL->hide();
    oExcel_ = Value();
    counted_ = true;
    countWindow(+1);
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

void WDTAFLBIL::addPage(Symbol name, const QString &caption, Window *page)
{
    page->widget()->setObjectName(name.name());
    ui.TABFLBIL->addTab(page->widget(), caption);
    pageNames_ << name;
    pages_ << page;
}

void WDTAFLBIL::Show(platform::gui::ShowState state)
{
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

WDTAFLBIL *openBalanceWindow(platform::gui::Window *owner, const QString &areaPath, bool onTop)
{
    LOGGING(QStringLiteral("Flächenbilanz zeigen"));
    std::optional<BalanceTables> tables = openBalanceTables(areaPath, owner ? owner->widget() : nullptr);
    if (!tables) {
        // The log reads as it did when the window closed itself at once.
        LOGGING(QStringLiteral("Flächenbilanz schliessen"));
        return nullptr;
    }
    return new WDTAFLBIL(owner, std::move(*tables), onTop);
}

}  // namespace vandrel
