#pragma once
// The catalogue window's page "Randsignaturen": the edge signature with
// blocks, per version (black-and-white left, colour right): the block, the
// ideal and minimum distance between blocks, the distance from the edge, and
// the corners. A corner is closed ("geschlossen"), open with a corner element
// ("mit Eckelement") or open without one; the choice is stored in RS_ABST0
// ("T" closed, "F" open) and RSNB1ECKE (1 with corner element, 0 without),
// the corner element's block in RS_EBLK_SW and its rotation into the angle's
// bisector in RSECKDREH ("T" on, one blank off); the colour twins end in F.
// A half is open while its version's area code is RS, US or BS; a line in
// mode MARKI6 opens the black-and-white half.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwrs_vo.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vandrel {

// The generated layout.
class WDTAOBJVERWRS_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWRS_VO(Window *owner, int controlId = 0);

    platform::gui::RadioButtonGroup *RDBSW() const { return ui.RDBSW; }
    platform::gui::RadioButtonGroup *RDBF() const { return ui.RDBF; }

    Ui::WDTAOBJVERWRS_VO ui;
};

class WDTAOBJVERWRS : public WDTAOBJVERWRS_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWRS(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    void ButtonClick(const platform::gui::ControlEvent &e) override;

    // The record's corner values to the corner choice and the minimum
    // distance; a value other than "T"/"F" (and 1/0) leaves a half as it is.
    void CHKRADIO();
    // The corner element row of a half: open only with "mit Eckelement" in
    // an open half.
    void CHKECKCONTROLS();

    // Block choice from the support path's drawings.
    void PBSUCHEDWGSW();
    void PBSUCHEDWGF();
    void PBSUCHEEBLKSW();
    void PBSUCHEEBLKF();
    // The edge signature's block becomes the corner element's.
    void PBNEHMEEBLKSW();
    void PBNEHMEEBLKF();

    // Whether the half applies, as the last control check found.
    bool LSWAKTIV() const { return halves_[0].active; }
    bool LFARBAKTIV() const { return halves_[1].active; }

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;
    bool RECHECKSONREQUEST() const override { return true; }

private:
    struct Half {
        platform::gui::RadioButtonGroup *corners;
        QLabel *minLabel;
        QLineEdit *min;
        QCheckBox *turn;
        QLineEdit *block, *cornerBlock;
        const char *closedField, *cornerElementField, *turnField;
        // Enabled with the half, in this order.
        std::array<QWidget *, 16> open;
        // The corner element row.
        std::array<QWidget *, 6> cornerRow;
        bool active = false;
    };

    void chooseBlock(QLineEdit *edit);
    void takeOverBlock(const Half &half);

    std::array<Half, 2> halves_;
};

void registerEdgeSignaturePage();

}  // namespace vandrel
