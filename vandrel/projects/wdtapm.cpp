/*
 * Builds the project manager window and keeps it tied to the main window, the register and
 * automation clients. WDTAPM_VO sets up the layout, the register server and the information tab.
 * It uses the given PM_DB, or an initialised PM_DB of its own when none is given. WDTAPM then
 * fills the six file tabs from kProjectTabs and starts a DDE service that answers folder queries
 * from the stored record. It also registers with the main window and names itself the active
 * project whenever its MDI frame becomes active. Close hides the CAD host once the main window
 * reports no project left. Destroy tears down DDE, registration, the balance table, the catalogue
 * and the object list window, and closes the register last.
 */
#include "vandrel/projects/wdtapm.h"

#include "platform/bus/automation.h"
#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "platform/gui/menu.h"
#include "platform/gui/shellwindow.h"
#include "platform/gui/statusbar.h"
#include "tolvadb/balancetables.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/ddeclient.h"
#include "tolvadb/dbfestsetz.h"
#include "vandrel/projects/drawingregister.h"
#include "vandrel/projects/projecticons.h"
#include "vandrel/projects/projektddeserver.h"
#include "vandrel/projects/tab_info.h"

#include <QEvent>
#include <QMdiSubWindow>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ImageList;
using platform::gui::Window;

// Each row gives the tab symbol, caption, page window class, the register field holding the
// folder, file mask, item image, tab image, page NAME and tool tip. The tab image numbers follow
// the order in which the constructor adds icons, counting from 1: drawings 1 is ICOACADMAP and
// raster 6 is ICOPM_RASTER.
const std::array<ProjectTab, 6> kProjectTabs = {{
    {"ZEICHNUNGEN", "&Zeichnungen", "TAB_ZEICHN", "Z_PFAD", "*.DWG", 1, 1, nullptr,
     "Liste der zum Projekt existierenden AutoCAD Map-Zeichnungen"},
    {"RASTER", "&Rasterdaten", "PM_TAB", "R_PFAD", "*.TIF", 2, 6, "Rasterdaten",
     "Liste der zum Projekt existierenden Rasterdateien"},
    {"SACHDATEN", "Sachdaten", "PM_TAB", "S_PFAD", "*.DBF", 4, 4, "Sachdaten",
     "Liste der zum Projekt existierenden Sachdaten"},
    {"TEXTE", "&Texte", "PM_TAB", "T_PFAD", "*.DOC", 2, 2, "Texte", "Liste der zum Projekt existierenden Dokumente"},
    {"TABELLEN", "Tabellen", "PM_TAB", "K_PFAD", "*.XLS", 3, 3, "Tabellen",
     "Liste der zum Projekt existierenden Tabellen"},
    {"MULTIMEDIA", "Multimedia", "PM_TAB", "M_PFAD", "*.AVI", 5, 5, "Multimedia",
     "Liste der zum Projekt existierenden Multimediadateien"},
}};

namespace {

// The automation object of a project window. It holds the window weakly:
// a client may keep the object after the window is gone, and every call then
// raises an automation exception instead of reaching a deleted window.
class ProjectAutomation final : public platform::bus::AutomationObject {
public:
    // Every registered property and method reaches the window only through live(), so a call on a
    // closed window throws instead of touching it.
    explicit ProjectAutomation(WDTAPM *project) : window_(project)
    {
        addProperty(QStringLiteral("TESTSTRING"), [this] { return Value(live()->TESTSTRING()); });
        // The folder properties read storedFolder, so clients see what the register holds, not the
        // information tab's unsaved edits. The captured field points to a string literal, which
        // outlives the lambda.
        for (const char *field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"})
            addProperty(QString::fromLatin1(field), [this, field] { return Value(live()->storedFolder(field)); });
        using Args = std::vector<Value>;
        // A missing argument becomes an empty Value, so a short argument list reaches the member
        // as nil rather than being read past its end.
        auto at = [](const Args &a, size_t i) { return i < a.size() ? a[i] : Value(); };
        addMethod(QStringLiteral("CREATEDB"),
                  [this, at](const Args &a) { return live()->CREATEDB(at(a, 0), at(a, 1), at(a, 2)); });
        // WRITEDB takes the whole list because it reads up to seven positions itself.
        addMethod(QStringLiteral("WRITEDB"), [this](const Args &a) { return live()->WRITEDB(a); });
        addMethod(QStringLiteral("OPENDB"), [this, at](const Args &a) { return live()->OPENDB(at(a, 0), at(a, 1)); });
        addMethod(QStringLiteral("CLOSEDB"), [this](const Args &) { return live()->CLOSEDB(); });
        addMethod(QStringLiteral("GOTOPDB"), [this](const Args &) { return live()->GOTOPDB(); });
        addMethod(QStringLiteral("SKIPDB"), [this](const Args &) { return live()->SKIPDB(); });
        addMethod(QStringLiteral("NEXTCODEDB"), [this](const Args &) { return live()->NEXTCODEDB(); });
        addMethod(QStringLiteral("NUMDB"), [this](const Args &) { return live()->NUMDB(); });
        addMethod(QStringLiteral("GETHANDLE"), [this](const Args &) { return live()->GETHANDLE(); });
        addMethod(QStringLiteral("GETLFDNUM"), [this](const Args &) { return live()->GETLFDNUM(); });
        addMethod(QStringLiteral("FIELDGETDB"), [this, at](const Args &a) { return live()->FIELDGETDB(at(a, 0)); });
        addMethod(QStringLiteral("SHOWOBJLIST"), [this, at](const Args &a) { return live()->SHOWOBJLIST(at(a, 0)); });
        addMethod(QStringLiteral("SHOWFLBIL"), [this, at](const Args &a) { return live()->SHOWFLBIL(at(a, 0)); });
    }
    // Automation clients see the object under this class name, matching the window's class.
    Symbol className() const override { return Symbol("WDTAPM"); }

    Value invoke(platform::bus::InvokeKind kind, const QString &member, const std::vector<Value> &args) override
    {
        // The liveness check runs before the base dispatch, so even an unknown member name on a
        // closed window raises the closed-window exception.
        live();
        return AutomationObject::invoke(kind, member, args);
    }

private:
    WDTAPM *live() const
    {
        // The QPointer is null once the widget is deleted; isDestroyed also catches a window that
        // is destroyed but not yet deleted.
        if (!window_ || window_->isDestroyed())
            throw platform::bus::AutomationException(QStringLiteral("Vandrel"),
                                                     QStringLiteral("Das Projektfenster ist geschlossen."));
        return window_;
    }
    QPointer<WDTAPM> window_;
};

}  // namespace

// ---- WDTAPM_VO ----------------------------------------------------------------

WDTAPM_VO::WDTAPM_VO(Window *owner, int, std::shared_ptr<PM_DB> server, const Value &) : MyDataWindow(owner)
{
    // The layout is drawn for an 8-point font.
    QFont small = font();
    // The font is set before UseLayout so that the layout is built for 8-point text.
    small.setPointSizeF(8);
    setFont(small);
    UseLayout(ui);
    // Seven tabs with images fit the layout's width without scroll buttons.
    ui.TAB_PROJEKTE->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 3px; }"));
    SetCaption(QStringLiteral("Projektmanager"));
    SetIcon(ICOPROJEKTLADEN_VO());
    // Without a given register the window opens its own PM_DB.
    if (!server) {
        server = std::make_shared<PM_DB>();
        server->Init();
    }
    server_ = std::move(server);
    Use(server_.get());
    // The information tab takes image 0 and is selected first; WDTAPM appends tabs 1 to 6 after
    // it.
    info_ = new TAB_INFO(this);
    ui.TAB_PROJEKTE->AppendTab(Symbol("TAB_INFO"), QStringLiteral("&Projektinformationen"), info_->widget(), 0);
    ui.TAB_PROJEKTE->SelectTab(Symbol("TAB_INFO"));
    info_->Show();
}

WDTAPM_VO::~WDTAPM_VO()
{
    // Closing here as well covers a window deleted without Destroy; closeRegister returns at once
    // when there is no server.
    closeRegister();
}

void WDTAPM_VO::closeRegister()
{
    if (!server_)
        return;
    // Refresh drops the pending buffer before Close, so the information tab's unsaved edits are
    // never written.
    server_->Refresh();
    server_->Close();
}

// ---- WDTAPM -------------------------------------------------------------------

namespace {

// The project's name as the main window passes it: trimmed, upper-cased.
// The name of the project the register stands on, else the name asked for.
QString upperNameOf(const PM_DB &project, const QString &asked)
{
    // For example, a stored name "Musterweg   " gives "MUSTERWEG"; only trailing blanks are cut.
    return platform::upperCp1252(
        platform::RTrim(project.EoF() ? asked : project.FieldGet(Symbol("NAME")).toString()));
}

}  // namespace

// The comma operator writes the log line before the base class is built. upperNameOf runs twice,
// once for the log and once for name_.
WDTAPM::WDTAPM(Window *owner, const std::shared_ptr<PM_DB> &project, const QString &tab, const QString &file,
               const QString &asked)
    : WDTAPM_VO((LOGGING(QStringLiteral("Öffnen von ") + upperNameOf(*project, asked)), owner), 0, project),
      name_(upperNameOf(*project, asked))
{
    const QString &name = name_;
    // 3. The host's DDE service on release 14.
    if (CACADVERSION().contains(QLatin1String("14")))
        hostDde_ = std::make_unique<ZEMT_DDECLIENT>(this, QStringLiteral("autocad.r14.dde"));
    // 4.
    drawingStart_ = false;
    SetIcon(ICOPROJEKTOPEN());

    // 5. The project's record; the information tab follows it.
    record_ = server_->Used() && !server_->EoF() ? server_->RecNo() : 0;
    // The record-change notice makes whatever follows the server, such as the information tab,
    // reload the current record.
    server_->Notify(platform::data::kNotifyRecordChange);

    // 6. The image list serves the tab control and every page.
    images_ = std::make_shared<ImageList>(QSize(16, 16));
    // The order of these Add calls fixes the tab image numbers used in kProjectTabs.
    images_->Add(ICOACADMAP());
    images_->Add(ICOPM_TEXTE());
    images_->Add(ICOPM_TABELLEN());
    images_->Add(ICOPM_SACHDATEN());
    images_->Add(ICOPM_MULTIMEDIA());
    images_->Add(ICOPM_RASTER());
    auto *tabControl = tabs();
    tabControl->SetImageList(images_);
    tabControl->AddTipText(Symbol("TAB_INFO"), QString::fromLatin1(kInfoTabToolTip));

    // 7. Tabs 1 to 6.
    for (const ProjectTab &t : kProjectTabs) {
        const Symbol symbol(t.symbol);
        QWidget *pageWidget = nullptr;
        // An unregistered page class gives the tab an empty QWidget on the surface. A window that
        // is not a ProjectPage is shown without setup.
        if (Window *w = platform::gui::WindowClasses::Create(Symbol(t.pageClass), this)) {
            pageWidget = w->widget();
            if (auto *p = dynamic_cast<ProjectPage *>(w)) {
                p->setTYP(QString::fromLatin1(t.mask));
                // The page gets the folder from the server's current buffer, not through
                // storedFolder.
                p->setPFAD(platform::RTrim(FieldGet(Symbol(t.folderField)).toString()));
                p->setIMAGELIST(images_);
                p->setICONINDEX(t.iconIndex);
                p->CREATELISTVIEWCOLUMNS();
                p->CREATELISTVIEWITEMS();
                if (t.pageName)
                    p->setNAME(QString::fromLatin1(t.pageName));
            }
        } else {
            pageWidget = new QWidget(Surface());
        }
        pageWidget->setObjectName(QString::fromLatin1(t.symbol));
        tabControl->AppendTab(symbol, QString::fromUtf8(t.caption), pageWidget, t.tabImage);
        tabControl->AddTipText(symbol, QString::fromUtf8(t.toolTip));
    }

    // 8. The tab to show first, and a file to open there.
    if (!tab.isEmpty() && tabControl->SelectTab(Symbol(tab)) && !file.isEmpty()) {
        if (ProjectPage *p = page(Symbol(tab))) {
            p->setSTARTDATEI(file);
            p->PB_BEARBEITEN();
        }
    }

    // 9.
    SetCaption(storedName());

    // 10.
    showStatusMessage(Owner(), name + QStringLiteral(": DDE-Informationen erstellt!"));
    // The DDE service asks the window for folders through this lambda, so Destroy resets dde_
    // before the window goes.
    dde_ = std::make_unique<PROJEKTDDESERVER>(name, [this](const char *field) { return storedFolder(field); });
    dde_->serveOnBus();

    // 11., 12.
    makeActive();
    if (MainWindow *main = mainWindow())
        main->REGISTERPROJECT(this);

    // Activation: the MDI frame becomes the active sub-window.
    if (QMdiSubWindow *frame = mdiFrame()) {
        // guard() is the context object, so the connection ends with it. Only a change from
        // inactive to active calls makeActive.
        connect(frame, &QMdiSubWindow::windowStateChanged, guard(),
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                        makeActive();
                });
    }

    // 13.
    LOGGING(name + QStringLiteral(" erfolgreich geöffnet"));
}

WDTAPM::~WDTAPM() = default;

const platform::gui::Handlers &WDTAPM::handlers() const
{
    // The table is built once and shared by every WDTAPM; it adds no handlers of its own.
    static const platform::gui::Handlers table(WDTAPM_VO::handlers(), {});
    return table;
}

MainWindow *WDTAPM::mainWindow() const
{
    // Owner() is cleared when the main window is torn down first.
    return mainWindowOf(Owner());
}

QString WDTAPM::storedName() const
{
    return record_ ? platform::RTrim(server_->FieldGet(Symbol("NAME")).toString()) : QString();
}

QString WDTAPM::storedFolder(const char *field) const
{
    if (!record_)
        return {};
    // A handle of its own reads the record as stored: the shared server's
    // buffer may hold the information tab's unsaved edits.
    outside::vexaserv::MyServer stored;
    // A second handle on the same file is reached by record number. If opening it or going to
    // record_ fails, the folder is empty.
    if (!stored.Init(server_->FileSpec(), true, true) || !stored.GoTo(record_))
        return {};
    return platform::RTrim(stored.FieldGet(Symbol(field)).toString());
}

ProjectPage *WDTAPM::page(Symbol tab) const
{
    return dynamic_cast<ProjectPage *>(Window::of(tabs()->GetTabPage(tab)));
}

void WDTAPM::makeActive()
{
    MainWindow *main = mainWindow();
    if (!main)
        return;
    // The name the project was opened under: the open-project list and
    // OPENPROJECTS know it by that name even after the information tab
    // stored another one.
    const QString name = Caption();
    // The caption set in step 9 is the name that the main window's lists use.
    main->setAKTIVESPROJEKT(name);
    main->setACTIVEDOCUMENTNAME(name);
    showStatusMessage(Owner(), QStringLiteral("Ich setze die Werte für: ") + main->ACTIVEDOCUMENTNAME());
}

bool WDTAPM::QueryClose()
{
    // A close is never vetoed; it only clears the drawing-start flag.
    drawingStart_ = false;
    return true;
}

void WDTAPM::Close()
{
    MainWindow *main = mainWindow();
    // The open-project list holds the name the project was opened under.
    const int left = main ? main->REMOVEPROJEKT(Caption()) : 0;
    if (left == 0) {
        // Any error from the host is swallowed so the close goes on, and the stored host drawing
        // window is cleared.
        if (CHKOLEOPEN()) {
            try {
                ACADSETPROPERTY(Symbol("VISIBLE"), false);
            } catch (...) {
                // the close goes on whatever the host does
            }
            programGlobals().hostDrawingWindow = 0;
        }
        // With no project left, the menu item for showing the host is disabled if it exists.
        if (platform::gui::Menu *menu = main ? main->asWindow()->GetMenu() : nullptr)
            if (const int id = MENUGETID(*menu, QStringLiteral("AUTOCADANZEIGEN")))
                menu->DisableItem(id);
    }
    LOGGING(Caption() + QStringLiteral(" geschlossen!"));
    WDTAPM_VO::Close();
}

void WDTAPM::Destroy()
{
    // The DDE service is stopped first so that no folder query reaches the window while it is torn
    // down.
    if (dde_)
        dde_->DESTROY();
    dde_.reset();
    if (MainWindow *main = mainWindow()) {
        main->UNREGISTERPROJECT(this);
        main->setACTIVEDOCUMENTNAME(QString());
    }
    // The balance table and the catalogue close before the register, and the register closes last,
    // after the base Destroy.
    closeSlot();
    if (catalogue_)
        catalogue_->Close();
    catalogue_.reset();
    // The object list window goes with the project; the balance window stays.
    if (Window *list = objectListWindow())
        list->EndWindow();
    hostDde_.reset();
    WDTAPM_VO::Destroy();
    closeRegister();
}

std::shared_ptr<platform::bus::AutomationObject> WDTAPM::automationObject()
{
    // The object is created on first use and then shared; SKIPDB and the SHOW members return this
    // same object.
    if (!automation_)
        automation_ = std::make_shared<ProjectAutomation>(this);
    return automation_;
}

WDTAPM *openProjectWindow(MainWindow *owner, const std::shared_ptr<PM_DB> &project, const QString &tab,
                          const QString &file, const QString &name)
{
    // The drawings tab reads the drawing register.
    CHKZEICHNUNGSDB();
    return new WDTAPM(owner->asWindow(), project, tab, file, name);
}

}  // namespace vandrel
