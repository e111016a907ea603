#pragma once
// The new-drawing dialog: the name of the drawing and the drawing template
// to start it from. Its choices go to the owning project window (CZEICHNUNG,
// LPROTOTYP) and stay readable after the dialog ended. Results: 1 after
// "OK", 0 after "Abbrechen", 2 after Esc or the close box.

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlgacadstart_vo.h"

namespace vandrel {

class WDLGACADSTART_VO : public vexaclas::MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGACADSTART_VO(Window *owner);
    Ui::wdlgACADStart_VO ui;
};

class WDLGACADSTART : public WDLGACADSTART_VO {
    Q_OBJECT
public:
    explicit WDLGACADSTART(Window *owner);
    const platform::gui::Handlers &handlers() const override;

    QString ZEICHNUNGSNAME() const { return ui.SLE_ZEICHNUNGSNAME->text(); }
    void setZEICHNUNGSNAME(const QString &name) { ui.SLE_ZEICHNUNGSNAME->setText(name); }
    QString PROTOTYP() const { return ui.SLE_PROTOTYP->text(); }
    QString setPROTOTYP(const QString &file);

    // Hands the choices to the owner and ends with 1; a name with "/" would
    // leave the drawings folder: a message, and the dialog stays open.
    void PB_OK();
    // Empties the owner's CZEICHNUNG and ends with 0. Esc does not come here
    // (the cancel command calls only a method named PBAbbruch) and ends with 2.
    void PB_ABBRUCH();
    void PB_PROTOTYP();

    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void EditChange(const platform::gui::ControlEvent &e) override;
};

// The template the settings name: the registry value "ACAD-Prototyp" under
// "Extras", else the INI key "Prototyp" of section "ACAD"; empty when neither.
QString configuredAcadTemplate();

// A file-open dialog for a drawing template ("*.DWT" in any case) in the SYS
// folder; the chosen file, empty when cancelled.
QString GETACADPROTOTYP(platform::gui::Window *owner);

}  // namespace vandrel
