/*
 * Runs the object profile window on its own profile server. The list shows each profile's name and
 * carries its catalogue file (DATEI) as the entry's value, and locateSelected moves the server to
 * the selected entry's row before a command reads or writes it. Name checks go through lookUpName,
 * which opens a separate handle so that a table that cannot be read refuses the command instead of
 * passing it. PBNEU and PBIMPORT both call APPENDPROFILE, which first has its make callback create
 * the catalogue file and only then writes the row. currentName_ and currentFile_ hold the current
 * profile; REFRESHINFOS sets them, and applyDeleteRule reads currentFile_ to keep Löschen off for
 * that profile.
 */
#include "wdtaobjektprofil.h"

#include "vandrel/base/openedwindow.h"
#include "ruraduve.h"
#include "wdlganimation.h"
#include "wdlgneuesprofil.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"
#include "platform/xbase/tablefiles.h"
#include "platform/gui/filedialogs.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/applicationdde.h"
#include "vexaclas/core/globals.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programcontext.h"
#include "vexaclas/core/registry.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QStorageInfo>

#include <optional>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

// Profile table columns for the name, the catalogue file and the description.
const Symbol kName("NAME");
const Symbol kFile("DATEI");
const Symbol kInfo("INFO");
// The profile located when the stored name is empty or not found, and after a delete.
const QString kStandard = QStringLiteral("Standard");
// Stored length of NAME: a longer typed name is compared as it would be stored.
constexpr int kNameLength = 80;

// Trims both ends, cuts to 80 characters, then trims the right again, so a cut that ends in blanks
// still matches the right-trimmed stored value; for example "  Büro  " becomes "Büro".
QString nameKey(const QString &name)
{
    return platform::RTrim(platform::AllTrim(name).left(kNameLength));
}

std::shared_ptr<outside::vexastd::IniFileSpec> ini()
{
    // The global OINI object as an IniFileSpec; both callers in this file check it for null before
    // use.
    return vexaclas::GetGlobal(Symbol("OINI")).objectAs<outside::vexastd::IniFileSpec>();
}

// The stored current profile name: the INI's with the CAD host version 15,
// else the registry's.
QString storedProfileName()
{
    const auto file = ini();
    if (file && file->GetString(QStringLiteral("System"), QStringLiteral("ACADVersion")) == QStringLiteral("15"))
        return file->GetString(QStringLiteral("System"), QStringLiteral("Profil"));
    return vexaclas::Class_HKCU().GetString(tolvadb::kProfileRegistryKey, tolvadb::kProfileRegistryValue);
}

const QString kExportCaption = QStringLiteral("Objektdaten exportieren");
const QString kImportCaption = QStringLiteral("Objektdaten importieren");

// The folder the file dialogs open in: the last one chosen in this run.
QString &lastFileFolder()
{
    // A function-local static that starts at the home folder and lives for the whole run;
    // acceptChosen replaces it after each chosen file.
    static QString folder = QDir::homePath();
    return folder;
}

// The request of both file dialogs, export and import (the filter matches
// *.OED in any case).
platform::gui::FileSaveRequest oedRequest(QWidget *owner, const QString &caption)
{
    platform::gui::FileSaveRequest request;
    request.owner = owner;
    request.caption = caption;
    request.folder = lastFileFolder();
    request.description = QStringLiteral("Objektdaten-Export-Datei");
    request.pattern = QStringLiteral("*.OED");
    return request;
}

// A chosen file as a clean absolute path, whose folder the next dialog opens
// in; "" for a cancel or a path that is not absolute.
QString acceptChosen(const QString &file)
{
    if (file.isEmpty())
        return {};
    const QString chosen = QDir::cleanPath(file);
    // Only a path that begins with '/' is accepted; a relative answer is dropped just like a
    // cancel.
    if (!chosen.startsWith(u'/'))
        return {};
    // Remembered so that the next export or import dialog opens in the chosen file's folder.
    lastFileFolder() = QFileInfo(chosen).path();
    return chosen;
}

// Whether the file system holding folder has room for bytes. One that cannot
// be asked (a folder that does not exist) is left to the copy, whose failure
// is reported.
bool roomFor(const QString &folder, qint64 bytes)
{
    const QStorageInfo storage(folder);
    // An invalid or not ready volume answers true. Otherwise, for example, 500 free bytes for a
    // 1000-byte file answers false.
    return !storage.isValid() || !storage.isReady() || storage.bytesAvailable() >= bytes;
}

// Whether a file opens as a table with the catalogue's key fields.
bool isCatalogueTable(const QString &path)
{
    platform::xbase::Table table;
    if (!table.Open(path, true, true))
        return false;
    // The table counts as a catalogue only when both CODE_NR and TYPUS have a positive field
    // position.
    const bool catalogue = table.FieldPos(QStringLiteral("CODE_NR")) > 0 && table.FieldPos(QStringLiteral("TYPUS")) > 0;
    // Closed before the answer is returned, so the table is not held open while the import copies
    // the file.
    table.Close();
    return catalogue;
}

}  // namespace

// ---- WDTAOBJEKTPROFIL_VO ---------------------------------------------------------

WDTAOBJEKTPROFIL_VO::WDTAOBJEKTPROFIL_VO(Window *owner) : MyDataWindow(owner)
{
    UseLayout(ui);
    SetCaption(QStringLiteral("Objektprofile"));
    // Only a successful Init attaches the server to the window; opened() later reads the outcome
    // through Used().
    if (profiles_.Init())
        Use(&profiles_);
    else  // the window does not open: it says why
        tolvadb::reportOpenFailure(profiles_, platform::xbase::Table::resolveTableName(QStringLiteral("OBJPROF")),
                                   owner ? owner->widget() : nullptr);
}

WDTAOBJEKTPROFIL_VO::~WDTAOBJEKTPROFIL_VO()
{
    // Detaches the window from profiles_ before that member server is destroyed after this body.
    Unlink();
}

// ---- WDTAOBJEKTPROFIL ------------------------------------------------------------

WDTAOBJEKTPROFIL::WDTAOBJEKTPROFIL(Window *owner) : WDTAOBJEKTPROFIL_VO(owner)
{
    setObjectName(QStringLiteral("WDTAOBJEKTPROFIL"));
    // When the table did not open, nothing is filled or located.
    if (!opened())
        return;
    fillList();
    const QString stored = storedProfileName();
    // An empty or blank stored name selects Standard without a message; a name that is not found
    // warns first and then falls back to Standard.
    if (nameKey(stored).isEmpty()) {
        LOCATENAME(kStandard);
    } else if (!LOCATENAME(stored)) {
        platform::warningBox(QStringLiteral("Objektprofil"),
                             QStringLiteral("Ich habe das Profil ") + stored +
                                 QStringLiteral(" nicht gefunden! Ich setze das Standardprofil"),
                             this);
        LOCATENAME(kStandard);
    }
    // selectRecord marks the located row in the list. REFRESHINFOS then takes that row as current
    // and reapplies the delete rule with currentFile_ now set.
    selectRecord();
    REFRESHINFOS();
}

const platform::gui::Handlers &WDTAOBJEKTPROFIL::handlers() const
{
    // Built once as a static table that chains to the base window's handlers and adds this
    // window's button handlers.
    static const platform::gui::Handlers table(MyDataWindow::handlers(), {
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBOK),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBAKTUELL),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBLOESCHEN),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBNEU),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBEINSTELL),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBEXPORT),
        VANDREL_HANDLER(WDTAOBJEKTPROFIL, PBIMPORT),
    });
    return table;
}

namespace {

// Moves the server to the first row whose right-trimmed NAME equals the name key. The row numbered
// except is skipped, which lets a rename ignore the profile's own row.
bool locateName(outside::vexaserv::MyServer &profiles, const QString &name, long except)
{
    const QString key = nameKey(name);
    return profiles.Locate([&key, except](const platform::xbase::Table &t) {
        return t.RecNo() != except && platform::RTrim(t.FieldGet(QStringLiteral("NAME")).toString()) == key;
    });
}

}  // namespace

bool WDTAOBJEKTPROFIL::LOCATENAME(const QString &name, long except)
{
    return locateName(profiles_, name, except);
}

outside::vexaserv::CheckedLook WDTAOBJEKTPROFIL::lookUpName(const QString &name, long except)
{
    // Looked up through a handle opened for the look, which checks the file
    // as it is now: the window's own handle, opened before another program
    // cut the file short, would read no name in the rows that are gone.
    outside::vexaserv::MyServer look;
    if (!look.Init(QStringLiteral("ObjProf"), true, true)) {
        const QString why = look.lastError();
        return {false, why.isEmpty() ? QStringLiteral("Die Datei ObjProf.DBF kann nicht geöffnet werden.") : why};
    }
    // The locate runs on the look handle only, so the window's own server stays where it is.
    return outside::vexaserv::lookFor(look, [&] { return locateName(look, name, except); });
}

bool WDTAOBJEKTPROFIL::locateSelectedFor(const QString &caption)
{
    if (locateSelected())
        return true;
    // A selected profile that a table which cannot be read does not find is
    // refused as its name would be, not passed over.
    if (ui.LSTPROFILE->CurrentItemNo() > 0)
        if (const auto look = lookUpName(ui.LSTPROFILE->CurrentItem()); !look.unreadable.isEmpty())
            refuseUnreadable(caption, look.unreadable);
    return false;
}

// A name check that could not read the profile table: nothing is stored.
void WDTAOBJEKTPROFIL::refuseUnreadable(const QString &caption, const QString &why)
{
    platform::warningBox(caption,
                         QStringLiteral("Die Objektprofile (ObjProf.DBF) können nicht gelesen werden; der Name kann "
                                        "nicht geprüft werden. Es wurde nichts gespeichert.\r\n") +
                             why,
                         this);
}

bool WDTAOBJEKTPROFIL::locateSelected()
{
    // With no entry selected there is nothing to locate.
    if (ui.LSTPROFILE->CurrentItemNo() == 0)
        return false;
    // List values are DATEI values that fillList right-trimmed, so the field is trimmed the same
    // way before it is compared.
    const QString file = platform::RTrim(ui.LSTPROFILE->CurrentValue().toString());
    return profiles_.Locate([&file](const platform::xbase::Table &t) {
        return platform::RTrim(t.FieldGet(QStringLiteral("DATEI")).toString()) == file;
    });
}

void WDTAOBJEKTPROFIL::fillList()
{
    platform::xbase::Table &table = profiles_.table();
    // The fill reads below the server: bound controls hear nothing of it.
    platform::data::SuspendedNotification quiet(profiles_);
    // The deleted-hidden setting is saved, forced on so that deleted profiles stay out of the
    // list, and restored at the end.
    const std::optional<bool> deletedSetting = table.deletedHiddenSetting();
    table.setDeletedHidden(true);
    // Remembered because the scan moves the table; GoTo returns to it after the list is filled.
    const long record = profiles_.RecNo();
    std::vector<std::pair<QString, Value>> entries;
    // Field positions are looked up once, outside the loop.
    const int name = table.FieldPos(QStringLiteral("NAME"));
    const int file = table.FieldPos(QStringLiteral("DATEI"));
    // Each row gives one entry: its right-trimmed name shown, with its right-trimmed DATEI as the
    // value.
    for (table.GoTop(); !table.EoF(); table.Skip(1))
        entries.emplace_back(platform::RTrim(table.FieldGet(name).toString()),
                             Value(platform::RTrim(table.FieldGet(file).toString())));
    ui.LSTPROFILE->FillUsing(entries);
    profiles_.GoTo(record);
    table.setDeletedHidden(deletedSetting);
}

void WDTAOBJEKTPROFIL::selectRecord()
{
    // Selects the entry whose value is this row's DATEI, then decides again whether Löschen may be
    // used on it.
    ui.LSTPROFILE->SetValue(Value(platform::RTrim(profiles_.FieldGet(kFile).toString())));
    applyDeleteRule();
}

void WDTAOBJEKTPROFIL::showInfo()
{
    ui.FTINFO->setText(profiles_.FieldGet(kInfo).toString());
}

// Löschen is disabled for the current profile and for any entry named Standard in any letter case;
// for example "  standard " trims and uppercases to STANDARD and is protected.
void WDTAOBJEKTPROFIL::applyDeleteRule()
{
    const QString selected = platform::RTrim(ui.LSTPROFILE->CurrentValue().toString());
    // Requiring an item number above 0 keeps an empty selection from matching an empty
    // currentFile_.
    const bool current = ui.LSTPROFILE->CurrentItemNo() > 0 && selected == currentFile_;
    const bool standard = platform::AllTrim(ui.LSTPROFILE->CurrentItem()).toUpper() == QStringLiteral("STANDARD");
    ui.PBLOESCHEN->setEnabled(!current && !standard);
}

void WDTAOBJEKTPROFIL::REFRESHINFOS()
{
    // currentName_ keeps the stored trailing blanks, while currentFile_ is trimmed so that it
    // compares equal to list values.
    currentName_ = profiles_.FieldGet(kName).toString();
    currentFile_ = platform::RTrim(profiles_.FieldGet(kFile).toString());
    ui.FTAKTPROFIL->setText(QStringLiteral("Aktuelles Profil:\r\n") + currentName_);
    showInfo();
    applyDeleteRule();
}

void WDTAOBJEKTPROFIL::REFRESHVIEW()
{
    // The row is remembered before the refill and restored after it, so that selectRecord marks
    // the same profile in the new list.
    const long record = profiles_.RecNo();
    profiles_.GoTop();
    fillList();
    profiles_.GoTo(record);
    showInfo();
    selectRecord();
}

void WDTAOBJEKTPROFIL::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    // The delete rule follows the selection even when the locate fails; the description changes
    // only when a row is found.
    WDTAOBJEKTPROFIL_VO::ListBoxSelect(e);
    applyDeleteRule();
    if (locateSelected())
        showInfo();
}

void WDTAOBJEKTPROFIL::ListBoxClick(const platform::gui::ControlEvent &e)
{
    WDTAOBJEKTPROFIL_VO::ListBoxClick(e);
    // A double click acts as Aktuell on the entry it just selected.
    PBAKTUELL();
}

void WDTAOBJEKTPROFIL::PBAKTUELL()
{
    // The server must sit on the selected row, because the name to store is read from that row.
    if (!locateSelected())
        return;
    // OK stays disabled while the switch runs and is enabled again at the end.
    ui.PBOK->setEnabled(false);
    // The name is stored first; the automation call below passes GetCurrentProfile(), which is
    // read after this store.
    storeCurrentName(profiles_.FieldGet(kName).toString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The DDE server is updated only when a main window with a DDE server exists.
    if (MainWindow *main = mainWindowOf(this); main && main->ODDESERVER())
        main->ODDESERVER()->UPDATESERVER();
    // Makes the row current, which also disables Löschen for it.
    REFRESHINFOS();
    // The outside automation server opens the new current catalogue.
    callRuraDuve(QStringLiteral("OpenServer"), {Value(tolvadb::GetCurrentProfile())});
    QApplication::restoreOverrideCursor();
    ui.PBOK->setEnabled(true);
}

void WDTAOBJEKTPROFIL::PBLOESCHEN()
{
    // The delete rule guards the current and the standard profile's files
    // also against a call by name.
    if (!ui.PBLOESCHEN->isEnabled() || !locateSelected())
        return;
    const QString text = QStringLiteral("Wollen Sie das Profil ") + platform::AllTrim(ui.LSTPROFILE->CurrentItem()) +
                         QStringLiteral("\r\nwirklich löschen?");
    // Any answer but Yes, including the default No, cancels the delete.
    if (platform::messages().show(platform::MessageKind::WarningYesNo, QStringLiteral("Profil löschen"), text, this,
                                  platform::MessageAnswer::No) != platform::MessageAnswer::Yes)
        return;
    // Without the row lock nothing is erased; the save, unlock and refill below still run.
    if (profiles_.RLock()) {
        const QString file = platform::RTrim(profiles_.FieldGet(kFile).toString());
        // The catalogue goes only while nobody has it open; a program (or a
        // window of this one) that has would lose it under its feet, so the
        // profile stays then.
        const QString catalogue =
            file.isEmpty() ? QString() : platform::xbase::Table::resolveTableName(file + QStringLiteral(".DBF"));
        const platform::FileResult erased =
            catalogue.isEmpty() ? platform::FileResult{} : platform::xbase::TableFiles(catalogue).eraseAll();
        // Only a successful erase of the table's files deletes the row; otherwise the warning
        // shows the erase message.
        if (erased.ok()) {
            profiles_.Delete();
        } else {
            platform::warningBox(QStringLiteral("Profil löschen"),
                                 erased.message + QStringLiteral("\r\nDas Profil bleibt erhalten."), this);
        }
    }
    // Save and Unlock run whether or not the lock was taken.
    profiles_.SaveRecord();
    profiles_.Unlock();
    profiles_.GoTop();
    fillList();
    // After a delete the list moves to the Standard profile.
    LOCATENAME(kStandard);
    showInfo();
    selectRecord();
}

void WDTAOBJEKTPROFIL::storeCurrentName(const QString &name)
{
    // The name is trimmed before it is written. The INI is written only when an OINI object
    // exists, the registry every time.
    const QString trimmed = platform::AllTrim(name);
    if (const auto file = ini())
        file->WriteString(QStringLiteral("System"), QStringLiteral("Profil"), trimmed);
    vexaclas::Class_HKCU().WriteString(tolvadb::kProfileRegistryKey, QStringLiteral("CurrentProfile"), trimmed);
}

platform::FileResult WDTAOBJEKTPROFIL::copyAnimated(const QString &caption, const QString &info,
                                                    const QString &source, const QString &target)
{
    auto *animation = new WDLGANIMATION(this, caption);
    animation->INFO(info);
    // Pending events are processed before the dialog is shown and the copy runs on this thread.
    QCoreApplication::processEvents();
    animation->Show();
    const platform::FileResult result = platform::copyFile(source, target);
    // The dialog ends whether the copy succeeded or not; the caller gets the result.
    animation->ENDDIALOG();
    return result;
}

QString WDTAOBJEKTPROFIL::APPENDPROFILE(const QString &name, const QString &info,
                                        const std::function<bool(const QString &file)> &make, bool *created)
{
    // created is reset first, so every early return reports false.
    if (created)
        *created = false;
    // Remembered so that every path that writes no row can return the server to it.
    const long record = profiles_.RecNo();
    QString freeName = nameKey(name);
    // For example, with "Büro" and "Büro1" both taken: "Büro" becomes "Büro1", which is also
    // taken, so it becomes "Büro12". An empty name skips the look, becomes "1", and is then
    // checked like any other name.
    for (int i = 1;; ++i) {
        if (!freeName.isEmpty()) {
            const outside::vexaserv::CheckedLook taken = lookUpName(freeName);
            // A table that cannot be read ends the call with nothing appended; it answers "".
            if (!taken.unreadable.isEmpty()) {
                refuseUnreadable(QStringLiteral("Neues Objektprofil"), taken.unreadable);
                profiles_.GoTo(record);
                return {};
            }
            if (!taken.found)
                break;
        }
        const QString digits = QString::number(i);
        // Digits beyond the stored length would be cut off and never free a name.
        freeName = platform::RTrim(freeName.left(kNameLength - digits.size())) + digits;
        platform::infoBox(QStringLiteral("Neues Objektprofil"),
                          QStringLiteral("Der von Ihnen eingegebene Name ist bereits vorhanden!\r\n"
                                         "Ich ändere den Namen zu ") +
                              freeName,
                          this);
    }
    // A number whose catalogue file exists (a counter table begun anew) would
    // overwrite another profile's catalogue: the next one is drawn.
    long number = 0;
    QString file, catalogue;
    do {
        // For example, number 7 gives "ZEMT0007"; rightJustified does not cut, so 12345 gives
        // "ZEMT12345". A number of 0 or less ends the loop.
        number = tolvadb::newCounterNumber(QStringLiteral("OBJPROF"));
        file = QStringLiteral("ZEMT") + QString::number(number).rightJustified(4, u'0');
        catalogue = platform::xbase::Table::resolveTableName(file + QStringLiteral(".DBF"));
    } while (number > 0 && platform::fileExists(catalogue));
    if (number <= 0) {
        profiles_.GoTo(record);
        return {};
    }
    // The row is appended only when make returned true and the catalogue file actually exists.
    if (make(file) && platform::fileExists(catalogue)) {
        if (profiles_.AppendDeferred()) {
            // Chained with &&, so the first failing put, or the save, stops the chain.
            const bool written = profiles_.FieldPut(Symbol("NR"), Value(number)) &&
                                 profiles_.FieldPut(kName, Value(freeName)) && profiles_.FieldPut(kFile, Value(file)) &&
                                 profiles_.FieldPut(kInfo, Value(info)) && profiles_.SaveRecord();
            if (written) {
                profiles_.Unlock();
                if (created)
                    *created = true;
                return file;
            }
            // A row that cannot carry the profile is taken back blank.
            profiles_.Refresh();
            profiles_.Delete();
            profiles_.Unlock();
        }
        // Without its row the copy would be nobody's file.
        platform::eraseFile(catalogue);
    }
    profiles_.GoTo(record);
    // DATEI is returned even when no row was written; callers tell success by created.
    return file;
}

void WDTAOBJEKTPROFIL::PBNEU()
{
    // The source must be a profile found in the table; when the table cannot be read, the command
    // is refused.
    if (!locateSelectedFor(QStringLiteral("Neues Objektprofil")))
        return;
    // The source's DATEI is read now, while the server sits on the selected row; APPENDPROFILE
    // moves the server later.
    const QString source = platform::RTrim(profiles_.FieldGet(kFile).toString());
    WDLGNEUESPROFIL dialog(this, 1);
    dialog.Show();
    // Only result 1 goes on; any other result leaves everything as it was.
    if (dialog.Result() != 1)
        return;
    // The text shown by the animation uses the trimmed name typed in the dialog.
    const QString info = QStringLiteral("Objektprofil ") + platform::AllTrim(dialog.PROFILNAME());
    bool created = false;
    const QString file = APPENDPROFILE(
        dialog.PROFILNAME(), dialog.PROFILINFO(),
        [&](const QString &target) {
            return copyAnimated(QStringLiteral("Kopieren..."), info,
                                platform::xbase::Table::resolveTableName(source + QStringLiteral(".DBF")),
                                platform::xbase::Table::resolveTableName(target + QStringLiteral(".DBF")))
                .ok();
        },
        &created);
    showStatusMessage(this, created ? file + QStringLiteral(".DBF wurde aus ") + source + QStringLiteral(".DBF erzeugt!")
                                 : file + QStringLiteral(".DBF nicht erzeugt!"));
    // Refills the list so that it contains the new profile.
    REFRESHVIEW();
}

void WDTAOBJEKTPROFIL::PBEINSTELL()
{
    if (!locateSelectedFor(QStringLiteral("Objektprofil-Eigenschaften")))
        return;
    // Remembered so that the server can return to this profile after the dialog and the name
    // check.
    const long record = profiles_.RecNo();
    WDLGNEUESPROFIL dialog(this, 2);
    // The dialog gets the stored name right-trimmed and the description as stored.
    dialog.setPROFILNAME(platform::RTrim(profiles_.FieldGet(kName).toString()));
    dialog.setPROFILINFO(profiles_.FieldGet(kInfo).toString());
    dialog.Show();
    if (dialog.Result() != 1)
        return;
    // The profile's own row does not take its name; an empty name is nobody's.
    const QString name = nameKey(dialog.PROFILNAME());
    const outside::vexaserv::CheckedLook taken =
        name.isEmpty() ? outside::vexaserv::CheckedLook{true, {}} : lookUpName(name, record);
    if (!taken.unreadable.isEmpty()) {
        refuseUnreadable(QStringLiteral("Objektprofil-Eigenschaften"), taken.unreadable);
        profiles_.GoTo(record);
        return;
    }
    if (taken.found) {
        platform::warningBox(QStringLiteral("Objektprofil-Eigenschaften"),
                             QStringLiteral("Der Name '") + platform::AllTrim(dialog.PROFILNAME()) +
                                 QStringLiteral("' ist bereits vergeben!"),
                             this);
        profiles_.GoTo(record);
        return;
    }
    profiles_.GoTo(record);
    // When a put or the save fails, the error is read first; Refresh then rereads the row before
    // the warning.
    if (!profiles_.FieldPut(kName, Value(name)) || !profiles_.FieldPut(kInfo, Value(dialog.PROFILINFO())) ||
        !profiles_.SaveRecord()) {
        const QString why = profiles_.lastError();
        profiles_.Refresh();
        platform::warningBox(QStringLiteral("Objektprofil-Eigenschaften"), why, this);
        return;
    }
    // The stored current name follows its profile, which would else be lost.
    if (platform::RTrim(profiles_.FieldGet(kFile).toString()) == currentFile_) {
        storeCurrentName(name);
        REFRESHINFOS();
    }
    REFRESHVIEW();
}

void WDTAOBJEKTPROFIL::PBEXPORT()
{
    // Export checks no name, so a plain locate is enough.
    if (!locateSelected())
        return;
    const QString name = platform::AllTrim(profiles_.FieldGet(kName).toString());
    const QString source = platform::xbase::Table::resolveTableName(
        platform::RTrim(profiles_.FieldGet(kFile).toString()) + QStringLiteral(".DBF"));
    // Suggested file: the trimmed name with '/' replaced, so "A/B" becomes "A_B.OED".
    QString suggested = QString(name).replace(u'/', u'_') + QStringLiteral(".OED");
    // The dialog repeats until a file is written or the export ends, and after No on replace or
    // Yes on another volume.
    for (;;) {
        platform::gui::FileSaveRequest request = oedRequest(this, kExportCaption);
        request.suggested = suggested;
        const QString chosen = acceptChosen(platform::gui::fileDialogs().saveFile(request));
        // A missing source catalogue ends the export after the dialog with no message.
        if (chosen.isEmpty() || !platform::fileExists(source))
            return;
        // Kept so that a repeated dialog suggests the file just chosen.
        suggested = chosen;
        if (platform::fileExists(chosen)) {
            const platform::MessageAnswer answer = platform::messages().show(
                platform::MessageKind::WarningYesNoCancel, kExportCaption,
                QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") + chosen +
                    QStringLiteral(".\r\nSoll die vorhandene Datei ersetzt werden?"),
                this, platform::MessageAnswer::No);
            // No asks for another file; Cancel or any other answer ends the export.
            if (answer == platform::MessageAnswer::No)
                continue;
            if (answer != platform::MessageAnswer::Yes)
                return;
        }
        // Compares the room at the target folder with the size of the source catalogue.
        if (!roomFor(platform::folderPart(chosen), QFileInfo(source).size())) {
            if (platform::messages().show(platform::MessageKind::WarningYesNo, kExportCaption,
                                          QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend "
                                                         "Speicherplatz zur Verfügung.\r\nWollen Sie einen anderen "
                                                         "Datenträger wählen?"),
                                          this) == platform::MessageAnswer::Yes)
                continue;
            return;
        }
        const platform::FileResult copied =
            copyAnimated(kExportCaption, QStringLiteral("Objektprofil ") + name, source, chosen);
        if (!copied.ok())
            platform::warningBox(kExportCaption, copied.message, this);
        return;
    }
}

void WDTAOBJEKTPROFIL::PBIMPORT()
{
    const QString chosen = acceptChosen(platform::gui::fileDialogs().openFile(oedRequest(this, kImportCaption)));
    if (chosen.isEmpty() || !platform::fileExists(chosen))
        return;
    // Checks room in the program directory for the size of the chosen file.
    if (!roomFor(programDirectory(), QFileInfo(platform::findExisting(chosen)).size())) {
        platform::warningBox(kImportCaption,
                             QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur "
                                            "Verfügung."),
                             this);
        return;
    }
    // Any file would else become a catalogue that nothing can read.
    if (!isCatalogueTable(platform::findExisting(chosen))) {
        platform::warningBox(kImportCaption,
                             QStringLiteral("Die Datei ") + chosen +
                                 QStringLiteral(" enthält keine Objektdaten und wird nicht importiert."),
                             this);
        return;
    }
    QString name = platform::fileNamePart(chosen);
    // The extension is dropped in any letter case, so "Büro.oed" gives the profile name "Büro".
    if (name.endsWith(QStringLiteral(".OED"), Qt::CaseInsensitive))
        name.chop(4);
    bool created = false;
    const QString file = APPENDPROFILE(
        name, name + QStringLiteral(" (importiert am ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                  QStringLiteral(")"),
        [&](const QString &target) {
            return copyAnimated(kImportCaption, QStringLiteral("Objektprofil ") + name, chosen,
                                platform::xbase::Table::resolveTableName(target + QStringLiteral(".DBF")))
                .ok();
        },
        &created);
    showStatusMessage(this, created ? file + QStringLiteral(" wurde erzeugt!") : file + QStringLiteral(" nicht erzeugt!"));
    // Refills the list so that it contains the imported profile.
    REFRESHVIEW();
}

void registerProfileWindow()
{
    // Registered under the same name the constructor gives the window as its object name.
    registerOpenedWindow<WDTAOBJEKTPROFIL>("WDTAOBJEKTPROFIL");
}

}  // namespace vandrel
