/*
 * Lists the files of one folder under a mask in a list view, and acts on them: it opens a file,
 * starts the type's default program for a new one, and erases a file. TAB_PROJEKTE_DATEIEN numbers
 * the four view buttons 1 to 4, the same numbers that setView and the VIEW handlers use. The
 * filelist helpers do the listing, the view switch, folder watching and the delayed rescan. PM_TAB
 * keeps the path, mask, registry name, icon index and the selection, which it holds by file name
 * so that it survives a refill. On each show, the view and mask stored under NAME are read back
 * before the list is rebuilt.
 */
#include "vandrel/projects/pm_tab.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "vandrel/base/services.h"
#include "vandrel/projects/defaultprogram.h"
#include "vandrel/projects/filelistpages.h"
#include "vandrel/projects/pm_menu.h"
#include "vexaclas/registry.h"

#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QTimerEvent>
#include <QUrl>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ListViewItem;

namespace {

// Registry root passed to every read and write of this page's settings.
const Value kUser(Symbol("CU"));
// The mask restored when the registry holds no mask or only blanks.
const QString kAllFiles = QStringLiteral("*.*");
const QString kNewCaption = QStringLiteral("Neue Datei erstellen");

// A file name of the page's own folder: no path elsewhere.
bool plainName(const QString &name)
{
    // Rejects empty names, any name with a slash and the two dot entries, so listed + name stays
    // in the listed folder: "a.txt" passes, while "../x" and "sub/a.txt" fail.
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

// "*.WK?" keeps a wildcard in its extension, so PB_NEU cannot derive a new file name from it.
const QStringList PM_TAB::kMasks = {
    "*.DOC", "*.TXT", "*.WKS", "*.RTF", "*.ASC", "*.AMI", "*.XLS", "*.123", "*.WK?", "*.TBL", "*.AVI", "*.BMP",
    "*.GIF", "*.JPG", "*.PCX", "*.SND", "*.WAV", "*.FLI", "*.ANI", "*.FLC", "*.AIF", "*.CDA", "*.DCX", "*.MID",
    "*.TIF", "*.HTM", "*.PCD", "*.TGA", "*.WMF", "*.XIF", "*.RLC", "*.DBF", "*.MDB", "*.*",
};

TAB_PROJEKTE_DATEIEN::TAB_PROJEKTE_DATEIEN(Window *owner) : MyDataWindow(owner)
{
    UseLayout(ui);
    SetCaption(QStringLiteral("DataWindow Caption"));
    ui.RBG_ANSICHT->setObjectName(QStringLiteral("RBG_ANSICHT"));
    int value = 0;
    // Ids start at 1 because ++value runs before setId: large icons 1, small icons 2, list 3 and
    // detail 4, the numbers that VIEWICONS to VIEWDETAIL pass.
    for (QAbstractButton *b : {ui.RB_GROSS, ui.RB_KLEIN, ui.RB_LISTE, ui.RB_DETAIL})
        ui.RBG_ANSICHT->setId(b, ++value);
}

PM_TAB::PM_TAB(Window *owner, int) : TAB_PROJEKTE_DATEIEN(owner)
{
    ui.CB_TYP->addItems(kMasks);
    // Sorting the model after addItems changes the shown order. Index -1 leaves no mask chosen
    // until setTYP runs.
    ui.CB_TYP->model()->sort(0);
    ui.CB_TYP->setCurrentIndex(-1);
    ui.LV_DATEIEN->SetSortStyle(platform::gui::ListView::kSortAscending);
    // Starts in large-icon view; restoreSettings may replace it on each show.
    VIEWICONS();
    // Edit stays disabled until a file item is clicked.
    ui.PB_BEARBEITEN->setEnabled(false);
    menu_ = new PM_MENU(*this, *this);
    ui.LV_DATEIEN->SetContextMenu(menu_);
    // A folder change only requests a rescan, which runs after kRescanDelay.
    watcher_ = filelist::makeWatcher(this, [this] { requestRescan(); });
}

PM_TAB::~PM_TAB() = default;

const platform::gui::Handlers &PM_TAB::handlers() const
{
    // Built on the first call and shared by every PM_TAB; the base handlers come first, then the
    // four view handlers and the two command buttons.
    static const platform::gui::Handlers table(TAB_PROJEKTE_DATEIEN::handlers(), {
                                                                                     VANDREL_HANDLER(PM_TAB, VIEWICONS),
                                                                                     VANDREL_HANDLER(PM_TAB, VIEWSMALLICONS),
                                                                                     VANDREL_HANDLER(PM_TAB, VIEWLIST),
                                                                                     VANDREL_HANDLER(PM_TAB, VIEWDETAIL),
                                                                                     VANDREL_HANDLER(PM_TAB, PB_BEARBEITEN),
                                                                                     VANDREL_HANDLER(PM_TAB, PB_NEU),
                                                                                 });
    return table;
}

void PM_TAB::setTYP(const QString &mask)
{
    typ_ = mask;
    // findText gives -1 for a mask that is not in the box, which clears the box's choice while
    // typ_ still holds the mask.
    ui.CB_TYP->setCurrentIndex(ui.CB_TYP->findText(mask));
}

void PM_TAB::setIMAGELIST(platform::gui::ImageListRef images)
{
    ui.LV_DATEIEN->SetLargeImageList(images);
    ui.LV_DATEIEN->SetSmallImageList(images);
}

QString PM_TAB::folder() const
{
    // The commands treat an empty result as "no folder" and stop. A name is appended to the result
    // directly.
    return filelist::listedFolder(pfad_);
}

void PM_TAB::CREATELISTVIEWCOLUMNS()
{
    ui.LV_DATEIEN->AddColumn(Symbol("Name"), QStringLiteral("Name"), 25, Qt::AlignLeft);
    ui.LV_DATEIEN->AddColumn(Symbol("Groesse"), QStringLiteral("Größe"), 10, Qt::AlignRight);
    ui.LV_DATEIEN->AddColumn(Symbol("Datum"), QStringLiteral("Geändert am"), 10, Qt::AlignRight);
    ui.LV_DATEIEN->AddColumn(Symbol("Uhrzeit"), QStringLiteral("Geändert um"), 10, Qt::AlignRight);
    ui.LV_DATEIEN->AddColumn(Symbol("Dummy"), QString(), 1, Qt::AlignLeft);
    ui.LV_DATEIEN->SaveCaption();
}

void PM_TAB::CREATELISTVIEWITEMS()
{
    filelist::refill(ui.LV_DATEIEN, pfad_, typ_, iconIndex_);
    // The selection is kept by name across the refill and is dropped only when that name is no
    // longer listed, for example after the file was erased elsewhere.
    if (selected_ && !filelist::itemNamed(ui.LV_DATEIEN, selectedName_))
        clearSelection();
    // The watch is set after each refill, so it follows the current pfad_.
    filelist::watch(watcher_, pfad_);
}

void PM_TAB::setView(int value)
{
    filelist::setView(ui.RBG_ANSICHT, ui.LV_DATEIEN, value);
}

void PM_TAB::MODIFYVIEW()
{
    filelist::applyView(ui.RBG_ANSICHT, ui.LV_DATEIEN);
}

void PM_TAB::restoreSettings()
{
    if (const int view =
            filelist::viewOfButton(vexaclas::RegistryReadString(kUser, filelist::settingsKey("Ansicht"), name_)))
        setView(view);
    const QString mask = vexaclas::RegistryReadString(kUser, filelist::settingsKey("Dateityp"), name_);
    // setTYP also selects the restored mask in the type box.
    setTYP(mask.trimmed().isEmpty() ? kAllFiles : mask);
}

void PM_TAB::showEvent(QShowEvent *event)
{
    TAB_PROJEKTE_DATEIEN::showEvent(event);
    // Connected once per page; later shows only reload the settings and the list.
    if (!frameFollowed_)
        frameFollowed_ = filelist::followFrameActivation(this, [this] { requestRescan(); });
    // Settings are read before the refill, so the list uses the stored mask.
    restoreSettings();
    CREATELISTVIEWITEMS();
}

void PM_TAB::requestRescan()
{
    // A hidden page starts no timer; showEvent refills it anyway when it is shown.
    if (isVisible())
        StartTimer(kRescanTimer, kRescanDelay);
}

bool PM_TAB::Dispatch(QEvent *event)
{
    // Events that the helper handles for the rescan timer stop here; all others go to the base.
    if (filelist::rescanEvent(*this, event, kRescanTimer, [this] { CREATELISTVIEWITEMS(); },
                              [this] { requestRescan(); }))
        return true;
    return TAB_PROJEKTE_DATEIEN::Dispatch(event);
}

ListViewItem *PM_TAB::SELECTEDITEM() const
{
    // The item is looked up by name on each call, because a refill replaces the items. The result
    // is null when nothing is selected or the name is gone.
    return selected_ ? filelist::itemNamed(ui.LV_DATEIEN, selectedName_) : nullptr;
}

QString PM_TAB::selectedFile() const
{
    // Gives the name only while it is still listed, so the commands never act on a file that has
    // vanished.
    return SELECTEDITEM() ? selectedName_ : QString();
}

void PM_TAB::selectFile(ListViewItem *item)
{
    selected_ = true;
    // The text of the Name column is the key that survives refills.
    selectedName_ = item->GetText(Symbol("Name"));
    ui.LV_DATEIEN->SelectItem(item);
    ui.PB_BEARBEITEN->setEnabled(true);
}

void PM_TAB::clearSelection()
{
    selected_ = false;
    selectedName_.clear();
    ui.PB_BEARBEITEN->setEnabled(false);
    ui.LV_DATEIEN->SelectItem(nullptr);
}

void PM_TAB::ButtonClick(const platform::gui::ControlEvent &e)
{
    // A button whose name maps to a view switches to it.
    if (const int view = filelist::viewOfButton(e.name.name()))
        setView(view);
    // Each named button click on a page with a NAME stores the button's name, upper-cased, under
    // the view key; restoreSettings maps it back.
    if (qobject_cast<QAbstractButton *>(e.control) && !name_.isEmpty())
        vexaclas::RegistryWrite(kUser, filelist::settingsKey("Ansicht"), name_, Value(e.name.name().toUpper()));
    TAB_PROJEKTE_DATEIEN::ButtonClick(e);
}

void PM_TAB::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    if (e.name == Symbol("CB_TYP")) {
        // The box text becomes the mask. It is stored when the page has a NAME, and the list is
        // rebuilt at once.
        typ_ = ui.CB_TYP->currentText();
        if (!name_.isEmpty())
            vexaclas::RegistryWrite(kUser, filelist::settingsKey("Dateityp"), name_, Value(typ_));
        CREATELISTVIEWITEMS();
    }
    TAB_PROJEKTE_DATEIEN::ListBoxSelect(e);
}

void PM_TAB::ListViewMouseButtonDown(const platform::gui::ListViewMouseEvent &e)
{
    if (e.name == Symbol("LV_DATEIEN")) {
        // A click on empty space only disables Edit; selected_ and the remembered name stay as
        // they were.
        if (e.item)
            selectFile(e.item);
        else
            ui.PB_BEARBEITEN->setEnabled(false);
    }
    TAB_PROJEKTE_DATEIEN::ListViewMouseButtonDown(e);
}

void PM_TAB::ListViewMouseButtonDoubleClick(const platform::gui::ListViewMouseEvent &e)
{
    // The base runs first; only a double click on a file item of LV_DATEIEN goes on.
    TAB_PROJEKTE_DATEIEN::ListViewMouseButtonDoubleClick(e);
    if (e.name != Symbol("LV_DATEIEN") || !e.item)
        return;
    // Selects the clicked item unless it is already the selection, so that PB_BEARBEITEN opens
    // that file.
    if (SELECTEDITEM() != e.item)
        selectFile(e.item);
    // If startFile_ is set, that file is opened instead of the clicked one.
    PB_BEARBEITEN();
}

void PM_TAB::Close()
{
    // The selection is cleared before the base closes the page.
    clearSelection();
    TAB_PROJEKTE_DATEIEN::Close();
}

void PM_TAB::PB_BEARBEITEN()
{
    QString name;
    // A pending start file wins once and is consumed; later calls use the selection.
    if (!startFile_.isEmpty()) {
        name = startFile_.trimmed();
        startFile_.clear();
    } else {
        name = selectedFile().trimmed();
    }
    const QString listed = folder();
    // No folder, or an empty, slashed or dot name, stops here without a message.
    if (listed.isEmpty() || !plainName(name))
        return;
    // The name as the folder spells it, when the file is there.
    const QString found = platform::findExisting(listed + name);
    // When the lookup finds nothing, the joined path is passed as it is.
    services().desktop.open(QUrl::fromLocalFile(found.isEmpty() ? listed + name : found),
                            QStringLiteral("Datei bearbeiten"));
}

void PM_TAB::PB_NEU()
{
    const QString listed = folder();
    if (listed.isEmpty())
        return;
    QString sample;
    // The first listed name gives the sample file whose type chooses the program; the sample stays
    // empty if that file is not found.
    if (ui.LV_DATEIEN->ItemCount() > 0)
        sample = platform::findExisting(listed + ui.LV_DATEIEN->GetItem(1)->GetText(Symbol("Name")).trimmed());
    if (sample.isEmpty()) {
        // No file to go by: a name with the mask's extension, never made.
        const QString mask = ui.CB_TYP->currentText().trimmed();
        // Matches "*." followed only by characters other than *, ?, [, ] and /: "*.TXT" captures
        // "TXT", while "*.*" and "*.WK?" fail.
        static const QRegularExpression plainExtension(QStringLiteral("^\\*\\.([^*?\\[\\]/]+)$"));
        const QRegularExpressionMatch m = plainExtension.match(mask);
        if (!m.hasMatch()) {
            platform::infoBox(kNewCaption,
                              QStringLiteral("Der Dateityp ") + mask +
                                  QStringLiteral(" nennt keine Dateiendung.\r\nBitte wählen Sie einen Dateityp "
                                                 "mit Endung, um eine neue Datei zu erstellen."),
                              this);
            return;
        }
        // For "*.TXT" in folder F, the sample is F + "NEU.txt".
        sample = listed + QStringLiteral("NEU.") + m.captured(1).toLower();
    }
    const QString type = mimeTypeOfFile(sample);
    const QStringList command = defaultProgramFor(type);
    // An empty command means that no program is set up for the type.
    if (command.isEmpty()) {
        platform::infoBox(kNewCaption,
                          QStringLiteral("Für den Dateityp ") + type +
                              QStringLiteral(" ist kein Programm eingerichtet."),
                          this);
        return;
    }
    // The entry may name a program that is not installed (any more).
    if (!services().desktop.start(command.front(), listed, command.mid(1)))
        platform::warningBox(kNewCaption,
                             QStringLiteral("Das Programm\r\n") + command.front() +
                                 QStringLiteral("\r\nkann nicht gestartet werden."),
                             this);
}

void PM_TAB::PB_LOESCHEN()
{
    const QString listed = folder();
    const QString selected = selectedFile();
    // Without a folder or a still-listed selection, nothing happens.
    if (listed.isEmpty() || selected.isEmpty())
        return;
    if (!filelist::eraseAfterQuestion(QStringLiteral("Datei löschen"), QStringLiteral("Datei"), listed + selected,
                                      this))
        return;
    // After an erase, the selection is cleared and the list is rebuilt; a declined question leaves
    // both as they were.
    clearSelection();
    CREATELISTVIEWITEMS();
}

}  // namespace vandrel
