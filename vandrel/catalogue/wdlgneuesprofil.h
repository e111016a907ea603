#pragma once
// The dialog of an object profile's name and description ("Profil erstellen"
// for a copy, "Profil ändern" for the settings). OK ends it with 1, Abbrechen,
// Esc and the close box with 2.

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlgneuesprofil_vo.h"

namespace vandrel {

class WDLGNEUESPROFIL_VO : public vexaclas::MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGNEUESPROFIL_VO(Window *owner);
    Ui::WDLGNEUESPROFIL_VO ui;
};

class WDLGNEUESPROFIL : public WDLGNEUESPROFIL_VO {
    Q_OBJECT
public:
    // mode 1: create, 2: change; any other keeps the caption "Profil".
    WDLGNEUESPROFIL(Window *owner, int mode);
    const platform::gui::Handlers &handlers() const override;

    QString PROFILNAME() const;
    // A name beginning with "Standard" cannot be edited.
    void setPROFILNAME(const QString &name);
    QString PROFILINFO() const;
    void setPROFILINFO(const QString &info);

    void PBOK() { EndDialog(1); }
    void PBABBRUCH() { EndDialog(2); }
};

}  // namespace vandrel
