/*
 * Opens the catalogue server and names the window after the profile whose DATEI matches the
 * catalogue's table. It then builds the key tree and creates the eleven tab pages from
 * kObjVerwTabs, showing progress on the main window's bar, and links only the shown page to the
 * server. Selecting a tree item asks the save question first and then seeks the server to the
 * item's key; refusing puts the old item back. The sticky changed_ flag is checked once a second
 * by a timer and on state notifications, and it drives the Apply button and the tab images.
 * building_ and reselecting_ let the selection handler pass through tree changes the code makes
 * itself, while closing asks the save question, unlinks every page and closes the server.
 */
#include "wdtaobjverw.h"

#include "vandrel/base/openedwindow.h"

#include "keytree.h"
#include "linetypes.h"
#include "wdtaobjverwart.h"
#include "wdtaobjverwlayer.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/shellwindow.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/treeview.h"
#include "tolvadb/dbobjprof.h"
#include "tolvadb/dbobjverw.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programglobals.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProgressBar>
#include <QTimerEvent>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using namespace std::chrono_literals;

// The order gives the page numbers, where current_ counts from 1 at "ART": the constructor selects
// and links that first entry, and "SBL" stands fourth, which the topology page's kSymbolPage
// relies on.
const std::array<ObjVerwTab, kObjVerwPages> kObjVerwTabs = {{
    {"ART", "Topologie", "Festsetzungsart", "WDTAOBJVERWART"},
    {"DARSTELLUNG", "flächenhaft", "flächenhafte Festsetzungen parametrisieren", "WDTAOBJVERWDARSTELLUNG"},
    {"DARSTELL_LIN", "linear", "lineare Festsetzungen parametrisieren", "WDTAOBJVERWDARSTELLUNGLIN"},
    {"SBL", "Symbol",
     "Symbol für flächenhafte Festsetzungen mit Symbol und punktförmige Festsetzungen auswählen",
     "WDTAOBJVERWSYMBOLE"},
    {"SCHRAFFUR", "Schraffur", "Schraffuren für flächenhafte Festsetzungen einstellen", "WDTAOBJVERWSCHRAFF"},
    {"RS", "Randsignaturen", "Randsignaturen parametrisieren", "WDTAOBJVERWRS"},
    {"VP", "versetzte Polylinien", "versetzte Polyliniene parametrisieren", "WDTAOBJVERWVP"},
    {"BS", "breite/schmale Darst.", "Parameter für breite und schmale Darstellung einstellen",
     "WDTAOBJVERWDARSTELLUNGBS"},
    {"RSPOLY", "Randsign. mit Polylinie", "Randsignaturen mit Polylinienabschnitten parametrisieren",
     "WDTAOBJVERWDARSTRSPOLY"},
    {"LAYER", "Layer", "Layereinstellungen (Farben, Linientypen,...)", "WDTAOBJVERWLAYER"},
    {"INFO", "Info", "Rechtsgrundlagen und Informationen zur Festsetzung eingeben", "WDTAOBJVERWINFO"},
}};

namespace {

// The window icon is the key tree's root image.
QIcon ICOFS2()
{
    return keyTreeImages()->Image(1);
}

// The tab images: 1 red (nothing to edit on the page), 2 green.
platform::gui::ImageListRef tabImages()
{
    // Red is added first and green second, so the loop order fixes the image numbers ICOOVRED and
    // ICOOVGREEN use.
    auto images = std::make_shared<platform::gui::ImageList>(QSize(8, 8));
    for (const QColor &colour : {QColor(220, 0, 0), QColor(0, 170, 0)}) {
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colour.darker(150));
        painter.setBrush(colour);
        // The half-pixel offset with a diameter of 7 keeps the antialiased rim inside the 8 by 8
        // pixmap.
        painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
        // The painter is ended before the pixmap is handed to QIcon, so all drawing is finished by
        // then.
        painter.end();
        images->Add(QIcon(pixmap));
    }
    return images;
}
constexpr int ICOOVRED = 1;
constexpr int ICOOVGREEN = 2;

const Symbol &codeField()
{
    // Built once on first use and shared by every CODE_NR access, whereas the TYPUS accessors
    // build their symbol on each call.
    static const Symbol s("CODE_NR");
    return s;
}

}  // namespace

// ---- WDTAOBJVERW_VO -------------------------------------------------------------

WDTAOBJVERW_VO::WDTAOBJVERW_VO(Window *owner, int, tolvadb::dbObjVerw *server, const Value &) : MyDataWindow(owner)
{
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    UseLayout(ui);
    SetCaption(QStringLiteral("Objektverwaltung"));
    // Without a given server the window makes its own; ownServer_ keeps it alive as long as the
    // window, and server_ points at whichever one is in use.
    if (!server) {
        ownServer_ = std::make_unique<tolvadb::dbObjVerw>();
        ownServer_->Init();
        server = ownServer_.get();
    }
    server_ = server;
    // Only a server with an open table is linked; opened() tests the same Used() later.
    if (server_->Used())
        Use(server_);
}

WDTAOBJVERW_VO::~WDTAOBJVERW_VO()
{
    Unlink();
}

Value WDTAOBJVERW_VO::CODE_NR() const
{
    // Without a server the value is empty, and setCODE_NR below then stores nothing.
    return server_ ? server_->FieldGet(codeField()) : Value();
}

void WDTAOBJVERW_VO::setCODE_NR(const Value &v)
{
    if (server_)
        server_->FieldPut(codeField(), v);
}

Value WDTAOBJVERW_VO::TYPUS() const
{
    return server_ ? server_->FieldGet(Symbol("TYPUS")) : Value();
}

void WDTAOBJVERW_VO::setTYPUS(const Value &v)
{
    if (server_)
        server_->FieldPut(Symbol("TYPUS"), v);
}

// ---- WDTAOBJVERW ----------------------------------------------------------------

WDTAOBJVERW::WDTAOBJVERW(Window *owner) : WDTAOBJVERW_VO(owner)
{
    setObjectName(QStringLiteral("WDTAOBJVERW"));
    // 1.
    const QCursor ownerPointer = owner ? owner->Pointer() : QCursor();
    // The owner's cursor is saved first, so both the early return and the normal end can put it
    // back.
    if (owner)
        owner->SetPointer(QCursor(Qt::WaitCursor));
    state_.BUSY = true;
    // 2., 3.
    tolvadb::dbObjProf profiles;
    // A failed profile table closes the catalogue server, which makes opened() false and sends the
    // constructor down the early return below; a catalogue that is already closed gets no report.
    if (!profiles.Init() && opened()) {
        // Without the profiles the current one is not known, and the
        // catalogue opened may be another's: the window says why and does
        // not open.
        tolvadb::reportOpenFailure(profiles, platform::xbase::Table::resolveTableName(QStringLiteral("OBJPROF")),
                                   owner ? owner->widget() : nullptr);
        server_->Close();
    }
    changed_ = false;
    SetIcon(ICOFS2());
    if (!opened()) {
        if (owner)
            owner->SetPointer(ownerPointer);
        state_.BUSY = false;
        return;
    }
    catalogueServer()->Owner(this);
    // 4. One read of the support path serves both lists.
    supportPath_ = hostSupportPath();
    lineTypes_ = READLINETYPES(supportPath_, hostMeasurement());
    // 5.
    treeChanged_ = false;
    // 6. The profile whose table this is names the window.
    const QString table =
        platform::upperCp1252(platform::fileNamePart(catalogueServer()->FileSpec()).section(u'.', 0, 0));
    QString profile;
    if (profiles.Used()) {
        // The first profile whose right-trimmed, upper-cased DATEI equals the table wins; with no
        // match the name stays empty and the caption ends in " []".
        for (profiles.GoTop(); !profiles.EoF(); profiles.Skip(1)) {
            if (platform::upperCp1252(platform::RTrim(profiles.FieldGet(Symbol("DATEI")).toString())) == table) {
                profile = platform::RTrim(profiles.FieldGet(Symbol("NAME")).toString());
                break;
            }
        }
    }
    SetCaption(Caption() + QStringLiteral(" [") + profile + u']');
    profiles.Close();
    // 7.-9.
    LOGGING(QStringLiteral("Objektverwaltung öffnen (") + Caption() + u')');
    INITTREEVIEW();
    INITDATA();
    LOGGING(QStringLiteral("Objektverwaltung öffnen (") + Caption() + QStringLiteral(") Daten gelesen"));
    // 10.
    TVFESTSETZ()->Expand(keyTreeRoot());
    catalogueServer()->GoTop();
    ui.CODE_NR->setEnabled(false);
    // 11., 12. Pages, tabs and tool tips, each step shown on the progress bar.
    QProgressBar *bar = progressBar();
    if (bar)
        bar->show();
    repaint();
    int done = 0;
    // createPages calls this 11 × 3 = 33 times, so the bar reaches 100 at the last step; after the
    // 11 page creations it shows 11*100/33 = 33.
    const auto step = [&] {
        ++done;
        if (bar) {
            bar->setValue(done * 100 / 33);
            repaint();
        }
    };
    createPages(step);
    // 13.
    if (bar)
        bar->hide();
    // "ART" becomes page 1 in current_; the loop unlinks pages 2 to 11 (list positions from 1),
    // and LINKCURRENTTAB then links page 1 at position 0.
    TABCONTROL()->SelectTab(Symbol("ART"));
    current_ = 1;
    for (int i = 1; i < pages_.size(); ++i)
        pages_[i]->Unlink();
    LINKCURRENTTAB();
    // 14.
    setStatusText(QStringLiteral("Ich habe ") + QString::number(catalogueServer()->RecCount()) +
                  QStringLiteral(" Objekte geladen!"));
    // 15.
    CHKPBSAVE();
    // 16.
    if (owner)
        owner->SetPointer(ownerPointer);
    state_.BUSY = false;
    // 17.
    StartTimer(kCheckTimer, 1000ms);
}

bool WDTAOBJVERW::opened() const
{
    return server_ && server_->Used();
}

const platform::gui::Handlers &WDTAOBJVERW::handlers() const
{
    static const platform::gui::Handlers table(WDTAOBJVERW_VO::handlers(), {
                                                                               VANDREL_HANDLER(WDTAOBJVERW, CHKPBSAVE),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBDRAW),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBABBRUCH),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBNEU),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBCOPY),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBLOESCHEN),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBSAVE),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBSUCHEN),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBSUCHENAME),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBZURUECK),
                                                                               VANDREL_HANDLER(WDTAOBJVERW, PBVOR),
                                                                           });
    return table;
}

tolvadb::dbObjVerw *WDTAOBJVERW::catalogueServer() const
{
    return server_;
}

void WDTAOBJVERW::createPages(const std::function<void()> &step)
{
    // Each tab needs three passes (creation, tab entry, tool tip), and each pass steps the
    // progress once.
    for (const ObjVerwTab &t : kObjVerwTabs) {
        pages_.append(createPage(t.pageClass));
        step();
    }
    MYTABCONTROL *tabs = TABCONTROL();
    tabs->SetImageList(tabImages());
    for (int i = 0; i < kObjVerwPages; ++i) {
        const ObjVerwTab &t = kObjVerwTabs[size_t(i)];
        pages_[i]->setObjectName(QString::fromLatin1(t.symbol));
        // Every tab starts green; CHKIMAGES turns a tab red once its page has all controls
        // disabled.
        tabs->APPENDTAB(Symbol(t.symbol), QString::fromUtf8(t.caption), pages_[i], ICOOVGREEN);
        step();
    }
    for (const ObjVerwTab &t : kObjVerwTabs) {
        tabs->AddTipText(Symbol(t.symbol), QString::fromUtf8(t.toolTip));
        step();
    }
}

ObjVerwPage *WDTAOBJVERW::createPage(const char *pageClass)
{
    // When the class yields no window, or a window that is not an ObjVerwPage, that window's frame
    // is deleted and a page without controls takes its place, so pages_ always gets eleven
    // entries.
    if (Window *w = platform::gui::WindowClasses::Create(Symbol(pageClass), this)) {
        if (auto *page = dynamic_cast<ObjVerwPage *>(w))
            return page;
        delete w->frame();
    }
    return new ObjVerwPage(this, 0);
}

void WDTAOBJVERW::repaint()
{
    // Pending paint and timer events run, but input is excluded, so no click can reach a handler
    // in the middle of a long step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QProgressBar *WDTAOBJVERW::progressBar() const
{
    MainWindow *main = mainWindowOf(Owner());
    return main ? main->SHELLPROGBAR() : nullptr;
}

void WDTAOBJVERW::setStatusText(const QString &text)
{
    showStatusMessage(Owner(), text);
}

void WDTAOBJVERW::INITTREEVIEW()
{
    TVFESTSETZ()->SetLabelEditing(false);
    TVFESTSETZ()->SetImageList(keyTreeImages());
}

void WDTAOBJVERW::INITDATA()
{
    if (!opened())
        return;
    // The walk moves the server; no selection the tree reports meanwhile
    // may move it as well.
    building_ = true;
    // The pages are left unlinked during the walk; this method relinks none of them, and the
    // constructor links page 1 afterwards.
    UNLINKALLTABS();
    setStatusText(QStringLiteral("Ich lade die Objekte"));
    QProgressBar *bar = progressBar();
    if (bar) {
        bar->setValue(0);
        bar->show();
    }
    buildKeyTree(*TVFESTSETZ(), *catalogueServer(), [bar](long done, long total) {
        if (!bar)
            return;
        // With no records the bar shows 100; for example 250 of 1000 gives 25, and the bar is only
        // repainted when the percentage moves.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent != bar->value()) {
            bar->setValue(percent);
            repaint();
        }
    });
    if (bar)
        bar->hide();
    building_ = false;
}

void WDTAOBJVERW::renewTree()
{
    tolvadb::dbObjVerw *server = catalogueServer();
    // The entry the window stood on, as its tree still shows it: the table
    // stands on the record of the same number, which in new files may be
    // another entry.
    const platform::gui::TreeViewItem *shown = TVFESTSETZ()->GetSelectedItem();
    // When nothing or only the root is selected, the key comes from the current record's CODE_NR,
    // trimmed and upper-cased.
    const QString key = shown && shown->NameSym() != keyTreeRoot()
                            ? shown->Name()
                            : platform::upperCp1252(platform::AllTrim(FieldGet(codeField()).toString()));
    building_ = true;
    buildKeyTree(*TVFESTSETZ(), *server);
    building_ = false;
    // The whole key: a seek finds an entry that only begins with it.
    if (key.isEmpty() || !server->Seek(Value(key)) ||
        platform::upperCp1252(platform::AllTrim(FieldGet(codeField()).toString())) != key)
        server->GoTop();
    // The flag makes the selection handler let the programmatic reselection through without the
    // save question.
    reselecting_ = true;
    selectCurrentItem();
    reselecting_ = false;
}

void WDTAOBJVERW::UNLINKALLTABS()
{
    for (ObjVerwPage *page : pages_)
        page->Unlink();
}

void WDTAOBJVERW::LINKCURRENTTAB()
{
    // current_ counts from 1; a value out of range (0 after a tab control with no current tab)
    // links nothing.
    if (current_ >= 1 && current_ <= pages_.size())
        pages_[current_ - 1]->Use(Server());
}

void WDTAOBJVERW::CHKPBSAVE()
{
    if (tolvadb::dbObjVerw *server = catalogueServer(); server && server->Used())
        changed_ = changed_ || server->table().Changed();
    switchEnabled(ui.PBSAVE, changed_);
    CHKIMAGES();
}

void WDTAOBJVERW::CHKIMAGES()
{
    const QList<QWidget *> &tabPages = TABCONTROL()->ATABS();
    const std::vector<Symbol> &names = TABCONTROL()->ANAMESYM();
    for (qsizetype i = 0; i < tabPages.size(); ++i) {
        // Every ObjVerwPage among the tab widgets rechecks its controls before its image is read,
        // so the colour matches the new enabled state.
        if (auto *page = qobject_cast<ObjVerwPage *>(tabPages[i]))
            page->Notify(kNotifyRecheck);
        // Tabs beyond the created pages or the name list keep their image.
        if (i >= pages_.size() || size_t(i) >= names.size())
            continue;
        SETIMAGE(names[size_t(i)], pages_[i]->ALLCONTROLSDISABLED() ? ICOOVRED : ICOOVGREEN);
    }
}

void WDTAOBJVERW::SETIMAGE(Symbol tab, int image)
{
    // The image is only set when it differs, so the once-a-second check does not redraw the tabs
    // each time.
    if (TABCONTROL()->TabImage(tab) != image)
        TABCONTROL()->SetTabImage(tab, image);
}

bool WDTAOBJVERW::SAVERECORD()
{
    // Without changes there is no question, and the caller may leave the entry.
    if (!changed_)
        return true;
    const platform::MessageAnswer answer = platform::messages().show(
        platform::MessageKind::QuestionYesNoCancel, QStringLiteral("Objektverwaltung"),
        QStringLiteral("Soll ich die geänderten Daten speichern?"), widget());
    tolvadb::dbObjVerw *server = catalogueServer();
    switch (answer) {
    case platform::MessageAnswer::Yes: {
        markUserModified();
        // Another station holding the record: nothing is written, the changes
        // stay and the entry is not left.
        if (!writeRecord())
            return false;
        changed_ = false;
        // Yes writes and No discards, and both clear the flag and refresh the server; only Cancel
        // or a refused write keeps both.
        server->Refresh();
        return true;
    }
    case platform::MessageAnswer::No:
        changed_ = false;
        server->Refresh();
        return true;
    default:
        // Cancel keeps the changes and the entry.
        return false;
    }
}

void WDTAOBJVERW::Notify(int code, const Value &description)
{
    WDTAOBJVERW_VO::Notify(code, description);
    // The base class handles the notification first; then a state change rechecks the Apply
    // button, a record change derives the shared state from the record, and a file change rebuilds
    // the tree unless a build is running.
    if (code == kNotifyStateChanged)
        CHKPBSAVE();
    else if (code == platform::data::kNotifyRecordChange && Server())
        state_.derive(*Server());
    else if (code == platform::data::kNotifyFileChange && !building_ && opened())
        renewTree();
    // After any notification, drawing is allowed only for a current key that is not a group key.
    const QString key = platform::AllTrim(FieldGet(codeField()).toString());
    switchEnabled(ui.PBDRAW, !isGroupKey(key));
}

bool WDTAOBJVERW::Dispatch(QEvent *event)
{
    // Only the check timer's id, and only while that timer is still set, triggers the check; every
    // event goes on to the base class.
    if (event->type() == QEvent::Timer && static_cast<QTimerEvent *>(event)->timerId() == kCheckTimer &&
        HasTimer(kCheckTimer))
        CHKPBSAVE();
    return WDTAOBJVERW_VO::Dispatch(event);
}

void WDTAOBJVERW::TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e)
{
    // Selections made by the build or by reselection go to the base class without the save
    // question or a seek.
    if (building_ || reselecting_) {
        WDTAOBJVERW_VO::TreeViewSelectionChanged(e);
        return;
    }
    if (!SAVERECORD()) {
        // Back to the entry the window stays on, without a second question.
        reselecting_ = true;
        // The old item is selected again under reselecting_, so this handler takes that change
        // without asking again; with no old item the new selection stays shown.
        if (e.oldItem)
            TVFESTSETZ()->SelectItem(e.oldItem);
        reselecting_ = false;
        return;
    }
    WDTAOBJVERW_VO::TreeViewSelectionChanged(e);
    if (e.newItem && opened())
        catalogueServer()->Seek(Value(platform::upperCp1252(e.newItem->Name())));
}

void WDTAOBJVERW::TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e)
{
    WDTAOBJVERW_VO::TreeViewMouseButtonDoubleClick(e);
    if (!e.item || e.item->NameSym() == keyTreeRoot() || !opened())
        return;
    // The group test reads the current record, which the single-click selection has normally moved
    // to the item already.
    if (isGroupKey(platform::AllTrim(FieldGet(codeField()).toString())))
        return;
    catalogueServer()->Seek(Value(platform::upperCp1252(e.item->Name())));
    PBDRAW();
}

void WDTAOBJVERW::TabSelect(const platform::gui::TabSelectEvent &e)
{
    WDTAOBJVERW_VO::TabSelect(e);
    // The tab control counts from 0, while pages are counted from 1.
    switchLinkedPage(TABCONTROL()->currentIndex() + 1);
}

void WDTAOBJVERW::switchLinkedPage(int index)
{
    // The old page is unlinked before the new one is linked, so at most one page follows the
    // server; the record-change notification makes the new page load the current record.
    if (current_ >= 1 && current_ <= pages_.size())
        pages_[current_ - 1]->Unlink();
    if (index >= 1 && index <= pages_.size()) {
        pages_[index - 1]->Use(Server());
        pages_[index - 1]->Notify(platform::data::kNotifyRecordChange);
    }
    current_ = index;
}

bool WDTAOBJVERW::QueryClose()
{
    // A refused save question keeps the window open.
    if (!SAVERECORD())
        return false;
    // The pages are unlinked before the server closes, so no linked page is left on a closed
    // table.
    UNLINKALLTABS();
    if (tolvadb::dbObjVerw *server = catalogueServer())
        server->Close();
    return WDTAOBJVERW_VO::QueryClose();
}

void WDTAOBJVERW::Destroy()
{
    // The timer is stopped first, so no check runs on the cleared page list.
    KillTimer(kCheckTimer);
    copy_ = Value();
    supportPath_.clear();
    lineTypes_.clear();
    pages_.clear();
    LOGGING(QStringLiteral("Objektverwaltung schliessen (") + Caption() + u')');
    WDTAOBJVERW_VO::Destroy();
}

void registerCatalogueWindow()
{
    // The two page classes are registered here too, so createPage finds them and does not fall
    // back to a page without controls.
    registerOpenedWindow<WDTAOBJVERW>("WDTAOBJVERW");
    registerTopologyPage();
    registerLayerPage();
}

}  // namespace vandrel
