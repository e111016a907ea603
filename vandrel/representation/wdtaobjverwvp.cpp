/*
 * Decides which half of the offset-polyline page is open; the four edits are bound by their names
 * and need no code here. The constructor hides the dummy box, Show puts the focus on the
 * black-and-white distance edit, and CHKCONTROLS switches each half from the window's state.
 */
#include "vandrel/representation/wdtaobjverwvp.h"

namespace vandrel {

using platform::Symbol;

WDTAOBJVERWVP_VO::WDTAOBJVERWVP_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
}

WDTAOBJVERWVP::WDTAOBJVERWVP(Window *owner, int controlId) : WDTAOBJVERWVP_VO(owner, controlId)
{
    // Never shown nor enabled: the page is all-disabled exactly when both
    // halves are closed.
    ui.CHKDUMMY->setEnabled(false);
    ui.CHKDUMMY->hide();
}

void WDTAOBJVERWVP::Show(platform::gui::ShowState state)
{
    WDTAOBJVERWVP_VO::Show(state);
    ui.RS_VSZP2->setFocus();
}

void WDTAOBJVERWVP::CHKCONTROLS()
{
    const ObjVerwState &state = STATE();
    const bool area = state.NTOPO == 1;
    // Each half opens for an area whose code flags for that version are set. For example, an area
    // with only LFARBUS set gets the colour half (GRB4, RS_VSZP1, RS_PW_1) and a closed
    // black-and-white half.
    const bool sw = area && (state.LSWPO || state.LSWUS);
    const bool f = area && (state.LFARBPO || state.LFARBUS);
    for (QWidget *w : {static_cast<QWidget *>(ui.GRB5), static_cast<QWidget *>(ui.TXTVERSATZ1),
                       static_cast<QWidget *>(ui.RS_VSZP2), static_cast<QWidget *>(ui.TXTBREITE1),
                       static_cast<QWidget *>(ui.RS_PW_2)})
        switchEnabled(w, sw);
    for (QWidget *w : {static_cast<QWidget *>(ui.GRB4), static_cast<QWidget *>(ui.TXTVERSATZF),
                       static_cast<QWidget *>(ui.RS_VSZP1), static_cast<QWidget *>(ui.TXTBREITEF),
                       static_cast<QWidget *>(ui.RS_PW_1)})
        switchEnabled(w, f);
}

void registerOffsetPolylinePage()
{
    // Registering under this class name makes window creation by that name build this page.
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWVP"),
                                           [](platform::gui::Window *owner) { return new WDTAOBJVERWVP(owner); });
}

}  // namespace vandrel
