/*
 * The drawings page of the project window. TAB_ZEICHNUNGEN lays out the controls under their names
 * and binds them to a drawing register server, either the one passed in or one it opens itself.
 * TAB_ZEICHN fills the page: a show, or a delayed request from the folder watcher or frame
 * activation, runs rescan. Rescan rereads the project's folders, refills the file list and brings
 * the register in step with the folder's *.DWG files. Selecting a file filters the register to
 * that project and name; showSelection then refreshes the preview, the date list and the undated
 * row. goToRecord places the register and decides whether the note edit is writable. View, file
 * type, preview and note mode persist in the user registry under settingsKey keys.
 */
#include "vandrel/projects/tab_zeichn.h"

#include "outside/vexastd/mydir.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "tolvadb/balancetables.h"
#include "tolvadb/dbzeichn.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/programglobals.h"
#include "vexaclas/core/registry.h"
#include "vandrel/base/pictures.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/projects/filelistpages.h"
#include "vandrel/projects/pm_menu.h"
#include "vexaclas/mylistview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTimerEvent>
#include <QTreeView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ListView;
using platform::gui::ListViewItem;

namespace {

// Register name that no drawing has: the register shows no record until a
// drawing is chosen.
const QString kNoDrawing = QStringLiteral("XYZXXYYZZ112");

// Registry root for every setting this page reads or writes.
const Value kUser(Symbol("CU"));

using filelist::settingsKey;

// Gives a control its object name and, optionally, a tooltip, then returns the control so creating
// and naming fit in one expression. The handlers below compare e.name against these names.
template <class T>
T *named(T *control, const char *name, const char *toolTip = nullptr)
{
    control->setObjectName(QString::fromLatin1(name));
    if (toolTip)
        control->setToolTip(QString::fromUtf8(toolTip));
    return control;
}

QPushButton *button(const char *name, const char *caption, const char *toolTip)
{
    return named(new QPushButton(QString::fromUtf8(caption)), name, toolTip);
}

QRadioButton *radio(const char *name, const char *caption, const char *toolTip)
{
    return named(new QRadioButton(QString::fromUtf8(caption)), name, toolTip);
}

}  // namespace

// Without a server, the page opens its own register. Only then is an open failure reported, so a
// server passed in is taken as it is.
TAB_ZEICHNUNGEN::TAB_ZEICHNUNGEN(Window *owner, std::shared_ptr<tolvadb::dbZeichn> server)
    : MyDataWindow(owner), register_(std::move(server))
{
    SetCaption(QStringLiteral("DataWindow Caption"));
    if (!register_) {
        register_ = std::make_shared<tolvadb::dbZeichn>();
        register_->Init();
        // The drawings are listed from their folder, but without the register
        // none shows its dates and notes: the page says why.
        if (!register_->Used())
            tolvadb::reportOpenFailure(*register_, tolvadb::programFile(QStringLiteral("ZEICHN.DBF")),
                                       owner ? owner->widget() : nullptr);
    }

    // Grid layout: column 0 holds the file list over both rows; column 1 holds the information box
    // above a bottom row of type and view boxes; column 2 holds the command buttons.
    QWidget *surface = Surface();
    auto *grid = new QGridLayout(surface);

    LV_DATEIEN = named(new vexaclas::MyListView, "LV_DATEIEN");
    grid->addWidget(LV_DATEIEN, 0, 0, 2, 1);

    GRB1 = named(new QGroupBox(QStringLiteral("Zeichnungsinformation")), "GRB1");
    auto *info = new QGridLayout(GRB1);
    FTNAME = named(new QLabel(QStringLiteral("<Zeichnung wählen>")), "FTNAME");
    CHKVORANSICHT = named(new QCheckBox(QStringLiteral("Voransicht")), "CHKVORANSICHT",
                          "Zeichnungsvoransicht anzeigen/verbergen");
    LVDATUM = named(new vexaclas::MyListView, "LVDATUM", "Liste der Änderungen");
    RDBDETAIL = radio("RDBDETAIL", "Detailinfo", "Notiz für jedes Bearbeitungsdatum");
    RDBGESAMT = radio("RDBGESAMT", "Übersicht", "Notiz für Zeichnung allgemein");
    // The button ids 1 (detail) and 2 (overview) are the values noteMode_ keeps and the registry
    // stores under "Detailinfo".
    RBGDETAIL = new QButtonGroup(GRB1);
    RBGDETAIL->setObjectName(QStringLiteral("RBGDETAIL"));
    RBGDETAIL->addButton(RDBDETAIL, 1);
    RBGDETAIL->addButton(RDBGESAMT, 2);
    ZINFO = named(new QPlainTextEdit, "ZINFO");
    OCXPREVIEW = named(new DWGCTRL, "OCXPREVIEW");
    // The preview beside the dates and the note: the page is as low as the
    // project window's tabs allow.
    OCXPREVIEW->setMinimumSize(120, 90);
    LVDATUM->setMinimumHeight(60);
    ZINFO->setMinimumHeight(40);
    auto *noteModes = new QHBoxLayout;
    noteModes->addWidget(RDBDETAIL);
    noteModes->addWidget(RDBGESAMT);
    info->addWidget(FTNAME, 0, 0);
    info->addWidget(CHKVORANSICHT, 0, 1);
    info->addWidget(OCXPREVIEW, 1, 0, 3, 1);
    info->addWidget(LVDATUM, 1, 1);
    info->addLayout(noteModes, 2, 1);
    info->addWidget(ZINFO, 3, 1);
    info->setColumnStretch(0, 1);
    info->setColumnStretch(1, 1);
    grid->addWidget(GRB1, 0, 1);

    PB_NEU_ = button("PB_NEU", "&Neu erstellen", "Neue Zeichnung erstellen");
    PB_BEARBEITEN_ = button("PB_BEARBEITEN", "Ö&ffnen", "markierte Zeichnung öffnen");
    PBFLAECHE_ = button("PBFLAECHE", "&Bilanz", "Flächen- und Längenbilanz für markierte Zeichnung");
    PBZUORDNEN_ = button("PBZUORDNEN", "&Zuordnen",
                        "markierte Zeichnung dem aktuellen Projekt für eine Abfrage zuordnen");
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {PB_NEU_, PB_BEARBEITEN_, PBFLAECHE_, PBZUORDNEN_})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2);
    auto *bottom = new QHBoxLayout;
    grid->addLayout(bottom, 1, 1, 1, 2);

    GB_TYP = named(new QGroupBox(QStringLiteral("Dateityp")), "GB_TYP");
    auto *typ = new QVBoxLayout(GB_TYP);
    CB_TYP = named(new QComboBox, "CB_TYP", "Typ der aufzulistenden Dateien");
    typ->addWidget(CB_TYP);
    bottom->addWidget(GB_TYP);

    auto *views = named(new QGroupBox(QStringLiteral("&Ansicht")), "GB_ANSICHT");
    auto *viewLayout = new QVBoxLayout(views);
    RB_GROSS = radio("RB_GROSS", "&Große Symbole", "Große Symbole anzeigen");
    RB_KLEIN = radio("RB_KLEIN", "&Kleine Symbole", "Kleine Symbole anzeigen");
    RB_LISTE = radio("RB_LISTE", "&Liste", "Listenform anzeigen");
    RB_DETAIL = radio("RB_DETAIL", "&Details", "Detaillierte Informationen anzeigen");
    RBG_ANSICHT = new QButtonGroup(views);
    RBG_ANSICHT->setObjectName(QStringLiteral("RBG_ANSICHT"));
    // Ids 1 to 4 go to large icons, small icons, list and details in that order. VIEWICONS to
    // VIEWDETAIL and setView use the same numbers.
    int value = 0;
    for (QRadioButton *b : {RB_GROSS, RB_KLEIN, RB_LISTE, RB_DETAIL}) {
        RBG_ANSICHT->addButton(b, ++value);
        viewLayout->addWidget(b);
    }
    bottom->addWidget(views);
    // The file list and the information box share the width 2:3; only row 0 grows, so the bottom
    // row keeps its height.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(0, 1);

    // The register is bound last, once every control exists.
    ControlsCreated();
    Use(register_.get());
}

TAB_ZEICHNUNGEN::~TAB_ZEICHNUNGEN()
{
    // The controls let go of the server before it closes.
    Unlink();
}

// SETPATHS runs first so attributeFolder_ is set before any selection asks for a balance table.
TAB_ZEICHN::TAB_ZEICHN(Window *owner, std::shared_ptr<tolvadb::dbZeichn> server)
    : TAB_ZEICHNUNGEN(owner, std::move(server))
{
    SETPATHS();
    OCXPREVIEW->CreateEmbedding(QString::fromLatin1(DWGCTRL::kProgId));
    OCXPREVIEW->SetAllowScale(true);
    // A sorted list: "*.*" comes first whatever the order of filling.
    QStringList types = {QStringLiteral("*.DWG"), QStringLiteral("*.DXF"), QStringLiteral("*.TCD"),
                         QStringLiteral("*.*")};
    // '*' sorts before letters, so the combo reads "*.*", "*.DWG", "*.DXF", "*.TCD".
    types.sort(Qt::CaseInsensitive);
    CB_TYP->addItems(types);
    RB_GROSS->setChecked(true);
    for (QPushButton *b : {PB_BEARBEITEN_, PBZUORDNEN_, PBFLAECHE_})
        b->setEnabled(false);
    // No drawing chosen yet: the note edit shows no record.
    filterNoDrawing();
    LVDATUM->ViewAs(ListView::Mode::Report);
    ZINFO->setReadOnly(true);
    // The preview is on only for a stored 1; a missing or other value leaves it off.
    preview_ = vexaclas::RegistryReadInt(kUser, settingsKey("Tabzeichnung"), QStringLiteral("Voransicht")) == 1;
    CHKVORANSICHT->setChecked(preview_);
    noteMode_ = vexaclas::RegistryReadInt(kUser, settingsKey("Tabzeichnung"), QStringLiteral("Detailinfo"));
    // A stored mode with no button of that id, such as 0 or 3, checks neither radio and is kept as
    // 0. Clicking a date then shows the undated row, as in overview mode.
    if (QAbstractButton *b = RBGDETAIL->button(noteMode_))
        b->setChecked(true);
    else
        noteMode_ = 0;

    menu_ = new PM_MENU(*this, *this);
    LV_DATEIEN->SetContextMenu(menu_);
    // A change in the watched folder or file only requests a rescan, so a burst of changes ends in
    // one rescan.
    watcher_ = filelist::makeWatcher(this, [this] { requestRescan(); });
}

TAB_ZEICHN::~TAB_ZEICHN() = default;

const platform::gui::Handlers &TAB_ZEICHN::handlers() const
{
    // Built once and shared by all instances, chaining the base class's handlers before this
    // page's own.
    static const platform::gui::Handlers table(MyDataWindow::handlers(), {
                                                                             VANDREL_HANDLER(TAB_ZEICHN, VIEWICONS),
                                                                             VANDREL_HANDLER(TAB_ZEICHN, VIEWSMALLICONS),
                                                                             VANDREL_HANDLER(TAB_ZEICHN, VIEWLIST),
                                                                             VANDREL_HANDLER(TAB_ZEICHN, VIEWDETAIL),
                                                                             VANDREL_HANDLER(TAB_ZEICHN, PB_BEARBEITEN),
                                                                         });
    return table;
}

// findText gives -1 for a mask not in the combo, and that leaves no item current. typ_ still keeps
// the mask and the list is filtered by it.
void TAB_ZEICHN::setTYP(const QString &mask)
{
    typ_ = mask;
    const int index = CB_TYP->findText(mask);
    CB_TYP->setCurrentIndex(index);
}

// One image list serves both icon sizes.
void TAB_ZEICHN::setIMAGELIST(platform::gui::ImageListRef images)
{
    LV_DATEIEN->SetLargeImageList(images);
    LV_DATEIEN->SetSmallImageList(images);
}

// Empty when the owner is not a data window or has no server. RTrim and trimmed strip the field's
// padding on both sides.
QString TAB_ZEICHN::projectField(const char *field) const
{
    auto *project = dynamic_cast<platform::gui::DataWindow *>(Owner());
    if (!project || !project->Server())
        return {};
    return platform::RTrim(project->Server()->FieldGet(Symbol(field)).toString()).trimmed();
}

// Only S_PFAD is kept. Z_PFAD is read fresh by REFRESHDWGINFO and SHOWVORANSICHT each time.
void TAB_ZEICHN::SETPATHS()
{
    attributeFolder_ = projectField("S_PFAD");
}

QString TAB_ZEICHN::drawingsFolder() const
{
    return filelist::listedFolder(pfad_);
}

void TAB_ZEICHN::CREATELISTVIEWCOLUMNS()
{
    LV_DATEIEN->AddColumn(Symbol("Name"), QStringLiteral("Name"), 15, Qt::AlignLeft);
    LV_DATEIEN->AddColumn(Symbol("Groesse"), QStringLiteral("Größe"), 6, Qt::AlignRight);
    LV_DATEIEN->AddColumn(Symbol("Datum"), QStringLiteral("Geändert am"), 8, Qt::AlignRight);
    LV_DATEIEN->AddColumn(Symbol("Uhrzeit"), QStringLiteral("Geändert um"), 8, Qt::AlignRight);
    LVDATUM->AddColumn(Symbol("Z_Datum"), QStringLiteral("Änderung vom"), 9, Qt::AlignLeft);
    LVDATUM->AddColumn(Symbol("Z_Satz"), QString(), 0, Qt::AlignLeft);
    // The record number is for the page, not the user; sizing the columns
    // to their contents must not bring it out.
    LVDATUM->reportView()->setColumnHidden(LVDATUM->ColumnIndex(Symbol("Z_Satz")) - 1, true);
    LV_DATEIEN->SaveCaption();
    LVDATUM->SaveCaption();
    // Image 1: the date has a note, 2: it has none.
    auto notes = std::make_shared<platform::gui::ImageList>();
    notes->Add(QIcon(pictures::drawIcon(pictures::info, 16)));
    notes->Add(QIcon(pictures::drawIcon(pictures::question, 16)));
    LVDATUM->SetLargeImageList(notes);
    LVDATUM->SetSmallImageList(notes);
}

// After the refill, a selection whose file is no longer listed is cleared. The watch is then
// renewed for the new folder and selection.
void TAB_ZEICHN::CREATELISTVIEWITEMS()
{
    filelist::refill(LV_DATEIEN, pfad_, typ_, iconIndex_);
    if (selected_ && !itemNamed(selectedName_))
        clearSelection();
    watch();
}

ListViewItem *TAB_ZEICHN::itemNamed(const QString &name) const
{
    return filelist::itemNamed(LV_DATEIEN, name);
}

// The predicate and text are stored so REFRESHDWGINFO can put the filter back after clearing it.
// The table predicate gets the trimmed Z_NAME and P_NR of each row. It captures a copy of filter_,
// so a later setRegisterFilter replaces it rather than changing it.
void TAB_ZEICHN::setRegisterFilter(std::function<bool(const QString &, long)> keep, const QString &text)
{
    filter_ = std::move(keep);
    filterText_ = text;
    if (tolvadb::dbZeichn *reg = registerServer())
        reg->table().SetFilter(
            [keep = filter_](const platform::xbase::Table &t) {
                return keep(t.FieldGetTrim(Symbol("Z_NAME")).toString(), long(t.FieldGet(Symbol("P_NR")).toInteger()));
            },
            text);
}

// 0 when the owner is not a data window or has no server.
long TAB_ZEICHN::projectNumber() const
{
    auto *project = dynamic_cast<platform::gui::DataWindow *>(Owner());
    return project && project->Server() ? long(project->Server()->FieldGet(Symbol("P_NR")).toInteger()) : 0;
}

void TAB_ZEICHN::REFRESHDWGINFO()
{
    tolvadb::dbZeichn *reg = registerServer();
    const QString zPfad = projectField("Z_PFAD");
    // Only an absolute Z_PFAD is scanned. A relative or empty one gives no rows, and the register
    // is left as it is.
    const platform::ArrayRef rows =
        QDir::isAbsolutePath(zPfad) ? outside::vexastd::MyDir(zPfad + QStringLiteral("*.DWG")).toArray() : nullptr;
    bool looked = false;
    QString unreadable;
    if (reg && reg->Used() && rows && !rows->empty()) {
        // Notifications stay off while the register moves row by row, so bound controls do not
        // follow each step.
        const platform::data::SuspendedNotification quiet(*reg);
        // The filter would hide other drawings' rows from the seeks, which would append them again
        // as if missing.
        reg->ClearFilter();
        const long project = projectNumber();
        // The seek key is the project number right-justified to 8 characters, the upper-cased name
        // padded to 100, then the date as yyyyMMdd or 8 spaces. For example, project 42 starts
        // with six spaces and "42", and every key is 116 characters long.
        const QString number = QString::number(project).rightJustified(8, u' ');
        const int nameWidth = 100;  // Z_NAME
        bool appended = false;
        for (const Value &row : *rows) {
            // The first unreadable lookup stops the scan of all further files.
            if (!unreadable.isEmpty())
                break;
            const platform::ArrayRef cells = row.toArray();
            // Rows with fewer than four cells are skipped; cell 0 is the name, 2 the date and 3
            // the time.
            if (!cells || cells->size() < 4)
                continue;
            const QString name = cells->at(0).toString();
            // Such a name would never match its stored row and be appended anew on every rescan.
            if (name.size() > nameWidth || platform::firstNonCp1252(name) >= 0)
                continue;
            const QString key = number + platform::upperCp1252(name).leftJustified(nameWidth, u' ');
            const QDate date = cells->at(2).toDate().date;
            const Value time = cells->at(3);
            // Two lookups per file, one for its file date and one for the undated row (null date,
            // 8 blank characters). So a pass appends at most two rows per drawing.
            for (const QDate &dated : {date, QDate()}) {
                // A row is added only where the register says it has none.
                const outside::vexaserv::CheckedLook look = outside::vexaserv::lookFor(*reg, [&] {
                    return reg->Seek(key +
                                     (dated.isNull() ? QString(8, u' ') : dated.toString(QStringLiteral("yyyyMMdd"))));
                });
                looked = true;
                // Rows already appended in this pass are still committed below.
                if (!look.unreadable.isEmpty()) {
                    unreadable = look.unreadable;
                    break;
                }
                if (look.found)
                    continue;
                reg->AppendDeferred();
                reg->FieldPut(Symbol("P_NR"), project);
                reg->FieldPut(Symbol("Z_NAME"), name);
                reg->FieldPut(Symbol("D_BEARB"), Value(platform::Date{dated}));
                reg->FieldPut(Symbol("T_BEARB"), time);
                // Each row goes into the shared file at once; the flush to
                // the disk waits for the last one (the fast mode of the sync).
                reg->SaveRecord();
                appended = true;
            }
        }
        // One commit for the whole pass, only when something was appended.
        if (appended)
            reg->Commit();
        // Restores the page's own filter. GoTop and REFRESHLVDATUM then walk the selected
        // drawing's rows and leave the register at its end.
        setRegisterFilter(filter_, filterText_);
        reg->GoTop();
        REFRESHLVDATUM();
    }
    // Only a pass that looked reports. Without a lookup, for example with no files, the remembered
    // fault stays as it was.
    if (looked)
        tellRegisterUnreadable(unreadable);
    // The rows were read with the bound note edit told nothing; it shows the
    // row the register stands on now (none after the date list was read).
    if (reg && reg->Used())
        reg->Notify(platform::data::kNotifyRecordChange);
    // A rescan while the user writes a note leaves him there, and one of a
    // project window behind another leaves the focus with that one.
    if (window()->focusWidget() != ZINFO && platform::gui::windowInUse(LV_DATEIEN))
        LV_DATEIEN->setFocus();
}

void TAB_ZEICHN::tellRegisterUnreadable(const QString &why)
{
    // Said once, not at every rescan; once the register can be read again a
    // later fault is said anew. The box waits for the rescan (of a paint or
    // a show) to end.
    if (why == registerFault_)
        return;
    registerFault_ = why;
    if (why.isEmpty())
        return;
    // The reason is copied into the lambda, so a later call that changes registerFault_ does not
    // change the text of a box still waiting.
    QTimer::singleShot(0, widget(), [this, why] {
        platform::warningBox(QStringLiteral("Zeichnungsregister"),
                             QStringLiteral("Das Zeichnungsregister ZEICHN.DBF kann nicht gelesen werden; neue "
                                            "Zeichnungsstände werden nicht eingetragen.\r\n") +
                                 why,
                             widget());
    });
}

void TAB_ZEICHN::rescan()
{
    // The user writing a note stays on it: the rescan would leave the
    // register past its end and the edit empty under his cursor.
    tolvadb::dbZeichn *reg = registerServer();
    // Writing means the note edit has focus, is writable and the register stands on a row. Only
    // then is the record remembered.
    const bool writing = window()->focusWidget() == ZINFO && !ZINFO->isReadOnly() && reg && !reg->EoF();
    const long record = writing ? reg->RecNo() : 0;
    const int cursor = ZINFO->textCursor().position();
    SETPATHS();
    CREATELISTVIEWITEMS();
    REFRESHDWGINFO();
    // The position is restored only while a file is still selected. CREATELISTVIEWITEMS clears the
    // selection when the file is gone.
    if (record && selected_) {
        goToRecord(record);
        QTextCursor at = ZINFO->textCursor();
        // characterCount counts the closing paragraph separator, so the last cursor position is
        // count minus one. A note "abc" gives 4, so a cursor at 10 lands at 3.
        at.setPosition(std::min(cursor, ZINFO->document()->characterCount() - 1));
        ZINFO->setTextCursor(at);
    }
}

// Each show hooks frame activation once, restores view and type, then rescans.
void TAB_ZEICHN::showEvent(QShowEvent *event)
{
    TAB_ZEICHNUNGEN::showEvent(event);
    followFrameActivation();
    restoreSettings();
    rescan();
}

// Without a register nothing changes, not even the note edit's read-only state.
void TAB_ZEICHN::goToRecord(long record)
{
    tolvadb::dbZeichn *reg = registerServer();
    if (!reg)
        return;
    // For 0 or less, GoBottom then Skip leaves the register past its last row, at EoF. The note
    // edit then shows nothing and turns read-only.
    if (record > 0) {
        reg->GoTo(record);
    } else {
        reg->GoBottom();
        reg->Skip();
    }
    // Writable only on a row whose trimmed Z_NAME equals the selected name and whose P_NR is the
    // current project.
    const bool onDrawing = !reg->EoF() && !selectedName_.isEmpty() &&
                           platform::RTrim(reg->FieldGet(Symbol("Z_NAME")).toString()) == selectedName_ &&
                           reg->FieldGet(Symbol("P_NR")).toInteger() == projectNumber();
    ZINFO->setReadOnly(!onDrawing);
}

// The walk starts wherever the register stands; callers GoTop first.
void TAB_ZEICHN::REFRESHLVDATUM()
{
    LVDATUM->DeleteAll();
    // A drawing without an undated row must not show another drawing's note.
    wholeRecord_ = 0;
    tolvadb::dbZeichn *reg = registerServer();
    if (!reg || !reg->Used())
        return;
    const long project = projectNumber();
    for (; !reg->EoF(); reg->Skip()) {
        if (reg->FieldGet(Symbol("P_NR")).toInteger() != project ||
            platform::RTrim(reg->FieldGet(Symbol("Z_NAME")).toString()) != selectedName_)
            continue;
        const QDate date = reg->FieldGet(Symbol("D_BEARB")).toDate().date;
        // An undated row becomes wholeRecord_ instead of a list entry. If there are several, the
        // last one walked wins.
        if (date.isNull()) {
            wholeRecord_ = reg->RecNo();
            continue;
        }
        auto *item = new ListViewItem;
        item->SetValue(Symbol("Z_Datum"), Value(platform::Date{date}), date.toString(QStringLiteral("dd.MM.yyyy")));
        item->SetValue(Symbol("Z_Satz"), QString::number(reg->RecNo()));
        // Image 2 (no note) when ZINFO is blank after trimming, else 1.
        item->SetImageIndex(reg->FieldGet(Symbol("ZINFO")).toString().trimmed().isEmpty() ? 2 : 1);
        LVDATUM->AddItem(item);
    }
    // The note edit stays read-only until a date is clicked or overview mode moves to the undated
    // row.
    ZINFO->setReadOnly(true);
    LVDATUM->AutoSize();
}

void TAB_ZEICHN::ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e)
{
    if (e.name == Symbol("LV_DATEIEN")) {
        if (e.item) {
            selectFile(e.item);
        } else {
            PB_BEARBEITEN_->setEnabled(false);
            PBZUORDNEN_->setEnabled(false);
            filterNoDrawing();
            showSelection();
        }
    } else if (e.name == Symbol("LVDATUM") && e.item) {
        // Detail mode goes to the clicked date's row from its hidden Z_Satz column. Any other mode
        // goes to the undated row, or to the end when there is none.
        goToRecord(noteMode_ == 1 ? e.item->GetText(Symbol("Z_Satz")).toLong() : wholeRecord_);
    }
    TAB_ZEICHNUNGEN::ListViewMouseButtonDown(e);
}

void TAB_ZEICHN::selectFile(ListViewItem *item)
{
    selected_ = true;
    selectedName_ = item->GetText(Symbol("Name"));
    LV_DATEIEN->SelectItem(item);
    PB_BEARBEITEN_->setEnabled(true);
    PBZUORDNEN_->setEnabled(true);
    // The filter compares upper-cased, trimmed names within this project. Its text is the number
    // followed by the name: project 7 and "Plan.dwg" give "7PLAN.DWG".
    const QString wanted = platform::upperCp1252(selectedName_.trimmed());
    const long project = projectNumber();
    setRegisterFilter(
        [wanted, project](const QString &name, long number) {
            return number == project && platform::upperCp1252(name.trimmed()) == wanted;
        },
        QString::number(project) + wanted);
    FTNAME->setText(selectedName_);
    checkBalanceTable();
    showSelection();
    watch();
}

// GoTop makes REFRESHLVDATUM walk all filtered rows. In overview mode the register then returns to
// the undated row, so the general note is shown.
void TAB_ZEICHN::showSelection()
{
    SHOWVORANSICHT();
    if (tolvadb::dbZeichn *reg = registerServer())
        reg->GoTop();
    REFRESHLVDATUM();
    if (noteMode_ == 2)
        goToRecord(wholeRecord_);
}

void TAB_ZEICHN::filterNoDrawing()
{
    setRegisterFilter([](const QString &name, long) { return name == kNoDrawing; },
                      QStringLiteral("Z_NAME='") + kNoDrawing + u'\'');
    // The register leaves the row it stood on (another drawing's, another
    // project's), so the note edit shows nothing.
    if (tolvadb::dbZeichn *reg = registerServer(); reg && reg->Used())
        reg->GoTop();
}

QString TAB_ZEICHN::balanceTableFile() const
{
    // Only drawings (".DWG") are measured into balance tables.
    if (!selectedName_.endsWith(QLatin1String(".DWG"), Qt::CaseInsensitive))
        return {};
    // chopped(4) drops the ".DWG" suffix: "PLAN.DWG" gives "PLAN".
    return tolvadb::balanceTablePath(attributeFolder_, selectedName_.chopped(4), tolvadb::BalanceKind::Areas);
}

void TAB_ZEICHN::checkBalanceTable()
{
    const QString file = balanceTableFile();
    // Enabled only when a table path exists and the file is on disk.
    PBFLAECHE_->setEnabled(!file.isEmpty() && platform::fileExists(file));
}

// Looked up by name each time, so the selection survives a refill that rebuilds the items.
ListViewItem *TAB_ZEICHN::SELECTEDITEM() const
{
    return selected_ ? itemNamed(selectedName_) : nullptr;
}

QString TAB_ZEICHN::selectedFile() const
{
    return SELECTEDITEM() ? selectedName_ : QString();
}

// Also runs showSelection, so the preview and the date list empty together with the name.
void TAB_ZEICHN::clearSelection()
{
    selected_ = false;
    selectedName_.clear();
    FTNAME->setText(QStringLiteral("<Zeichnung wählen>"));
    for (QPushButton *b : {PB_BEARBEITEN_, PBZUORDNEN_, PBFLAECHE_})
        b->setEnabled(false);
    LV_DATEIEN->SelectItem(nullptr);
    filterNoDrawing();
    showSelection();
    watch();
}

// The base class sees the click first. A different file is selected before opening, so
// PB_BEARBEITEN acts on the file that was clicked.
void TAB_ZEICHN::ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e)
{
    TAB_ZEICHNUNGEN::ListViewMouseButtonDoubleClick(e);
    if (e.name != Symbol("LV_DATEIEN") || !e.item)
        return;
    if (SELECTEDITEM() != e.item)
        selectFile(e.item);
    PB_BEARBEITEN();
}

// Without a selection only the folder is watched.
void TAB_ZEICHN::watch()
{
    filelist::watch(watcher_, pfad_, selected_ ? selectedName_ : QString());
}

void TAB_ZEICHN::requestRescan()
{
    // A hidden page starts no timer; showEvent rescans it anyway.
    if (isVisible())
        StartTimer(kRescanTimer, kRescanDelay);
}

bool TAB_ZEICHN::Dispatch(QEvent *event)
{
    // The user may come back from the host with a drawing saved.
    if (filelist::rescanEvent(*this, event, kRescanTimer, [this] { rescan(); }, [this] { requestRescan(); }))
        return true;
    return TAB_ZEICHNUNGEN::Dispatch(event);
}

// frameFollowed_ takes the helper's result, so a hook that did not take is tried again at the next
// show.
void TAB_ZEICHN::followFrameActivation()
{
    if (!frameFollowed_)
        frameFollowed_ = filelist::followFrameActivation(this, [this] { requestRescan(); });
}

// The note is committed only when leaving a writable edit on a register row.
void TAB_ZEICHN::EditFocusChange(const platform::gui::FocusChangeEvent &e)
{
    TAB_ZEICHNUNGEN::EditFocusChange(e);
    tolvadb::dbZeichn *reg = registerServer();
    if (e.name == Symbol("ZINFO") && !e.gotFocus && reg && !reg->EoF() && !ZINFO->isReadOnly())
        reg->Commit();
}

void TAB_ZEICHN::ButtonClick(const platform::gui::ControlEvent &e)
{
    TAB_ZEICHNUNGEN::ButtonClick(e);
    // The command buttons act as methods of their names: no view to remember.
    if (e.name == Symbol("PB_NEU"))
        return PB_NEU();
    if (e.name == Symbol("PBFLAECHE"))
        return PBFLAECHE();
    if (e.name == Symbol("PBZUORDNEN"))
        return PBZUORDNEN();
    // A view button or the view the registry names selects a list mode; other names give 0 here.
    if (const int view = filelist::viewOfButton(e.name.name()))
        setView(view);
    else if (e.name == Symbol("CHKVORANSICHT")) {
        preview_ = CHKVORANSICHT->isChecked();
        vexaclas::RegistryWrite(kUser, settingsKey("Tabzeichnung"), QStringLiteral("Voransicht"), Value(preview_ ? 1 : 0));
        SHOWVORANSICHT();
    } else if (e.name == Symbol("RDBDETAIL") || e.name == Symbol("RDBGESAMT")) {
        // checkedId is -1 when no radio is checked, which is stored as mode 0.
        noteMode_ = RBGDETAIL->checkedId() < 0 ? 0 : RBGDETAIL->checkedId();
        vexaclas::RegistryWrite(kUser, settingsKey("Tabzeichnung"), QStringLiteral("Detailinfo"), Value(noteMode_));
        // Detail mode shows no note until a date is clicked.
        goToRecord(e.name == Symbol("RDBGESAMT") ? wholeRecord_ : 0);
    }
    // Any button click that did not return above stores its upper-cased name. restoreSettings maps
    // it back through viewOfButton and falls back to report view (4) for a name mapped to 0.
    if (qobject_cast<QAbstractButton *>(e.control))
        vexaclas::RegistryWrite(kUser, settingsKey("Ansicht"), QStringLiteral("Zeichnungen"), Value(e.name.name().toUpper()));
}

void TAB_ZEICHN::SHOWVORANSICHT()
{
    const QString folder = projectField("Z_PFAD");
    const QString file = selectedName_.isEmpty() ? QString() : folder + selectedName_.trimmed();
    // A relative or empty Z_PFAD finds no file; the tooltip then names the plain path.
    const QString found = QDir::isAbsolutePath(folder) ? platform::findExisting(file) : QString();
    if (!found.isEmpty() && preview_) {
        OCXPREVIEW->SetAllowScale(true);
        OCXPREVIEW->SetDwgName(found);
        OCXPREVIEW->SetToolTipText(QStringLiteral("Voransicht von ") + found);
        OCXPREVIEW->Activate();
        // Focus goes back to the file list, but only when its window is in use, so a project
        // window behind another keeps the focus where it is.
        if (platform::gui::windowInUse(LV_DATEIEN))
            LV_DATEIEN->setFocus();
    } else {
        OCXPREVIEW->SetDwgName(QString());
        OCXPREVIEW->SetToolTipText(found.isEmpty() ? file + QStringLiteral(" hat kein Voransichtsbild")
                                                   : QStringLiteral("Voransicht ausgeschaltet!"));
    }
}

void TAB_ZEICHN::restoreSettings()
{
    const int view = filelist::viewOfButton(
        vexaclas::RegistryReadString(kUser, settingsKey("Ansicht"), QStringLiteral("Zeichnungen")));
    // Report view is the default when nothing usable is stored.
    setView(view ? view : 4);
    const QString type = vexaclas::RegistryReadString(kUser, settingsKey("Dateityp"), QStringLiteral("Zeichnungen"));
    // Without a stored type, the page lists *.DWG and leaves the buttons' enabled states
    // unchanged.
    setTYP(type.isEmpty() ? QStringLiteral("*.DWG") : type);
    if (!type.isEmpty()) {
        PB_NEU_->setEnabled(!type.contains(QLatin1String("DXF")));
        PBZUORDNEN_->setEnabled(!type.contains(QLatin1String("DXF")) && !type.contains(QLatin1String("TCD")) &&
                               PB_BEARBEITEN_->isEnabled());
    }
    // typ_ is used here, so a mask such as "*.*" disables the preview check box.
    CHKVORANSICHT->setEnabled(typ_.contains(QLatin1String("DWG")));
}

void TAB_ZEICHN::setView(int value)
{
    filelist::setView(RBG_ANSICHT, LV_DATEIEN, value);
}

void TAB_ZEICHN::MODIFYVIEW()
{
    filelist::applyView(RBG_ANSICHT, LV_DATEIEN);
}

// A new type refills the list and is stored. The register is not synced until the next rescan.
void TAB_ZEICHN::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    if (e.name == Symbol("CB_TYP")) {
        typ_ = CB_TYP->currentText();
        PB_NEU_->setEnabled(!typ_.contains(QLatin1String("DXF")));
        CHKVORANSICHT->setEnabled(typ_.contains(QLatin1String("DWG")));
        vexaclas::RegistryWrite(kUser, settingsKey("Dateityp"), QStringLiteral("Zeichnungen"), Value(typ_));
        CREATELISTVIEWITEMS();
    }
    MyDataWindow::ListBoxSelect(e);
}

void registerDrawingsTab()
{
    platform::gui::WindowClasses::Register(Symbol("TAB_ZEICHN"),
                                           [](platform::gui::Window *owner) { return new TAB_ZEICHN(owner); });
}

}  // namespace vandrel
