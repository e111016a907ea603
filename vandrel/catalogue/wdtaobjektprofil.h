#pragma once
// The object profile manager WDTAOBJEKTPROFIL ("Objektprofile"): the list of
// the object profiles (profile table OBJPROF.DBF, one catalogue file each)
// on the window's own profile server, the current profile and the selected
// profile's description.
//
// Profiles are told apart by their catalogue file (DATEI), which is the
// value of each list entry; a profile looked up by name must carry the whole
// name (trailing blanks aside), as GetCurrentProfile reads it.

#include "tolvadb/dbobjprof.h"
#include "vexaclas/mydatawindow.h"

#include "ui_wdtaobjektprofil_vo.h"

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
    // "Beenden".
    void PBOK() { EndWindow(); }
    // Takes the server's record as the current profile and shows it.
    void REFRESHINFOS();
    // Refills the list and selects the server's record again.
    void REFRESHVIEW();

    // Positions the server on the profile of that whole name (trimmed, cut to
    // the stored length); false when there is none.
    bool LOCATENAME(const QString &name);

private:
    void fillList();
    // Positions the server on the profile of the selected entry.
    bool locateSelected();
    void selectRecord();
    void showInfo();
    void applyDeleteRule();

    QString currentName_;
    QString currentFile_;
};

// Registers WDTAOBJEKTPROFIL under its name for the main menu.
void registerProfileWindow();

}  // namespace vandrel
