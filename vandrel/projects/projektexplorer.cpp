/*
 * Shows the project register as a tree and a list. The tree holds a root, one node P_<number> per
 * project and six category nodes under each; the list shows all projects, or the files of one
 * category folder. OPENSERVER opens the register into server_ and BUILDTREEVIEWITEMS walks it. The
 * selection handlers move server_'s record pointer to the chosen project, so a category list reads
 * that record's folder fields. A timer reopens the register and rebuilds the tree once the main
 * window flags a change, but not while gate_ is held by a method that may be asking the user.
 */
#include "vandrel/projects/projektexplorer.h"

#include <QHeaderView>

#include "outside/vexanet/computername.h"
#include "outside/vexaserv/servers.h"
#include "outside/vexastd/mydir.h"
#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/services.h"
#include "vandrel/base/utilities.h"
#include "vandrel/projects/projecticons.h"
#include "vandrel/projects/projectregister.h"
#include "vexaclas/core/registry.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ListViewItem;
using platform::gui::TreeViewItem;

namespace {

// Also how the handlers recognise the root: its value is this text.
const QString kRootText = QStringLiteral("Plandora Vandrel-Projekte");
// The six category names run together, for the substring test in isCategory.
const QString kCategoryTexts = QStringLiteral("ZeichnungenRasterTexteTabellenSachdatenMultimedia");
// Menu ids of the popup's entries; enableProjectItems looks them up by command name instead.
constexpr int kIdOeffnen = 17718;
constexpr int kIdNeu = 17719;
constexpr int kIdLoeschen = 17721;

// Blanks are removed at both ends, not only the stored trailing ones.
QString trimmedField(const outside::vexaserv::MyServer &s, const char *field)
{
    return platform::RTrim(s.FieldGet(Symbol(field)).toString()).trimmed();
}

// True when the text occurs anywhere in the joined names, so each of the six names passes; empty
// text never does.
bool isCategory(const QString &text)
{
    return !text.isEmpty() && kCategoryTexts.contains(text);
}

// Exact match on the name; any other text gives nullptr, which leaves a SUBITEM list empty.
const ProjectCategory *categoryOf(const QString &text)
{
    for (const ProjectCategory &c : projectCategories())
        if (text == QLatin1String(c.text))
            return &c;
    return nullptr;
}

}  // namespace

// One row per category, in tree order: name, register field of its folder, tree image, selected
// tree image, list image, and the registry value holding its file pattern (none means *.DWG).
// Image numbers count from 1 in the order the constructor fills its lists, so Zeichnungen shows
// tree image 4, its closed folder, and 3 when selected.
const std::vector<ProjectCategory> &projectCategories()
{
    static const std::vector<ProjectCategory> table{
        {"Zeichnungen", "Z_PFAD", 4, 3, 1, nullptr},     {"Raster", "R_PFAD", 6, 5, 2, "Rasterdaten"},
        {"Texte", "T_PFAD", 8, 7, 3, "Texte"},            {"Tabellen", "K_PFAD", 10, 9, 4, "Tabellen"},
        {"Sachdaten", "S_PFAD", 12, 11, 5, "Sachdaten"}, {"Multimedia", "M_PFAD", 14, 13, 6, "Multimedia"},
    };
    return table;
}

MNUPROJEKTEXPLORER::MNUPROJEKTEXPLORER(QObject *parent) : Menu(parent)
{
    // Each entry names a command that handlers() maps to a method of this window.
    QMenu *popup = AddPopup(17717, QStringLiteral("X"));
    AddItem(popup, kIdOeffnen, QStringLiteral("Projekt &öffnen"), "PROJEKTOEFFNEN",
            QStringLiteral("Markiertes Projekt öffnen"));
    AddItem(popup, kIdNeu, QStringLiteral("Projekt &neu"), "DATEIPROJEKTNEU",
            QStringLiteral("Neues Projekt erstellen"));
    AddSeparator(popup);
    AddItem(popup, kIdLoeschen, QStringLiteral("Projekt &löschen"), "PROJEKTLOESCHEN",
            QStringLiteral("Markiertes Projekt löschen"));
}

PROJEKTEXPLORER::PROJEKTEXPLORER(Window *owner)
    : MyExplorer(
          owner, true, [](QWidget *parent) { return new PROJTREEVIEW(parent); },
          [](QWidget *parent) { return new PROJLISTVIEW(parent); })
{
    // Once a second, TIMERTICK checks whether the main window has flagged a register change.
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, guard(), [this] { TIMERTICK(); });
    timer_.start();
    Center();
    SetIcon(ICOPM_EXPLORER());
    SetCaption(QStringLiteral("Projekt-Explorer"));
    // List entries cannot be dragged out.
    list()->iconView()->setDragEnabled(false);
    list()->reportView()->setDragEnabled(false);

    // This order fixes the tree image numbers used in projectCategories and BUILDTREEVIEWITEMS.
    auto treeImages = std::make_shared<platform::gui::ImageList>(QSize(32, 32));
    for (const QIcon &icon :
         {QIcon(ICOPROJEKTOPEN()), QIcon(ICOPROJEKTCLOSED()), QIcon(ICOZEICHNUNGENOFFEN()),
          QIcon(ICOZEICHNUNGENGESCHLOSSEN()), QIcon(ICORASTEROFFEN()), QIcon(ICORASTERGESCHLOSSEN()),
          QIcon(ICOTEXTEOFFEN()), QIcon(ICOTEXTEGESCHLOSSEN()), QIcon(ICOTABELLENOFFEN()),
          QIcon(ICOTABELLENGESCHLOSSEN()), QIcon(ICOSACHDATOFFEN()), QIcon(ICOSACHDATGESCHLOSSEN()),
          QIcon(ICOMMOFFEN()), QIcon(ICOMMGESCHLOSSEN())})
        treeImages->Add(icon);
    tree()->SetImageList(treeImages);
    auto large = std::make_shared<platform::gui::ImageList>(QSize(32, 32));
    auto small = std::make_shared<platform::gui::ImageList>(QSize(16, 16));
    // The same seven images, large and small; the project image is number 7, which the project
    // list uses.
    for (const QIcon &icon : {QIcon(ICOZEICHNUNG()), QIcon(ICORASTER()), QIcon(ICOTEXTE()), QIcon(ICOTABELLEN()),
                              QIcon(ICOSACHDAT()), QIcon(ICOMM()), QIcon(ICOPROJEKTCLOSED())}) {
        large->Add(icon);
        small->Add(icon);
    }
    list()->SetLargeImageList(large);
    list()->SetSmallImageList(small);

    // The register opens before the tree is built from it, and the tree is built before its width
    // sets the pane.
    OPENSERVER();
    BUILDTREEVIEWITEMS();
    // The tree pane takes a third of the window, more (up to half) when its
    // top entry would not show whole.
    tree()->header()->resizeSections(QHeaderView::ResizeToContents);
    // The top entry's width plus both frames.
    const int entry = tree()->columnWidth(0) + 2 * tree()->frameWidth();
    const int third = qRound(Size().width() / 3.0);
    // The entry width is clamped between a third and half of the window: at 900 wide (third 300,
    // half 450) an entry of 250 gives 300, 380 stays 380, and 600 gives 450.
    SetPaneSize(QSize(std::clamp(entry, third, std::max(third, Size().width() / 2)), GetPaneSize(1).height()), 1);
    // The columns come after the pane size and before the report view shows them.
    BUILDLISTVIEWCOLUMNS();
    list()->ViewAs(platform::gui::ListView::Mode::Report);
    // The explorer starts on the root.
    tree()->SelectItem(Symbol("PROJEKT"));
    tree()->SetLabelEditing(false);
    // Tree items may be dragged: the item under the mouse is highlighted,
    // but a drop changes nothing.
    tree()->setDragEnabled(true);
    tree()->viewport()->setAcceptDrops(true);
    tree()->setDropIndicatorShown(true);
    tree()->setDragDropMode(QAbstractItemView::DragDrop);
    // Lets eventFilter see drags and drops on the tree's viewport.
    tree()->viewport()->installEventFilter(this);
    AUTOSIZE();
}

// Only events on the tree's viewport are handled here; everything else goes to the base.
bool PROJEKTEXPLORER::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tree()->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Only the tree's own items; the view marks the item under the mouse.
            if (static_cast<QDropEvent *>(event)->source() != tree()) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::Drop: {
            QDragLeaveEvent leave;  // clears the mark
            QCoreApplication::sendEvent(tree()->viewport(), &leave);
            // Accepted with no action, so the source neither moves nor removes anything, and
            // returning true keeps the view from handling the drop.
            static_cast<QDropEvent *>(event)->setDropAction(Qt::IgnoreAction);
            event->accept();
            return true;
        }
        default:
            break;
        }
    }
    return MyExplorer::eventFilter(watched, event);
}

PROJEKTEXPLORER::~PROJEKTEXPLORER() = default;

// Built once: the base's handlers plus the three menu commands.
const platform::gui::Handlers &PROJEKTEXPLORER::handlers() const
{
    static const platform::gui::Handlers table(
        MyExplorer::handlers(), {
                                    {"PROJEKTOEFFNEN", [](Window &w) { static_cast<PROJEKTEXPLORER &>(w).PROJEKTOEFFNEN(); }},
                                    VANDREL_HANDLER(PROJEKTEXPLORER, PROJEKTLOESCHEN),
                                    VANDREL_HANDLER(PROJEKTEXPLORER, DATEIPROJEKTNEU),
                                });
    return table;
}

PROJTREEVIEW *PROJEKTEXPLORER::tree() const
{
    return static_cast<PROJTREEVIEW *>(TreeView());
}

PROJLISTVIEW *PROJEKTEXPLORER::list() const
{
    return static_cast<PROJLISTVIEW *>(ListView());
}

// nullptr when the owner has no main window; every caller checks.
MainWindow *PROJEKTEXPLORER::mainWindow() const
{
    return mainWindowOf(Owner());
}

// server_ stays null on failure; the tree is then root only and the lists stay empty.
void PROJEKTEXPLORER::OPENSERVER()
{
    // An empty tree is not the register: the user is told why it is missing.
    const RebuildGate::Hold hold(gate_);
    QString fault;
    server_ = openProjectRegister(&fault);
    if (!server_)
        reportRegisterUnreadable(fault, this);
}

// Closes before dropping, so the reopen in TIMERTICK starts fresh.
void PROJEKTEXPLORER::closeServer()
{
    if (server_) {
        server_->Close();
        server_.reset();
    }
}

// Only open and delete are switched; new stays enabled. Nothing happens before the first tree
// build creates the menu.
void PROJEKTEXPLORER::enableProjectItems(bool on)
{
    if (!menu_)
        return;
    for (const char *name : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN"}) {
        const int id = MENUGETID(*menu_, QString::fromLatin1(name));
        on ? menu_->EnableItem(id) : menu_->DisableItem(id);
    }
}

void PROJEKTEXPLORER::BUILDTREEVIEWITEMS()
{
    // The walk through the register goes on after each question.
    const RebuildGate::Hold hold(gate_);
    tree()->DeleteAll();
    // A new menu on each build, so entries disabled earlier are usable again.
    delete menu_;
    menu_ = new MNUPROJEKTEXPLORER(this);
    menu_->SetOwner(this);
    tree()->SetContextMenu(menu_);
    tree()->AddItem({}, new TreeViewItem(Symbol("PROJEKT"), kRootText, kRootText, 0, 0, true));
    int added = 0;
    if (server_) {
        const QString computer = outside::vexanet::ComputerName();
        server_->GoTop();
        // Deleted records are skipped, and so are records whose drawings folder is gone, unless
        // ERZEUGER names this computer.
        while (!server_->EoF()) {
            if (server_->Deleted()) {
                server_->Skip(1);
                continue;
            }
            const QString name = trimmedField(*server_, "NAME");
            const QString drawings = trimmedField(*server_, "Z_PFAD");
            if (!ISDIR(drawings)) {
                if (trimmedField(*server_, "ERZEUGER") != computer) {
                    server_->Skip(1);
                    continue;
                }
                // Default No keeps the project in the tree. Yes deletes it under a record lock;
                // when the lock fails it is neither deleted nor shown.
                const auto answer = platform::messages().show(
                    platform::MessageKind::WarningYesNo, QStringLiteral("Projektinformation"),
                    QStringLiteral("Die Verzeichnisstruktur für das Projekt ") + name +
                        QStringLiteral(" ist nicht mehr gültig!\r\nDas Verzeichnis für Zeichnungen (") + drawings +
                        QStringLiteral(") existiert nicht mehr!\r\nWenn Sie das Projekt löschen wollen, wählen Sie "
                                       "bitte die Schaltfläche 'Ja', wenn Sie das Projekt trotzdem in der Liste "
                                       "sehen wollen, wählen Sie bitte die Schaltflächen 'Nein'"),
                    this, platform::MessageAnswer::No);
                if (answer == platform::MessageAnswer::Yes) {
                    if (server_->RLock()) {
                        server_->Delete();
                        server_->Commit();
                        server_->Unlock();
                    }
                    server_->Skip(1);
                    continue;
                }
            }
            const QString number = QString::number(server_->FieldGet(Symbol("P_NR")).toInteger());
            const QString recno = QString::number(server_->RecNo());
            // Node names are P_<P_NR> for a project and the category name plus the record number
            // for its children, for example Texte12 for record 12.
            const Symbol project(QStringLiteral("P_") + number);
            tree()->AddItem(Symbol("PROJEKT"), new TreeViewItem(project, name, name, 2, 1));
            for (const ProjectCategory &c : projectCategories()) {
                const QString text = QString::fromLatin1(c.text);
                tree()->AddItem(project, new TreeViewItem(Symbol(text + recno), text, name, c.image, c.selectedImage));
            }
            ++added;
            server_->Skip(1);
        }
    }
    tree()->Expand(Symbol("PROJEKT"));
    // With no project, open and delete are disabled; the walk leaves the pointer past the last
    // record.
    if (added == 0)
        enableProjectItems(false);
}

void PROJEKTEXPLORER::BUILDLISTVIEWCOLUMNS()
{
    list()->AddColumn(Symbol("Name"), QStringLiteral("Name"), 25);
    list()->AddColumn(Symbol("Groesse"), QStringLiteral("Größe"), 10, Qt::AlignRight);
    list()->AddColumn(Symbol("Datum"), QStringLiteral("Geändert am"), 10, Qt::AlignRight);
    list()->AddColumn(Symbol("Uhrzeit"), QStringLiteral("Geändert um"), 10, Qt::AlignRight);
    list()->AddColumn(Symbol("Dummy"), QString(), 1);
    // Saved so that each list fill first restores these headings.
    list()->SaveCaption();
}

void PROJEKTEXPLORER::DELETELISTVIEWITEMS()
{
    // The pressed item dies with the list, so the pointer to it is cleared first.
    clickedItem_ = nullptr;
    list()->DeleteAll();
}

void PROJEKTEXPLORER::BUILDLISTVIEWITEMS(Symbol kind, const QString &category)
{
    DELETELISTVIEWITEMS();
    list()->RestoreCaption();
    auto *size = list()->GetColumn(Symbol("Groesse"));
    const int charWidth = list()->fontMetrics().averageCharWidth();
    // ROOT lists every live project whose drawings folder exists, then puts the pointer back where
    // it was; the size column is hidden.
    if (kind == Symbol("ROOT")) {
        if (server_) {
            const long record = server_->RecNo();
            server_->GoTop();
            for (; !server_->EoF(); server_->Skip(1)) {
                if (server_->Deleted() || !ISDIR(trimmedField(*server_, "Z_PFAD")))
                    continue;
                auto *item = new ListViewItem;
                item->SetValue(Symbol("Name"), trimmedField(*server_, "NAME"));
                item->SetValue(Symbol("Groesse"), QString());
                item->SetValue(Symbol("Datum"), server_->FieldGet(Symbol("LASTWRITE")));
                item->SetValue(Symbol("Uhrzeit"), server_->FieldGet(Symbol("LASTTIME")));
                item->SetImageIndex(7);
                list()->AddItem(item);
            }
            server_->GoTo(record);
        }
        if (size)
            size->SetWidth(0);
    } else if (kind == Symbol("PROJEKT")) {
        if (size)
            size->SetWidth(20 * charWidth);
    } else if (kind == Symbol("SUBITEM")) {
        const ProjectCategory *c = categoryOf(category);
        // The current record must be the category's project, as selectCategory leaves it; past the
        // last record nothing is listed.
        if (c && server_ && !server_->EoF()) {
            QString folder = trimmedField(*server_, c->field);
            if (!folder.isEmpty() && !folder.endsWith(u'/'))
                folder += u'/';
            // Read from the user's registry under the program's key; Zeichnungen always uses
            // *.DWG.
            const QString pattern =
                c->patternValue ? vexaclas::RegistryReadString(Value(Symbol("CU")),
                                                               QString::fromLatin1(kRegistryRoot) +
                                                                   QLatin1String("\\Projektmanager\\Dateityp"),
                                                               QString::fromLatin1(c->patternValue))
                                : QStringLiteral("*.DWG");
            // An empty folder would list the work folder.
            const platform::ArrayRef rows =
                folder.isEmpty() ? nullptr : outside::vexastd::MyDir(folder + pattern).toArray();
            for (const Value &row : rows ? *rows : platform::Array()) {
                const platform::ArrayRef cells = row.toArray();
                // Rows with fewer than four cells are skipped; the cells are name, size, date and
                // time.
                if (!cells || cells->size() < 4)
                    continue;
                auto *item = new ListViewItem;
                item->SetValue(Symbol("Name"), cells->at(0));
                item->SetValue(Symbol("Groesse"), cells->at(1));
                item->SetValue(Symbol("Datum"), cells->at(2));
                item->SetValue(Symbol("Uhrzeit"), cells->at(3));
                item->SetImageIndex(c->listImage);
                list()->AddItem(item);
            }
        }
        if (size)
            size->SetWidth(20 * charWidth);
    }
}

void PROJEKTEXPLORER::AUTOSIZE()
{
    list()->AutoSize();
}

// Nothing happens without a current project; the main window opens it on the tab named by the
// category, and an empty file name passes as no value.
void PROJEKTEXPLORER::PROJEKTOEFFNEN(const QString &tab, const QString &file)
{
    if (current_.isEmpty())
        return;
    if (MainWindow *main = mainWindow())
        main->DATEIPROJEKTBEARBEITEN(current_, tab, file.isEmpty() ? Value() : Value(file));
}

void PROJEKTEXPLORER::DATEIPROJEKTNEU()
{
    // Forwarded as a command to the main window.
    if (MainWindow *main = mainWindow())
        main->asWindow()->DispatchCommand(Symbol("DATEIPROJEKTNEU"));
}

// Deletes the record of exactly that name after checks and a question; true only when delete and
// commit both succeed. An empty name or a No answer gives false silently, while open, missing and
// locked projects each get a box.
bool deleteProjectRecord(outside::vexaserv::MyServer &server, MainWindow *main, const QString &name,
                         const QString &caption, QObject *owner)
{
    const QString upper = platform::upperCp1252(name.trimmed());
    if (upper.isEmpty())
        return false;
    if (main && main->ISOPENPROJEKT(upper)) {
        platform::warningBox(caption, QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"), owner);
        return false;
    }
    const auto answer = platform::messages().show(
        platform::MessageKind::WarningYesNo, caption,
        QStringLiteral("Wollen Sie das Projekt ") + name.trimmed() + QStringLiteral(" wirklich löschen?"), owner,
        platform::MessageAnswer::No);
    if (answer != platform::MessageAnswer::Yes)
        return false;
    // Only the record of exactly that name: a seek alone would take a longer
    // name that begins with it when the chosen one is gone.
    const long record = findProjectRecord(server, upper);
    // Not found, deleted meanwhile, or not reachable: reported and left alone.
    if (record == 0 || !server.GoTo(record) || server.Deleted()) {
        platform::warningBox(caption,
                             QStringLiteral("Das Projekt ") + name.trimmed() +
                                 QStringLiteral(" ist nicht mehr vorhanden und wurde nicht gelöscht!"),
                             owner);
        return false;
    }
    if (!server.RLock(record)) {
        platform::warningBox(caption,
                             QStringLiteral("Das Projekt ") + name.trimmed() +
                                 QStringLiteral(" wird an einem anderen Arbeitsplatz bearbeitet und wurde nicht "
                                                "gelöscht!"),
                             owner);
        return false;
    }
    // Commit runs only after a successful delete; the lock is released either way.
    const bool deleted = server.Delete() && server.Commit();
    server.Unlock(record);
    return deleted;
}

void PROJEKTEXPLORER::PROJEKTLOESCHEN()
{
    const QString name = current_.trimmed();
    // Nothing happens without a current project or a register.
    if (name.isEmpty() || !server_)
        return;
    // The deletion goes on with the register it searched before its question.
    const RebuildGate::Hold hold(gate_);
    // The tree is rebuilt only when the record was deleted.
    if (deleteProjectRecord(*server_, mainWindow(), name, QStringLiteral("Projekt löschen"), this))
        BUILDTREEVIEWITEMS();
}

// Rebuilds when the main window has flagged a change: the flag is cleared, the register is closed
// and reopened so it reads current data, and the tree is rebuilt. If the flag is set while a
// question holds gate_, this tick skips and the first tick after the question rebuilds.
void PROJEKTEXPLORER::TIMERTICK()
{
    MainWindow *main = mainWindow();
    // A tick during a question of the explorer leaves the flag for a later one.
    if (gate_.held() || !main || !main->PROJEKTCHANGED())
        return;
    main->setPROJEKTCHANGED(false);
    // Held so that the rebuild's own questions keep further ticks out.
    const RebuildGate::Hold hold(gate_);
    closeServer();
    OPENSERVER();
    BUILDTREEVIEWITEMS();
}

// current_ becomes the project's name, and the seek moves the pointer in the name order; a project
// node's list stays empty.
void PROJEKTEXPLORER::selectProject(TreeViewItem *item, bool autosize)
{
    current_ = item->TextValue();
    if (server_)
        server_->Seek(platform::upperCp1252(current_));
    DELETELISTVIEWITEMS();
    BUILDLISTVIEWITEMS(Symbol("PROJEKT"));
    if (autosize)
        AUTOSIZE();
}

void PROJEKTEXPLORER::selectCategory(TreeViewItem *item, bool autosize)
{
    // A category node's parent is its project; without one, current_ becomes empty.
    TreeViewItem *parent = tree()->GetParentItem(item);
    current_ = parent ? parent->TextValue() : QString();
    if (server_) {
        // The exact name: a seek alone would stop on a longer name first.
        const long record = findProjectRecord(*server_, platform::upperCp1252(current_));
        // When nothing is found, the pointer stays where the search ended.
        if (record)
            server_->GoTo(record);
    }
    BUILDLISTVIEWITEMS(Symbol("SUBITEM"), item->TextValue());
    if (autosize)
        AUTOSIZE();
}

// Chooses by node: a name containing P_ is a project, a value equal to the root text is the root,
// and anything else is a category; here the list is also autosized.
void PROJEKTEXPLORER::TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e)
{
    MyExplorer::TreeViewSelectionChanged(e);
    TreeViewItem *item = e.newItem;
    if (!item)
        return;
    if (item->Name().toUpper().contains(QLatin1String("P_"))) {
        selectProject(item, true);
    } else if (item->GetValue().toString() == kRootText) {
        BUILDLISTVIEWITEMS(Symbol("ROOT"));
        AUTOSIZE();
    } else {
        selectCategory(item, true);
    }
}

// The same choice as on a selection change, without autosizing; the root clears current_ and
// disables open and delete, and a category enables them.
void PROJEKTEXPLORER::TreeViewMouseButtonDown(const platform::gui::TreeViewMouseEvent &e)
{
    MyExplorer::TreeViewMouseButtonDown(e);
    TreeViewItem *item = e.item;
    if (!item)
        return;
    if (item->Name().toUpper().contains(QLatin1String("P_"))) {
        selectProject(item, false);
    } else if (item->GetValue().toString() == kRootText) {
        BUILDLISTVIEWITEMS(Symbol("ROOT"));
        current_.clear();
        enableProjectItems(false);
    } else {
        selectCategory(item, false);
        enableProjectItems(true);
    }
}

void PROJEKTEXPLORER::TreeViewMouseButtonDoubleClick(const platform::gui::TreeViewMouseEvent &e)
{
    if (!e.item)
        return;
    // Read before the base handler runs.
    const QString text = e.item->TextValue();
    MyExplorer::TreeViewMouseButtonDoubleClick(e);
    // Only a category node opens the project, on the category's own tab.
    if (isCategory(text))
        PROJEKTOEFFNEN(text);
}

void PROJEKTEXPLORER::ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e)
{
    // The base first: selecting a project below empties the list, e.item too.
    MyExplorer::ListViewMouseButtonDown(e);
    if (e.item && server_) {
        clickedItem_ = e.item;
        // Kept to restore when the name is not a project, as with file names in a category list.
        const long record = server_->RecNo();
        const long found =
            findProjectRecord(*server_, platform::upperCp1252(e.item->GetText(Symbol("Name")).trimmed()));
        if (found) {
            server_->GoTo(found);
            const Symbol project(QStringLiteral("P_") + QString::number(server_->FieldGet(Symbol("P_NR")).toInteger()));
            // Selecting the project node runs the selection handler, which rebuilds the list.
            if (tree()->SelectItem(project))
                tree()->Expand(project);
        } else {
            server_->GoTo(record);
        }
    }
}

void PROJEKTEXPLORER::ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e)
{
    TreeViewItem *selected = tree()->GetSelectedItem();
    const QString category = selected ? selected->TextValue() : QString();
    const QString file = e.item ? e.item->GetText(Symbol("Name")) : QString();
    // In a category list the file opens on that tab, in the project list the pressed project
    // opens, and otherwise current_ as it stands.
    if (isCategory(category)) {
        PROJEKTOEFFNEN(category, file);
    } else if (e.item && selected && selected->GetValue().toString() == kRootText) {
        // The list of all projects still shows one that the press did not
        // find in the register: the shell opens it or says why it cannot.
        current_ = file.trimmed();
        PROJEKTOEFFNEN();
    } else {
        PROJEKTOEFFNEN();
    }
}

void PROJEKTEXPLORER::ListViewColumnClick(const platform::gui::ListViewColumnClickEvent &e)
{
    MyExplorer::ListViewColumnClick(e);
    clickedColumn_ = e.column;
    // Sorts by the pressed column and marks it.
    list()->SortAndMark(e.column);
}

void PROJEKTEXPLORER::Close()
{
    // The register closes first.
    closeServer();
    // A dialog may have taken the slot meanwhile; it stays with that dialog.
    MainWindow *main = mainWindow();
    // The slot is cleared only while it still holds this window.
    if (main && main->NPROJEKTLADEN() == vandrel::windowHandle(this))
        main->setNPROJEKTLADEN(0);
    MyExplorer::Close();
}

void PROJEKTEXPLORER::Destroy()
{
    // Stopped first so that no further tick runs TIMERTICK during destruction.
    timer_.stop();
    MyExplorer::Destroy();
}

void registerProjectExplorer()
{
    // Builds the explorer with its owner whenever a window of kProjectExplorerClass is asked for.
    platform::gui::WindowClasses::Register(Symbol(kProjectExplorerClass),
                                           [](platform::gui::Window *owner) { return new PROJEKTEXPLORER(owner); });
}

}  // namespace vandrel
