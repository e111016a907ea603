#pragma once
// The catalogue window's page "Info": the legal bases, the description and
// the three valuations of the shown designation, six edits bound to the
// entry's fields of their names. Nothing to edit without a current entry or
// on a group without a kind (NTOPO 99).

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwinfo_vo.h"

namespace vandrel {

class WDTAOBJVERWINFO_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWINFO_VO(Window *owner, int controlId = 0);

    platform::Value RECHT() const { return FieldGet(platform::Symbol("RECHT")); }
    platform::Value RECHT2() const { return FieldGet(platform::Symbol("RECHT2")); }
    platform::Value BESCHR() const { return FieldGet(platform::Symbol("BESCHR")); }
    platform::Value WERT1() const { return FieldGet(platform::Symbol("WERT1")); }
    platform::Value WERT2() const { return FieldGet(platform::Symbol("WERT2")); }
    platform::Value WERT3() const { return FieldGet(platform::Symbol("WERT3")); }

    Ui::WDTAOBJVERWINFO_VO ui;
};

class WDTAOBJVERWINFO : public WDTAOBJVERWINFO_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWINFO(Window *owner, int controlId = 0);

    // The caret goes into the first legal basis whenever the page is shown.
    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    bool Dispatch(QEvent *event) override;

protected:
    void CHKCONTROLS() override;
};

// Registers the page under its class name for the catalogue window.
void registerCatalogueInfoPage();

}  // namespace vandrel
