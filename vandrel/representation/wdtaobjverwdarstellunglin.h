#pragma once
// The catalogue window's page "linear": how a line designation is drawn, one
// setting for both versions. A mode out of four, stored in MODE ("MARKI"
// polyline, "MARKI2" double polyline, "MARKI3" polyline with start and end
// block, "MARKI6" polyline with edge signature); for the double polyline its
// side (RSFP1VSZ 1 right, -1 left), offset and width; for the blocks their
// names (SYMB start, SYMB2 end). The mode with edge signature takes its
// blocks from the edge signature page, which the page opens through the
// window's LSWRS. Only line designations (NTOPO 2) are editable.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwdarstellunglin_vo.h"

#include <QPixmap>
#include <array>
#include <memory>

namespace vandrel {

// The generated layout; the side buttons carry "1" and "0", as the layout
// gives them.
class WDTAOBJVERWDARSTELLUNGLIN_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWDARSTELLUNGLIN_VO(Window *owner, int controlId = 0);

    platform::gui::RadioButtonGroup *RBGSW() const { return ui.RBGSW; }
    platform::gui::RadioButtonGroup *RBGFARBE() const { return ui.RBGFARBE; }
    platform::gui::RadioButtonGroup *RBGVERSATZ() const { return ui.RBGVERSATZ; }

    Ui::WDTAOBJVERWDARSTELLUNGLIN_VO ui;
};

class WDTAOBJVERWDARSTELLUNGLIN : public WDTAOBJVERWDARSTELLUNGLIN_VO {
    Q_OBJECT
public:
    // The modes in LINIENTYP order: position n (1-based) is line type n.
    static const std::array<const char *, 4> kCodes;
    // Exact comparison; 0 for a code not in the list.
    static int codePosition(const QString &code);

    explicit WDTAOBJVERWDARSTELLUNGLIN(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void EditChange(const platform::gui::ControlEvent &e) override;
    void Expose(const platform::gui::ExposeEvent &e) override;
    void Destroy() override;

    // The block chooser for the start or end block.
    void PBSWABLOCK();
    void PBSWEBLOCK();
    // Copies the start block into the end block.
    void PBNEHMEABLOCK();

    // Opens the control set of a mode (index 0 or 3 none, 1 side, offset and
    // width, 2 blocks; any other index changes nothing). Only the version
    // "SW" has controls to switch.
    void TOGGLECONTROL(const QString &version, int index);
    // Draws the picture of a mode into BMPSW; "MARKI2" on side 1 is the
    // right-hand double polyline, on any other side (none too) the left-hand
    // one. A code not in the list shows no picture.
    void SHOWBMP(const QString &version, const QString &code, const platform::Value &side = {});

    // The mode last read or clicked.

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;

private:
    // The pictures: the four modes in list order, then the left-hand double
    // polyline.
    using Pictures = std::array<QPixmap, 5>;

    QList<QWidget *> blackAndWhiteHalf() const;
    QList<QWidget *> sideControls() const;
    QList<QWidget *> blockControls() const;
    void chooseBlock(QLineEdit *edit, const char *field);
    platform::Value recordSide() const;

    QString code_;
    std::unique_ptr<Pictures> pictures_;
    // The picture BMPSW shows (-1 none yet, 0 none).
    int shown_ = -1;
};

void registerLineRepresentationPage();

}  // namespace vandrel
