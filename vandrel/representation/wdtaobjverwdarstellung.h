#pragma once
// The catalogue window's page "flächenhaft": how an area designation is
// drawn, one representation code per version (black-and-white and colour)
// chosen from a radio button group and stored together in MODE ("HA_FL":
// b/w code, "_", colour code), and per version whether its elements go to
// the neutral layer (DARST_N_SW, DARST_N_F). Every click reports the code to
// the window's code flags, by which the other representation pages open
// their halves. Only area designations (NTOPO 1) are editable.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwdarstellung_vo.h"

#include <QPixmap>
#include <array>
#include <memory>

namespace vandrel {

// The generated layout; the two "keine" buttons and the texts FTDB, FTRB are
// hidden for good.
class WDTAOBJVERWDARSTELLUNG_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWDARSTELLUNG_VO(Window *owner, int controlId = 0);

    platform::gui::RadioButtonGroup *RBGSW() const { return ui.RBGSW; }
    platform::gui::RadioButtonGroup *RBGFARBE() const { return ui.RBGFARBE; }

    Ui::WDTAOBJVERWDARSTELLUNG_VO ui;
};

class WDTAOBJVERWDARSTELLUNG : public WDTAOBJVERWDARSTELLUNG_VO {
    Q_OBJECT
public:
    // The codes in picture order; position n (1-based) has picture n, and
    // position 0 (a code not in the list) draws the grey rectangle as KO does.
    static const std::array<const char *, 9> kCodes;
    static int codePosition(const QString &code);

    explicit WDTAOBJVERWDARSTELLUNG(Window *owner, int controlId = 0);

    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void Expose(const platform::gui::ExposeEvent &e) override;
    void Destroy() override;

    // Draws picture position of the version ("SW" black-and-white, else colour)
    // into that version's bitmap frame.
    void SHOWBMP(const QString &version, int position);

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;

private:
    // One drawing object: a picture scaled into the frame, or (null picture)
    // the grey rectangle.
    using Drawings = std::array<QPixmap, 9>;

    void readMode(const QString &mode);
    QString groupCode(const platform::gui::RadioButtonGroup *group) const;

    QString mode_, swCode_, fCode_;
    // The same pictures serve both versions' frames.
    std::unique_ptr<Drawings> drawings_;
    // The picture position each frame shows, -1 none yet.
    int shownSw_ = -1, shownF_ = -1;
};

void registerAreaRepresentationPage();

}  // namespace vandrel
