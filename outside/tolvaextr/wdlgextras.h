#pragma once
// The settings dialog: per-user settings of the program under
// HKEY_CURRENT_USER <root>\Extras, on three pages (general, CAD, add-ons).
// Each value is stored with the type its readers expect:
//
//   "Allgemein-Beenden_Bestätigen"   DWORD 1/0  ask before the program ends
//   "Allgemein-Größe_Merken"         SZ "1"/"0" keep the window geometry
//   "Allgemein-ACADEnde_Bestätigen"  DWORD 1/0  ask before the CAD host is ended
//   "Allgemein-EditFont"             DWORD 1-3  edit font: layouts', Courier, from the INI file
//   "Fonts\EditFont"                 SZ         the edit font's name (empty: none)
//   "ACAD-Profil"                    SZ         the CAD profile to activate
//   "ACAD-Prototyp"                  SZ         the template drawing of new drawings
//   "Zusatz-Rasterladen"             DWORD 1/0  load the raster module
//   "Zusatz-Rasterprogramm"          SZ         name of the raster program
//   "Zusatz-CADOverlay"              SZ         module file of the overlay program
//   "Zusatz-CADRaster"               SZ         module file of the raster program
//
// Missing values show as the program reads them: no asking, geometry kept.

#include "platform/gui/dialogwindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace outside::tolvaextr {

class wdlgExtras : public platform::gui::DialogWindow {
    Q_OBJECT
public:
    // root: the program's key below HKEY_CURRENT_USER. Modeless unless asked.
    wdlgExtras(platform::gui::Window *owner, const QString &root, bool modal = false);
    const platform::gui::Handlers &handlers() const override;

    // Reads the values into the controls; writes the controls' values.
    void Load();
    bool Save();

    void PBOK();
    void PBABBRUCH() { EndDialog(0); }

protected:
    // Esc and the close box cancel, as "Abbrechen" does: nothing is saved.
    void reject() override { PBABBRUCH(); }

public:

    QTabWidget *pages() const { return tabs_; }

private:
    QString root_;
    QTabWidget *tabs_;
    QCheckBox *beenden_, *groesse_, *acadEnde_, *rasterLaden_;
    QRadioButton *fontLayout_, *fontCourier_, *fontIni_;
    QLineEdit *fontName_, *profil_, *prototyp_, *overlay_, *raster_;
    QComboBox *rasterProgramm_;
};

}  // namespace outside::tolvaextr
