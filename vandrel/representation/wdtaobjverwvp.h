#pragma once
// The catalogue window's page "versetzte Polylinien": distance and width of
// the offset polyline of an area designation, per version, in four edits
// bound to their fields. A half is open while the area codes of its version
// is PO or US (the window's code flags) and the entry is an area.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwvp_vo.h"

namespace vandrel {

// The generated layout.
class WDTAOBJVERWVP_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWVP_VO(Window *owner, int controlId = 0);

    Ui::WDTAOBJVERWVP_VO ui;
};

class WDTAOBJVERWVP : public WDTAOBJVERWVP_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWVP(Window *owner, int controlId = 0);

    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;

protected:
    void CHKCONTROLS() override;
    bool RECHECKSONREQUEST() const override { return true; }
};

void registerOffsetPolylinePage();

}  // namespace vandrel
