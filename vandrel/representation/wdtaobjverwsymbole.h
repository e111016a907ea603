#pragma once
// The catalogue window's page "Symbol": the block that the add-on inserts
// for a point designation, or additionally for an area designation with a
// symbol (SYMB, shared with the line page's start block), its insertion
// options (MITDLG, MITTBOX), its angle (S_WIN: degrees, or "pause" to be
// determined on the host's screen), the scaling (M_SCAL, S_X_FACT,
// S_Y_FACT) and a preview of the block's drawing. One setting serves both
// versions. The block edit and the angle box are not named like their
// fields; the page fills and writes them itself.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwsymbole_vo.h"

namespace vandrel {

// The generated layout.
class WDTAOBJVERWSYMBOLE_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWSYMBOLE_VO(Window *owner, int controlId = 0);

    Ui::WDTAOBJVERWSYMBOLE_VO ui;
};

class WDTAOBJVERWSYMBOLE : public WDTAOBJVERWSYMBOLE_VO {
    Q_OBJECT
public:
    // An angle that stands for "determine on the screen": "PAU" anywhere,
    // in any case.
    static bool isPause(const QString &angle);

    explicit WDTAOBJVERWSYMBOLE(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void EditChange(const platform::gui::ControlEvent &e) override;
    void ListBoxSelect(const platform::gui::ControlEvent &e) override;

    // The block chooser; a chosen block goes into SYMB and the preview.
    void PBSUCHEDWG();
    void TOGGLECONTROLS();
    // Shows the drawing of the block named in SLESYMB; FTBILD gets its path.
    void SHOWVORANSICHT();

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override { TOGGLECONTROLS(); }
    bool RECHECKSONREQUEST() const override { return true; }

private:
    // Shows S_WIN: "pause" as the checked box and an empty, closed angle box.
    void showAngle(const QString &angle);
    QString field(const char *name) const;
};

void registerSymbolPage();

}  // namespace vandrel
