/*
 * Drives the block edge signature page for two halves, black-and-white and colour. Each half is
 * described once, in a Half record built in the constructor, and every method loops over the two
 * records. ButtonClick turns a corner radio choice into the closed flag and the corner-element
 * count through kCorners. CHKRADIO then reads those fields back into the radios and the
 * minimum-distance controls. CHKCONTROLS decides whether each half applies and keeps the result in
 * active, and CHKECKCONTROLS uses that flag, so CHKCONTROLS must run first for the corner row to
 * follow it. The block buttons either pick a drawing from the support path or copy the edge block
 * into the corner block.
 */
#include "vandrel/representation/wdtaobjverwrs.h"

#include "vandrel/catalogue/objverwpictures.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"

#include "platform/core/xbstring.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

// The corner choice's values and the two fields each one stands for.
struct Corner {
    // The radio value bound to the corner button, also used to look the entry up when a button is
    // clicked.
    const char *value;
    // The text stored in the closed field, such as RS_ABST0.
    const char *closed;
    // The number stored in the corner-element field, such as RSNB1ECKE. For example, entry "2"
    // stores "F" and 1.
    int cornerElement;
};
// The entries are in button order: index 0 is closed, 1 is open with a corner element, and 2 is
// open without one. The constructor pairs them with the buttons and pictures by index.
constexpr Corner kCorners[] = {{"1", "T", 0}, {"2", "F", 1}, {"3", "F", 0}};
// Only this radio value opens the corner element row in CHKECKCONTROLS.
constexpr const char *kWithCornerElement = "2";

void showPicture(QPushButton *button, const QPixmap &picture)
{
    button->setIcon(QIcon(picture));
    // The icon is 8 pixels smaller than the button in each direction, for example a 40x30 button
    // gets a 32x22 icon. The size is read once, here.
    button->setIconSize(button->size() - QSize(8, 8));
}

}  // namespace

WDTAOBJVERWRS_VO::WDTAOBJVERWRS_VO(Window *owner, int controlId) : ObjVerwPage(owner, controlId)
{
    UseLayout(ui);
}

// Index 0 is the black-and-white half and index 1 the colour half; LSWAKTIV, LFARBAKTIV and the
// PBNEHMEEBLK handlers depend on this order. The open list holds 16 widgets and cornerRow holds 6,
// matching the std::array sizes. The turn check box is in cornerRow, and neither the minimum edit
// nor its label is in open, because CHKRADIO switches those two.
WDTAOBJVERWRS::WDTAOBJVERWRS(Window *owner, int controlId)
    : WDTAOBJVERWRS_VO(owner, controlId),
      halves_{{
          {ui.RDBSW,
           ui.FTABSTZWISW,
           ui.RS_MIN,
           ui.CHKDREHSW,
           ui.RS_BLK,
           ui.RS_EBLK_SW,
           "RS_ABST0",
           "RSNB1ECKE",
           "RSECKDREH",
           {ui.RDBSW, ui.FTNAMESW, ui.RS_BLK, ui.PBSUCHEDWGSW, ui.FTIDEALSW, ui.RS_EINH, ui.FTABSTRANDSW, ui.RS_VSZ,
            ui.FTDARSTELLUNGSW, ui.FTLINIEDARSTELLUNGSW, ui.FTGESCHLOSSENSW, ui.FTMITECKSW, ui.FTOHNEECKSW,
            ui.RDBKONTURGESCHLOSSENSW, ui.RDBKONTUROFFENSW, ui.RDBOHNEECKELEMENTSW},
           {ui.FTDARSTELLUNGECKELEMENTSW, ui.FTECKBLOCKSW, ui.RS_EBLK_SW, ui.PBNEHMEEBLKSW, ui.PBSUCHEEBLKSW,
            ui.CHKDREHSW}},
          {ui.RDBF,
           ui.TXTABSTZWI,
           ui.RS_MIN_F,
           ui.CHKDREHF,
           ui.RS_BLK_F,
           ui.RS_EBLK_F,
           "RS_ABST0_F",
           "RSNB1ECKEF",
           "RSECKDREHF",
           {ui.RDBF, ui.TXTBLOCK, ui.RS_BLK_F, ui.PBSUCHEDWGF, ui.TXTABSTAND, ui.RS_EINH_F, ui.TXTABSTRAND, ui.RS_VSZ_F,
            ui.FTDARSTELLUNG, ui.FTLINIEDARSTELLUNG, ui.FTGESCHLOSSEN, ui.FTMITECK, ui.FTOHNEECK,
            ui.RDBKONTURGESCHLOSSENF, ui.RDBKONTUROFFENF, ui.RDBOHNEECKELEMENTF},
           {ui.FTDARSTELLUNGECKELEMENTF, ui.FTECKBLOCKF, ui.RS_EBLK_F, ui.PBNEHMEEBLKF, ui.PBSUCHEEBLKF, ui.CHKDREHF}},
      }}
{
    // The dummy check box is disabled and hidden, so it takes no input.
    ui.CHKDUMMY->setEnabled(false);
    ui.CHKDUMMY->hide();
    const std::pair<QPushButton *, QPushButton *> buttons[] = {
        {ui.RDBKONTURGESCHLOSSENSW, ui.RDBKONTURGESCHLOSSENF},
        {ui.RDBKONTUROFFENSW, ui.RDBKONTUROFFENF},
        {ui.RDBOHNEECKELEMENTSW, ui.RDBOHNEECKELEMENTF},
    };
    const QPixmap pictures[] = {BMPOVSYMGESCHL(), BMPOVSYMOFFECK(), BMPOVSYMOFFOHNEECK()};
    // Both halves get the same three values and pictures, indexed like kCorners.
    for (int i = 0; i < 3; ++i) {
        ui.RDBSW->SetButtonValue(buttons[i].first, Value(QString::fromLatin1(kCorners[i].value)));
        ui.RDBF->SetButtonValue(buttons[i].second, Value(QString::fromLatin1(kCorners[i].value)));
        showPicture(buttons[i].first, pictures[i]);
        showPicture(buttons[i].second, pictures[i]);
    }
    const QPixmap arrow = BMPARROWDOWN();
    ui.PBNEHMEEBLKSW->setIcon(QIcon(arrow));
    ui.PBNEHMEEBLKF->setIcon(QIcon(arrow));
    // active is still false here, so CHKECKCONTROLS closes both corner rows until CHKCONTROLS
    // opens a half.
    CHKRADIO();
    CHKECKCONTROLS();
}

const platform::gui::Handlers &WDTAOBJVERWRS::handlers() const
{
    static const platform::gui::Handlers table(WDTAOBJVERWRS_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAOBJVERWRS, PBSUCHEDWGSW),
                                                   VANDREL_HANDLER(WDTAOBJVERWRS, PBSUCHEDWGF),
                                                   VANDREL_HANDLER(WDTAOBJVERWRS, PBSUCHEEBLKSW),
                                                   VANDREL_HANDLER(WDTAOBJVERWRS, PBSUCHEEBLKF),
                                                   VANDREL_HANDLER(WDTAOBJVERWRS, PBNEHMEEBLKSW),
                                                   VANDREL_HANDLER(WDTAOBJVERWRS, PBNEHMEEBLKF),
                                               });
    return table;
}

void WDTAOBJVERWRS::Show(platform::gui::ShowState state)
{
    WDTAOBJVERWRS_VO::Show(state);
    ui.RS_BLK->setFocus();
}

void WDTAOBJVERWRS::FILLCONTROLS()
{
    // The turn box is checked only when the trimmed field is exactly "T"; a blank or any other
    // text unchecks it.
    CHKRADIO();
    for (const Half &h : halves_)
        h.turn->setChecked(platform::RTrim(FieldGet(Symbol(h.turnField)).toString()) == u"T");
}

void WDTAOBJVERWRS::CHKRADIO()
{
    for (const Half &h : halves_) {
        // The whole stored value: only a closed or an open contour decides.
        const QString closed = FieldGet(Symbol(h.closedField)).toString();
        // A closed contour always selects radio "1" and enables the minimum distance and its
        // label.
        if (closed == u"T") {
            h.corners->SetValue(Value(QStringLiteral("1")));
            switchEnabled(h.minLabel, true);
            switchEnabled(h.min, true);
        } else if (closed == u"F") {
            switchEnabled(h.minLabel, false);
            switchEnabled(h.min, false);
            const Value n = FieldGet(Symbol(h.cornerElementField));
            if (n.isNumeric() && n.toNumber() == 1)
                h.corners->SetValue(Value(QStringLiteral("2")));
            else if (n.isNumeric() && n.toNumber() == 0)
                h.corners->SetValue(Value(QStringLiteral("3")));
        }
    }
}

void WDTAOBJVERWRS::CHKCONTROLS()
{
    const ObjVerwState &s = STATE();
    // For example, NTOPO 2 with only LSWUS set opens neither half, while NTOPO 2 with LSWRS opens
    // the black-and-white half. The colour half needs NTOPO 1.
    const bool applies[] = {(s.NTOPO == 1 && (s.LSWRS || s.LSWUS || s.LSWBS)) || (s.NTOPO == 2 && s.LSWRS),
                            s.NTOPO == 1 && (s.LFARBRS || s.LFARBUS || s.LFARBBS)};
    for (int i = 0; i < 2; ++i) {
        Half &h = halves_[size_t(i)];
        for (QWidget *w : h.open)
            switchEnabled(w, applies[i]);
        // Opening a half leaves the minimum distance to the next CHKRADIO.
        if (!applies[i])
            for (QWidget *w : {static_cast<QWidget *>(h.minLabel), static_cast<QWidget *>(h.min),
                               static_cast<QWidget *>(h.turn)})
                switchEnabled(w, false);
        // Stored so that CHKECKCONTROLS and LSWAKTIV/LFARBAKTIV see the latest result.
        h.active = applies[i];
    }
    // The corner row depends on the active flags just set, so it is checked last.
    CHKECKCONTROLS();
}

void WDTAOBJVERWRS::CHKECKCONTROLS()
{
    for (const Half &h : halves_) {
        // For example, an active half with radio "2" enables its six corner-row widgets; radio "1"
        // or "3", or an inactive half, disables them.
        const bool on = h.active && h.corners->GetValue().toString() == QLatin1String(kWithCornerElement);
        for (QWidget *w : h.cornerRow)
            switchEnabled(w, on);
    }
}

void WDTAOBJVERWRS::ButtonClick(const platform::gui::ControlEvent &e)
{
    WDTAOBJVERWRS_VO::ButtonClick(e);
    auto *button = qobject_cast<QAbstractButton *>(e.control);
    for (const Half &h : halves_) {
        // The matching kCorners entry writes both fields; for example, radio "3" stores "F" in the
        // closed field and 0 in the corner-element field.
        if (button && h.corners->Buttons().contains(button)) {
            const QString value = h.corners->ButtonValue(button).toString();
            for (const Corner &c : kCorners) {
                if (value == QLatin1String(c.value)) {
                    FieldPut(Symbol(h.closedField), QString::fromLatin1(c.closed));
                    FieldPut(Symbol(h.cornerElementField), Value(c.cornerElement));
                }
            }
        } else if (button == h.turn) {
            // The turn field holds "T" when checked and a single blank when not, the same form
            // FILLCONTROLS compares against.
            FieldPut(Symbol(h.turnField), QString::fromLatin1(h.turn->isChecked() ? "T" : " "));
        }
    }
    // Reading the just-written fields back keeps the radios and minimum distance in line with the
    // record before the corner rows are updated.
    CHKRADIO();
    CHKECKCONTROLS();
}

void WDTAOBJVERWRS::chooseBlock(QLineEdit *edit)
{
    // A name that is empty or only blanks counts as no choice and leaves both the edit and the
    // field unchanged.
    const QString name = DWGSEARCH(this, SUPPORTPATH());
    if (platform::AllTrim(name).isEmpty())
        return;
    edit->setText(name);
    // The edit's objectName is used as the field name, so each edit must be named like its record
    // field.
    FieldPut(Symbol(edit->objectName()), name);
}

void WDTAOBJVERWRS::PBSUCHEDWGSW()
{
    chooseBlock(ui.RS_BLK);
}

void WDTAOBJVERWRS::PBSUCHEDWGF()
{
    chooseBlock(ui.RS_BLK_F);
}

void WDTAOBJVERWRS::PBSUCHEEBLKSW()
{
    chooseBlock(ui.RS_EBLK_SW);
}

void WDTAOBJVERWRS::PBSUCHEEBLKF()
{
    chooseBlock(ui.RS_EBLK_F);
}

void WDTAOBJVERWRS::takeOverBlock(const Half &half)
{
    // The text is copied even when empty, so an empty edge block also clears the corner block and
    // its field.
    const QString block = half.block->text();
    half.cornerBlock->setText(block);
    FieldPut(Symbol(half.cornerBlock->objectName()), block);
}

void WDTAOBJVERWRS::PBNEHMEEBLKSW()
{
    // halves_[0] is the black-and-white half, and halves_[1] the colour half.
    takeOverBlock(halves_[0]);
}

void WDTAOBJVERWRS::PBNEHMEEBLKF()
{
    takeOverBlock(halves_[1]);
}

void registerEdgeSignaturePage()
{
    // Registers a factory under the class name that builds the page with controlId 0.
    platform::gui::WindowClasses::Register(Symbol("WDTAOBJVERWRS"),
                                           [](platform::gui::Window *owner) { return new WDTAOBJVERWRS(owner); });
}

}  // namespace vandrel
