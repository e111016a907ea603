#pragma once
// The object profile manager WDTAOBJEKTPROFIL ("Objektprofile"): the list of
// the object profiles (profile table OBJPROF.DBF, one catalogue file each)
// on the window's own profile server, the current profile and the selected
// profile's description; profiles are copied, renamed, deleted, exported to
// and imported from ".OED" files (byte copies of the catalogue table).
//
// Profiles are told apart by their catalogue file (DATEI), which is the
// value of each list entry; a profile looked up by name must carry the whole
// name (trailing blanks aside), as GetCurrentProfile reads it.

#include "platform/core/fileclaims.h"
#include "tolvadb/dbobjprof.h"
#include "vexaclas/mydatawindow.h"

#include "ui_wdtaobjektprofil_vo.h"

#include <functional>

namespace vandrel {

// The generated layout on the window's profile server.
class WDTAOBJEKTPROFIL_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    explicit WDTAOBJEKTPROFIL_VO(Window *owner);
    ~WDTAOBJEKTPROFIL_VO() override;

    tolvadb::dbObjProf &profiles() { return profiles_; }

    Ui::WDTAOBJEKTPROFIL_VO ui;

protected:
    tolvadb::dbObjProf profiles_;
};

class WDTAOBJEKTPROFIL : public WDTAOBJEKTPROFIL_VO {
    Q_OBJECT
public:
    // Opens the profile table and selects the stored current profile.
    explicit WDTAOBJEKTPROFIL(Window *owner);
    // False when the profile table could not be opened; such a window is not shown.
    bool opened() const { return profiles_.Used(); }

    const platform::gui::Handlers &handlers() const override;

    // The current profile's name as the table stores it (trailing blanks kept).
    const QString &CAKTPROFIL() const { return currentName_; }

    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    // A double click makes the entry current.
    void ListBoxClick(const platform::gui::ControlEvent &e) override;
    // "Aktuell": the selected profile becomes the current one (INI and
    // registry), the application DDE server and the automation server
    // "RURADuve.Application" are told.
    void PBAKTUELL();
    // "Löschen": after the question, the selected profile's catalogue files
    // and row, under the row's lock; without the lock nothing is erased.
    void PBLOESCHEN();
    // "Kopieren...": a new profile as a copy of the selected one's catalogue.
    void PBNEU();
    // "Einstellungen..": the selected profile's name and description.
    void PBEINSTELL();
    // "Exportieren...": a byte copy of the selected profile's catalogue in a
    // file chosen by the user.
    void PBEXPORT();
    // "Importieren...": a new profile on a copy of a chosen catalogue file.
    void PBIMPORT();
    // "Beenden".
    void PBOK() { EndWindow(); }
    // Takes the server's record as the current profile and shows it.
    void REFRESHINFOS();
    // Refills the list and selects the server's record again.
    void REFRESHVIEW();

    // Positions the server on the profile of that whole name (trimmed, cut to
    // the stored length), other than the record except; false when there is
    // none.
    bool LOCATENAME(const QString &name, long except = 0);
    // LOCATENAME for a check, in the profile table as it is now: whether the
    // name is taken, or why the table cannot say.
    outside::vexaserv::CheckedLook lookUpName(const QString &name, long except = 0);
    void refuseUnreadable(const QString &caption, const QString &why);

    // Appends the row of a new profile: name (trimmed) is extended with
    // digits while a profile of that name exists (an empty name counts as
    // taken), the number comes from the counter "OBJPROF" (numbers whose file
    // exists are passed over), DATEI is "ZEMT" + the number in four digits.
    // make creates the catalogue file DATEI + ".DBF"
    // first; the row is written only when it did, so a failed copy leaves no
    // row. Answers DATEI ("" without a number); created tells whether the row
    // was written. Without a row the server returns to its record.
    QString APPENDPROFILE(const QString &name, const QString &info,
                          const std::function<bool(const QString &file)> &make, bool *created = nullptr);

private:
    void fillList();
    // Positions the server on the profile of the selected entry.
    bool locateSelected();
    // locateSelected for a command that checks a name: when the profile
    // table cannot be read, the command is refused under caption.
    bool locateSelectedFor(const QString &caption);
    void selectRecord();
    void showInfo();
    void applyDeleteRule();
    // Copies a file under the animation dialog.
    platform::FileResult copyAnimated(const QString &caption, const QString &info, const QString &source, const QString &target);
    // Writes a profile name to INI and registry as the current one.
    static void storeCurrentName(const QString &name);

    QString currentName_;
    QString currentFile_;
};

// Registers WDTAOBJEKTPROFIL under its name for the main menu.
void registerProfileWindow();

}  // namespace vandrel
