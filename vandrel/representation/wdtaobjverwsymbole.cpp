/*
 * Binds the "Symbol" page's widgets to the record's symbol fields and keeps its preview in step.
 * The constructor embeds the preview control and sets up the widgets under a FillGuard.
 * FILLCONTROLS then refills every widget from the current record and redraws the preview, and
 * TOGGLECONTROLS opens or closes widgets from the window's state. The event handlers write each
 * user change back with FieldPut. S_WIN holds either an angle or the pause marker, which is shown
 * by the CHKGUMMI box. CHKEINFUEGEN shows the inverse of MITDLG. Every read goes through field(),
 * which right-trims the value and gives "" when there is no data server.
 */
#include "vandrel/representation/wdtaobjverwsymbole.h"

#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "platform/data/dataserver.h"

#include <QCheckBox>
#include <QLabel>

namespace vandrel {

using platform::Symbol;

WDTAOBJVERWSYMBOLE_VO::WDTAOBJVERWSYMBOLE_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
}

// The value "pause" that the CHKGUMMI handler writes reads back as a pause through this test.
bool WDTAOBJVERWSYMBOLE::isPause(const QString &angle)
{
    return platform::upperCp1252(platform::RTrim(angle)).contains(QLatin1String("PAU"));
}

WDTAOBJVERWSYMBOLE::WDTAOBJVERWSYMBOLE(Window *owner, int controlId) : WDTAOBJVERWSYMBOLE_VO(owner, controlId)
{
    // The preview is an embedded control created from DWGCTRL's prog id and is allowed to scale.
    ui.OCXPREVIEW->CreateEmbedding(QString::fromLatin1(DWGCTRL::kProgId));
    ui.OCXPREVIEW->SetAllowScale(true);
    // What the page shows at creation is no edit of the user's.
    FillGuard quiet(*this);
    // CHKSYMBOL is hidden and disabled but still checked from MITSYMB, because TOGGLECONTROLS
    // reads its state to decide whether an area entry opens the page.
    ui.CHKSYMBOL->hide();
    ui.CHKSYMBOL->setEnabled(false);
    ui.CHKSYMBOL->setChecked(field("MITSYMB") == u"1");
    ui.CHKMASSSTAB->setChecked(field("M_SCAL") == u"1");
    // Step 15 gives 24 entries, 0 to 345, in place of the combo's default 30-degree list.
    ui.CMBWINKEL->FILLWINKEL(15);
    const QString angle = field("S_WIN");
    // Only the pause case sets the combo here; showAngle in FILLCONTROLS sets the angle text for
    // the other case.
    if (isPause(angle)) {
        ui.CMBWINKEL->setEnabled(false);
        ui.CMBWINKEL->setEditText(QString());
        ui.CHKGUMMI->setChecked(true);
    } else {
        ui.CHKGUMMI->setChecked(false);
    }
    // FTBILD stays hidden, yet SHOWVORANSICHT still writes the preview path into it.
    ui.FTBILD->hide();
    ui.FTBILD->setEnabled(false);
}

const platform::gui::Handlers &WDTAOBJVERWSYMBOLE::handlers() const
{
    // The table is built once, on the first call; it chains the base's handlers and adds
    // PBSUCHEDWG so that the button reaches that method.
    static const platform::gui::Handlers table(WDTAOBJVERWSYMBOLE_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWSYMBOLE, PBSUCHEDWG),
                                               });
    return table;
}

QString WDTAOBJVERWSYMBOLE::field(const char *name) const
{
    // Without a server every field reads "", so each comparison with "1" fails and its box stays
    // unchecked; because of the trim, "1 " counts as "1".
    return Server() ? platform::RTrim(Server()->FieldGet(Symbol(name)).toString()) : QString();
}

void WDTAOBJVERWSYMBOLE::showAngle(const QString &angle)
{
    const bool pause = isPause(angle);
    ui.CMBWINKEL->setEnabled(!pause);
    ui.CMBWINKEL->setEditText(pause ? QString() : angle);
    ui.CHKGUMMI->setChecked(pause);
}

void WDTAOBJVERWSYMBOLE::FILLCONTROLS()
{
    ui.SLESYMB->setText(field("SYMB"));
    ui.CHKSYMBOL->setChecked(field("MITSYMB") == u"1");
    // Inverted: only "0" checks the box; "1", "" or any other value leaves it unchecked.
    ui.CHKEINFUEGEN->setChecked(field("MITDLG") == u"0");
    ui.CHKTEXT->setChecked(field("MITTBOX") == u"1");
    ui.CHKMASSSTAB->setChecked(field("M_SCAL") == u"1");
    showAngle(field("S_WIN"));
    // The block name may differ from one record to the next, so the preview is redrawn on every
    // fill.
    SHOWVORANSICHT();
}

void WDTAOBJVERWSYMBOLE::TOGGLECONTROLS()
{
    const ObjVerwState &state = STATE();
    // An area entry needs the page when CHKSYMBOL is checked or the window's LNOSYMBOL flag is
    // off; a point entry always needs it.
    const bool area = state.NTOPO == 1 && (ui.CHKSYMBOL->isChecked() || !state.LNOSYMBOL);
    const bool point = state.NTOPO == 3;
    // No entry, or any other topology (for example NTOPO 2), disables the whole page and returns
    // before the switches below.
    if (state.NTOPO == ObjVerwState::kNoEntry || !(area || point)) {
        DISABLECONTROLS();
        return;
    }
    for (QWidget *w : {static_cast<QWidget *>(ui.TXTSYMBOL), static_cast<QWidget *>(ui.SLESYMB),
                       static_cast<QWidget *>(ui.PBSUCHEDWG), static_cast<QWidget *>(ui.OCXPREVIEW),
                       static_cast<QWidget *>(ui.GBWINKEL), static_cast<QWidget *>(ui.CHKGUMMI),
                       static_cast<QWidget *>(ui.GRBSKALIERUNG), static_cast<QWidget *>(ui.CHKMASSSTAB)})
        switchEnabled(w, true);
    // The insertion options apply only to areas; for a point entry they stay disabled.
    for (QWidget *w : {static_cast<QWidget *>(ui.GBOPTION), static_cast<QWidget *>(ui.CHKEINFUEGEN),
                       static_cast<QWidget *>(ui.CHKTEXT)})
        switchEnabled(w, area);
    // The angle widgets follow the pause box, and the factor widgets are open only while
    // CHKMASSSTAB is unchecked.
    const bool angle = !ui.CHKGUMMI->isChecked();
    switchEnabled(ui.TXTWINKEL, angle);
    switchEnabled(ui.CMBWINKEL, angle);
    const bool factors = !ui.CHKMASSSTAB->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui.TXT1), static_cast<QWidget *>(ui.TXTY),
                       static_cast<QWidget *>(ui.S_X_FACT), static_cast<QWidget *>(ui.S_Y_FACT)})
        switchEnabled(w, factors);
}

void WDTAOBJVERWSYMBOLE::ButtonClick(const platform::gui::ControlEvent &e)
{
    // The base handles the event first; the page then writes the fields that no control is bound
    // to by name.
    WDTAOBJVERWSYMBOLE_VO::ButtonClick(e);
    if (e.name == Symbol("CHKEINFUEGEN")) {
        // The field stores whether to ask; the box shows the opposite.
        FieldPut(Symbol("MITDLG"), QString::fromLatin1(ui.CHKEINFUEGEN->isChecked() ? "0" : "1"));
    } else if (e.name == Symbol("CHKTEXT")) {
        FieldPut(Symbol("MITTBOX"), QString::fromLatin1(ui.CHKTEXT->isChecked() ? "1" : "0"));
    } else if (e.name == Symbol("CHKGUMMI")) {
        const bool pause = ui.CHKGUMMI->isChecked();
        {
            // The box's new text is not an angle the user typed.
            FillGuard quiet(*this);
            // Unchecking the box resets the angle to "0"; it does not restore the earlier angle.
            ui.CMBWINKEL->setEditText(pause ? QString() : QStringLiteral("0"));
        }
        switchEnabled(ui.CMBWINKEL, !pause);
        switchEnabled(ui.TXTWINKEL, !pause);
        // S_WIN is written here directly, because the guarded text change above writes nothing.
        FieldPut(Symbol("S_WIN"), QString::fromLatin1(pause ? "pause" : "0"));
    } else if (e.name == Symbol("CHKMASSSTAB")) {
        const bool scaled = ui.CHKMASSSTAB->isChecked();
        FieldPut(Symbol("M_SCAL"), QString::fromLatin1(scaled ? "1" : "0"));
        // The factor widgets are switched here at once, the same way TOGGLECONTROLS switches them.
        for (QWidget *w : {static_cast<QWidget *>(ui.TXT1), static_cast<QWidget *>(ui.TXTY),
                           static_cast<QWidget *>(ui.S_X_FACT), static_cast<QWidget *>(ui.S_Y_FACT)})
            switchEnabled(w, !scaled);
    }
}

void WDTAOBJVERWSYMBOLE::EditChange(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWSYMBOLE_VO::EditChange(e);
    // Neither edit is named like its field, so both are written here, trimmed on both sides; a
    // typed angle is stored as text and not checked as a number.
    if (e.name == Symbol("SLESYMB"))
        FieldPut(Symbol("SYMB"), platform::AllTrim(ui.SLESYMB->text()));
    else if (e.name == Symbol("CMBWINKEL"))
        FieldPut(Symbol("S_WIN"), platform::AllTrim(ui.CMBWINKEL->currentText()));
}

void WDTAOBJVERWSYMBOLE::ListBoxSelect(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWSYMBOLE_VO::ListBoxSelect(e);
    // A list entry such as " 45" is stored as "45"; the trim removes the three-character padding.
    if (e.name == Symbol("CMBWINKEL"))
        FieldPut(Symbol("S_WIN"), platform::AllTrim(ui.CMBWINKEL->CurrentItem()));
}

void WDTAOBJVERWSYMBOLE::PBSUCHEDWG()
{
    // An empty result, as from a cancelled chooser, leaves the edit, the field and the preview
    // unchanged.
    const QString name = platform::AllTrim(DWGSEARCH(this, SUPPORTPATH()));
    if (name.isEmpty())
        return;
    ui.SLESYMB->setText(name);
    FieldPut(Symbol("SYMB"), name);
    // SHOWVORANSICHT reads SLESYMB, so the text has to be set before it runs.
    SHOWVORANSICHT();
}

void WDTAOBJVERWSYMBOLE::SHOWVORANSICHT()
{
    // The block is looked up by the edit's text along the support path; the focus returns to the
    // edit only when it was found.
    const BlockPreview preview = findBlockPreview(SUPPORTPATH(), ui.SLESYMB->text());
    ui.FTBILD->setText(preview.path);
    showBlockPreview(ui.OCXPREVIEW, preview);
    if (preview.found)
        ui.SLESYMB->setFocus();
}

void registerSymbolPage()
{
    // Registering under this class name makes window creation by that name build this page.
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWSYMBOLE"), [](platform::gui::Window *owner) {
        return new WDTAOBJVERWSYMBOLE(owner);
    });
}

}  // namespace vandrel
