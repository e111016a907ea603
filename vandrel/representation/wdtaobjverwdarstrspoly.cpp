/*
 * Builds the polyline edge signature page on the generated layout. The constructor ties the radio
 * values "I" and "A" to the side buttons of both halves, then hides and disables the side and
 * line-type controls. FILLCONTROLS selects the radio button that matches the stored side field,
 * and ButtonClick writes a clicked side back to its field. CHKCONTROLS opens the black-and-white
 * half only for NTOPO 1 with LSWPS, and the colour half only for NTOPO 1 with LFARBPS. The two
 * line-type buttons reach their handlers through the handler table.
 */
#include "vandrel/representation/wdtaobjverwdarstrspoly.h"

#include "platform/core/xbstring.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vandrel {

using platform::Symbol;
using platform::Value;

WDTAOBJVERWDARSTRSPOLY_VO::WDTAOBJVERWDARSTRSPOLY_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    // This runs in the base constructor, so the layout's widgets are built before the derived
    // constructor binds values to them.
    UseLayout(ui);
}

WDTAOBJVERWDARSTRSPOLY::WDTAOBJVERWDARSTRSPOLY(Window *owner, int controlId)
    : WDTAOBJVERWDARSTRSPOLY_VO(owner, controlId)
{
    // ButtonValue and SetValue use these values, so they must match what the record stores in
    // RSPOLYRI and RSPOLYRI_F.
    ui.RBGSW->SetButtonValue(ui.RDBINNENSW, Value(QStringLiteral("I")));
    ui.RBGSW->SetButtonValue(ui.RDBAUSSENSW, Value(QStringLiteral("A")));
    ui.RBG_F->SetButtonValue(ui.RDBINNEN_F, Value(QStringLiteral("I")));
    ui.RBG_F->SetButtonValue(ui.RDBAUSSEN_F, Value(QStringLiteral("A")));
    // The dummy check box is both disabled and hidden, so it never takes input.
    ui.CHKDUMMY->setEnabled(false);
    ui.CHKDUMMY->hide();
    // Side and line type never reach the user; the control check still
    // switches them with their half.
    const QList<QWidget *> sideAndLineType = {ui.FTRSSW,   ui.FTRS_F,     ui.RDBINNENSW, ui.RDBINNEN_F,
                                              ui.RDBAUSSENSW, ui.RDBAUSSEN_F, ui.FTLTYPSW, ui.FTLTYP_F,
                                              ui.RSPOLYLT, ui.RSPOLYLT_F, ui.PBLTYPSW,   ui.PBLTYP_F};
    for (QWidget *w : sideAndLineType)
        w->hide();
    for (QWidget *w : sideAndLineType)
        w->setEnabled(false);
}

const platform::gui::Handlers &WDTAOBJVERWDARSTRSPOLY::handlers() const
{
    // The table is built once, on the first call, and extends the base table, so the base handlers
    // still apply next to the two line-type buttons.
    static const platform::gui::Handlers table(WDTAOBJVERWDARSTRSPOLY_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTRSPOLY, PBLTYPSW),
                                                   VANDREL_HANDLER(WDTAOBJVERWDARSTRSPOLY, PBLTYP_F),
                                               });
    return table;
}

void WDTAOBJVERWDARSTRSPOLY::Show(platform::gui::ShowState state)
{
    WDTAOBJVERWDARSTRSPOLY_VO::Show(state);
    // Focus is set after the base Show, so it lands on RS_VSZ once the page is visible.
    ui.RS_VSZ->setFocus();
}

void WDTAOBJVERWDARSTRSPOLY::FILLCONTROLS()
{
    // RTrim drops trailing blanks from the stored field, so a padded "I " still matches the button
    // value "I".
    ui.RBGSW->SetValue(Value(platform::RTrim(FieldGet(Symbol("RSPOLYRI")).toString())));
    ui.RBG_F->SetValue(Value(platform::RTrim(FieldGet(Symbol("RSPOLYRI_F")).toString())));
}

void WDTAOBJVERWDARSTRSPOLY::CHKCONTROLS()
{
    const ObjVerwState &s = STATE();
    // With no entry every control is disabled in one step, and neither half is checked.
    if (s.NTOPO == ObjVerwState::kNoEntry) {
        DISABLECONTROLS();
        return;
    }
    // For example, NTOPO 1 with LSWPS set and LFARBPS clear opens only the black-and-white half,
    // while NTOPO 2 closes both halves.
    const bool sw = s.NTOPO == 1 && s.LSWPS;
    const bool f = s.NTOPO == 1 && s.LFARBPS;
    // The hidden side and line-type controls are in this list too, so their enabled state follows
    // their half.
    for (QWidget *w : {static_cast<QWidget *>(ui.RBGSW), static_cast<QWidget *>(ui.FTRSSW),
                       static_cast<QWidget *>(ui.RDBINNENSW), static_cast<QWidget *>(ui.RDBAUSSENSW),
                       static_cast<QWidget *>(ui.FTABSTANDSW), static_cast<QWidget *>(ui.RS_VSZ),
                       static_cast<QWidget *>(ui.FTLINIESW), static_cast<QWidget *>(ui.FTIDEALSW),
                       static_cast<QWidget *>(ui.RS_EINH), static_cast<QWidget *>(ui.FTLTYPSW),
                       static_cast<QWidget *>(ui.RSPOLYLT), static_cast<QWidget *>(ui.PBLTYPSW),
                       static_cast<QWidget *>(ui.FTLBREITESW), static_cast<QWidget *>(ui.RS_PW_2)})
        switchEnabled(w, sw);
    for (QWidget *w : {static_cast<QWidget *>(ui.RBG_F), static_cast<QWidget *>(ui.FTRS_F),
                       static_cast<QWidget *>(ui.RDBINNEN_F), static_cast<QWidget *>(ui.RDBAUSSEN_F),
                       static_cast<QWidget *>(ui.FTABSTAND_F), static_cast<QWidget *>(ui.RS_VSZ_F),
                       static_cast<QWidget *>(ui.FTLINIE_F), static_cast<QWidget *>(ui.FTIDEAL_F),
                       static_cast<QWidget *>(ui.RS_EINH_F), static_cast<QWidget *>(ui.FTLTYP_F),
                       static_cast<QWidget *>(ui.RSPOLYLT_F), static_cast<QWidget *>(ui.PBLTYP_F),
                       static_cast<QWidget *>(ui.FTLBREITE_F), static_cast<QWidget *>(ui.RS_PW_1)})
        switchEnabled(w, f);
}

void WDTAOBJVERWDARSTRSPOLY::ButtonClick(const platform::gui::ControlEvent &e)
{
    // The base handling runs first, whatever control was clicked.
    WDTAOBJVERWDARSTRSPOLY_VO::ButtonClick(e);
    auto *button = qobject_cast<QAbstractButton *>(e.control);
    // Clicks on controls that are not buttons change no field.
    if (!button)
        return;
    // Which group holds the button decides the field, and the value written is the one bound in
    // the constructor.
    if (ui.RBGSW->Buttons().contains(button))
        FieldPut(Symbol("RSPOLYRI"), ui.RBGSW->ButtonValue(button));
    else if (ui.RBG_F->Buttons().contains(button))
        FieldPut(Symbol("RSPOLYRI_F"), ui.RBG_F->ButtonValue(button));
}

void registerPolylineEdgeSignaturePage()
{
    // Under this class name the factory returns a new page with controlId left at its default of
    // 0.
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWDARSTRSPOLY"), [](platform::gui::Window *owner) {
        return new WDTAOBJVERWDARSTRSPOLY(owner);
    });
}

}  // namespace vandrel
