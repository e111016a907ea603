/*
 * Collects every *.DWG of the given folders into files_, sorted by upper-case name, and shows them
 * twice: as list rows holding name, folder and 1-based position, and in nine preview cells that
 * show the files from the scroll bar's value on. Clicking a cell shows its frame, takes the cell's
 * full path as the selection and selects the list row of that file name. Clicking a row takes its
 * bare name, moves the bar so that row's file sits in cell 1 and shows frame 1. PBOK ends the
 * dialog with 1; PBABBRUCH clears the selection and ends it with 2.
 */
#include "vandrel/representation/wdlgdwgchoice.h"

#include "outside/vexastd/mydir.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/gui/listview.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/projects/pathnames.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeView>

#include <algorithm>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ControlEvent;
using platform::gui::ListViewItem;
using platform::gui::ListViewMouseEvent;

namespace {

// Column keys of the list view; SELECTINLISTVIEW and ListViewMouseButtonDown read rows back by
// them.
const Symbol kName("Name");
const Symbol kPfad("Pfad");
const Symbol kNummer("Nummer");
const Symbol kDummy("Dummy");

}  // namespace

WDLGDWGCHOICE_VO::WDLGDWGCHOICE_VO(Window *owner) : MyDialogWindow(owner, true)
{
    UseLayout(ui);
    setFixedSize(size());
    SetCaption(QStringLiteral("Datei für Block wählen..."));
}

WDLGDWGCHOICE::WDLGDWGCHOICE(Window *owner, const QStringList &dirs) : WDLGDWGCHOICE_VO(owner)
{
    const QCursor pointer = owner ? owner->Pointer() : QCursor();
    if (owner)
        owner->SetPointer(Qt::WaitCursor);

    // The three arrays line up by index: cell k, its frame and its label are element k-1, as
    // cell(), cellClick and SHOWPREVIEW index them.
    cells_ = {ui.OCXDWG1, ui.OCXDWG2, ui.OCXDWG3, ui.OCXDWG4, ui.OCXDWG5,
              ui.OCXDWG6, ui.OCXDWG7, ui.OCXDWG8, ui.OCXDWG9};
    frames_ = {ui.GRB1, ui.GRB2, ui.GRB3, ui.GRB4, ui.GRB5, ui.GRB6, ui.GRB7, ui.GRB8, ui.GRB9};
    texts_ = {ui.FTDWG1, ui.FTDWG2, ui.FTDWG3, ui.FTDWG4, ui.FTDWG5, ui.FTDWG6, ui.FTDWG7, ui.FTDWG8, ui.FTDWG9};

    listFolders(dirs);

    for (QLabel *text : texts_)
        text->hide();
    ui.FTMAX->hide();
    ui.FTVAL->hide();

    QTreeView *report = ui.LVDWG->reportView();
    report->setSelectionMode(QAbstractItemView::SingleSelection);
    report->header()->setSectionsClickable(false);
    BUILDLISTVIEWCOLUMNS();
    BUILDLISTVIEWITEMS();

    {
        // Each value is the 1-based list position of the file in cell 1, and a page step is one
        // full grid. With no files, setRange(1, 0) leaves 1 as the only value.
        const QSignalBlocker quiet(ui.VSCDWG);
        ui.VSCDWG->setRange(1, int(files_.size()));
        ui.VSCDWG->setSingleStep(1);
        ui.VSCDWG->setPageStep(9);
        ui.VSCDWG->setValue(1);
    }
    // The user's moves of the bar; the program's own go through setPosition.
    connect(ui.VSCDWG, &QScrollBar::valueChanged, guard(),
            [this] { VERTICALSCROLL({this, ui.VSCDWG, Symbol("VSCDWG")}); });

    for (DWGCTRL *cell : cells_) {
        cell->CreateEmbedding(QString::fromLatin1(DWGCTRL::kProgId));
        cell->SetAllowScale(true);
    }
    SHOWPREVIEW();
    for (DWGCTRL *cell : cells_)
        cell->Activate();

    // Starts with cell 1 chosen: only its frame is shown, its path becomes the selection, and its
    // row is selected in the list.
    HIDEGROUPBOX();
    OCXDWG1CLICK();

    if (owner)
        owner->SetPointer(pointer);
}

const platform::gui::Handlers &WDLGDWGCHOICE::handlers() const
{
    // Built once, on the first call, and shared by every dialog of this class: the base table plus
    // the buttons, the nine cell clicks and the named procedures.
    static const platform::gui::Handlers table(WDLGDWGCHOICE_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, PBOK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, PBABBRUCH),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG1CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG2CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG3CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG4CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG5CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG6CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG7CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG8CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, OCXDWG9CLICK),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, SHOWPREVIEW),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, HIDEGROUPBOX),
                                                   VANDREL_HANDLER(WDLGDWGCHOICE, SELECTINLISTVIEW),
                                               });
    return table;
}

void WDLGDWGCHOICE::listFolders(const QStringList &dirs)
{
    for (const QString &folder : dirs) {
        // The first column of each listing row is taken as the file name; a row that is not an
        // array or is empty is skipped, and a listing that is not an array adds nothing.
        const Value rows = outside::vexastd::MyDir(MAKEFULLPATHNAME(folder) + QStringLiteral("*.DWG"));
        if (const auto a = rows.toArray())
            for (const Value &row : *a)
                if (const auto columns = row.toArray(); columns && !columns->empty())
                    files_.push_back({columns->front().toString(), folder});
    }
    // Upper-cased once, not per comparison; stable, so one block found in
    // two folders keeps the folders' order.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(files_.size());
    // Example: "baum.dwg" from folder A and "Baum.DWG" from folder B get the same key, so the
    // stable sort keeps A's entry first.
    for (size_t i = 0; i < files_.size(); ++i)
        keys.emplace_back(platform::upperCp1252(files_[i].name), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &l, const auto &r) { return platform::CompareCp1252(l.first, r.first) < 0; });
    std::vector<Entry> sorted;
    sorted.reserve(files_.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(files_[key.second]));
    files_ = std::move(sorted);
}

void WDLGDWGCHOICE::BUILDLISTVIEWCOLUMNS()
{
    ui.LVDWG->AddColumn(kName, QStringLiteral("Name"), 25);
    ui.LVDWG->AddColumn(kPfad, QStringLiteral("Pfad"), 25);
    ui.LVDWG->AddColumn(kNummer, QString(), 0);
    ui.LVDWG->AddColumn(kDummy, QStringLiteral("Dummy"), 2);
}

void WDLGDWGCHOICE::BUILDLISTVIEWITEMS()
{
    ui.LVDWG->DeleteAll();
    // Rows follow files_ in order, so a row's Nummer (a zero-width column) is its index plus one,
    // which is also the bar value that puts it in cell 1.
    for (size_t i = 0; i < files_.size(); ++i) {
        auto *item = new ListViewItem;
        item->SetValue(kName, files_[i].name);
        item->SetValue(kPfad, files_[i].folder);
        item->SetValue(kNummer, int(i + 1));
        ui.LVDWG->AddItem(item);
    }
}

void WDLGDWGCHOICE::SHOWPREVIEW()
{
    const qsizetype p = ui.VSCDWG->value();
    // Cell k shows list position value + k - 1 as folder + '/' + name. A position past the end
    // gives an empty name: with 20 files, value 19 leaves cells 3 to 9 blank.
    for (int k = 1; k <= 9; ++k) {
        const qsizetype at = p + k - 1;  // 1-based list position
        const QString text = at >= 1 && at <= qsizetype(files_.size())
                                 ? files_[size_t(at - 1)].folder + u'/' + files_[size_t(at - 1)].name
                                 : QString();
        DWGCTRL *c = cell(k);
        c->SetDwgName(text);
        c->Redraw();
        texts_[size_t(k - 1)]->setText(text);
    }
}

void WDLGDWGCHOICE::HIDEGROUPBOX()
{
    for (QWidget *frame : frames_)
        frame->hide();
}

void WDLGDWGCHOICE::SELECTINLISTVIEW()
{
    // Neither selected nor focused: a choice that matches no row leaves none.
    ui.LVDWG->reportView()->selectionModel()->clear();
    // File names ignore case: "Baum.DWG" is the row "baum.dwg" too.
    const QString name = platform::upperCp1252(platform::fileNamePart(selection_));
    // Rows are searched from the first, so when one name is in two folders, the earlier folder's
    // row is selected whichever cell was clicked.
    for (int i = 1; i <= ui.LVDWG->ItemCount(); ++i) {
        ListViewItem *item = ui.LVDWG->GetItem(i);
        if (platform::upperCp1252(item->GetText(kName)) == name) {
            ui.LVDWG->SelectItem(item);
            ui.LVDWG->reportView()->scrollTo(ui.LVDWG->reportView()->currentIndex());
            return;
        }
    }
}

void WDLGDWGCHOICE::cellClick(int k)
{
    // The selection becomes the cell's full drawing name, which is empty for a blank cell.
    HIDEGROUPBOX();
    frames_[size_t(k - 1)]->show();
    selection_ = cell(k)->DwgName();
    SELECTINLISTVIEW();
}

void WDLGDWGCHOICE::setPosition(int position)
{
    // The blocker keeps VERTICALSCROLL from running, so the caller must redraw the grid itself, as
    // ListViewMouseButtonDown does.
    const QSignalBlocker quiet(ui.VSCDWG);
    ui.VSCDWG->setValue(position);
}

void WDLGDWGCHOICE::VERTICALSCROLL(const ControlEvent &e)
{
    // Events of other controls are ignored. The two labels, hidden since the constructor, get the
    // bar's value and maximum on each move the user makes.
    if (e.name != Symbol("VSCDWG"))
        return;
    ui.FTVAL->setText(QStringLiteral("SCBar-Wert: ") + QString::number(ui.VSCDWG->value()));
    ui.FTMAX->setText(QStringLiteral("SCBar-Max: ") + QString::number(ui.VSCDWG->maximum()));
    SHOWPREVIEW();
}

void WDLGDWGCHOICE::ListViewMouseButtonDown(const ListViewMouseEvent &e)
{
    // The base handler runs first; a click on another list or outside any row stops here.
    WDLGDWGCHOICE_VO::ListViewMouseButtonDown(e);
    if (e.name != Symbol("LVDWG") || !e.item)
        return;
    HIDEGROUPBOX();
    // The row's Nummer puts its file in cell 1, which is why frame 1 is shown; the selection is
    // the bare name, not a path.
    ui.GRB1->show();
    selection_ = e.item->GetText(kName);
    setPosition(int(e.item->GetValue(kNummer).toInteger()));
    SHOWPREVIEW();
}

QString WDLGDWGCHOICE::DWG() const
{
    // Every ".DWG" is removed after upper-casing, so the extension's case does not matter:
    // "C:/Blocks/Baum.dwg" gives "BAUM".
    QString name = platform::upperCp1252(platform::fileNamePart(selection_));
    name.remove(QLatin1String(".DWG"));
    return name;
}

void WDLGDWGCHOICE::PBOK()
{
    EndDialog(1);
}

void WDLGDWGCHOICE::PBABBRUCH()
{
    // An empty selection makes DWG() return an empty name.
    selection_.clear();
    EndDialog(2);
}

}  // namespace vandrel
