#pragma once
// The catalogue window's page "Randsign. mit Polylinie": the edge signature
// made of polyline segments of an area designation, per version: the
// segments' distance from the edge, their ideal length and their line width,
// in edits bound to their fields. A half is open while its version's area
// code is PS. The side of the signature (RSPOLYRI, "I" inside, "A" outside)
// and the segments' line type (RSPOLYLT) have controls that stay hidden for
// good; they follow their half's enabled state and the record all the same.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwdarstrspoly_vo.h"

namespace vandrel {

// The generated layout.
class WDTAOBJVERWDARSTRSPOLY_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWDARSTRSPOLY_VO(Window *owner, int controlId = 0);

    platform::gui::RadioButtonGroup *RBGSW() const { return ui.RBGSW; }
    platform::gui::RadioButtonGroup *RBG_F() const { return ui.RBG_F; }

    Ui::WDTAOBJVERWDARSTRSPOLY_VO ui;
};

class WDTAOBJVERWDARSTRSPOLY : public WDTAOBJVERWDARSTRSPOLY_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWDARSTRSPOLY(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    void ButtonClick(const platform::gui::ControlEvent &e) override;

    // Line-type choice of a half.
    void PBLTYPSW() { chooseLineTypeInto(platform::Symbol("RSPOLYLT")); }
    void PBLTYP_F() { chooseLineTypeInto(platform::Symbol("RSPOLYLT_F")); }

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;
};

void registerPolylineEdgeSignaturePage();

}  // namespace vandrel
