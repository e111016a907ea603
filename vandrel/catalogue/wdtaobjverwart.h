#pragma once
// The catalogue window's page "Topologie": the kind of the designation
// (FLAECHE: 1 area, 2 line, 3 point) chosen with three picture buttons, and
// for areas whether a symbol is inserted as well (MITSYMB). The page passes
// a chosen kind to the window's NTOPO and a changed symbol choice to
// LNOSYMBOL, telling the symbol page at once; the point kind also sets MODE
// to "PUNKT".

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwart_vo.h"

namespace vandrel {

// The generated layout.
class WDTAOBJVERWART_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWART_VO(Window *owner, int controlId = 0);

    Ui::WDTAOBJVERWART_VO ui;
};

class WDTAOBJVERWART : public WDTAOBJVERWART_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWART(Window *owner, int controlId = 0);

    // A fault while a notification is handled (a field the linked table
    // lacks) ends the handling with a beep; the controls keep the state they
    // reached.
    void Notify(int code, const platform::Value &description = {}) override;
    void ButtonClick(const platform::gui::ControlEvent &e) override;

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;

private:
    // The current record's field; throws when the linked table lacks it.
    platform::Value field(const char *name) const;
    bool areaChosen() const;
};

// Registers the page under its class name for the catalogue window.
void registerTopologyPage();

}  // namespace vandrel
