#pragma once
// The CAD colour picker: a drop-down list of CAD colour numbers (the colour
// index palette 1 to 255, with the meta colours "VonBlock" 0 and "VonLayer"
// 256) that a window embeds under the ProgID "AutoCAD.AcadColorCtrl.1".
//
// The list holds the meta colours (while AllowMetaColor is TRUE), the seven
// standard colours, the user colours (added by AddColorIndex, by selecting a
// number that is not listed, or by the palette dialog) and the entry that
// opens the palette dialog. Only a choice of the user reaches the owner
// window, as its method <control name>ONSELCHANGE.

#include "platform/gui/olecontrol.h"

#include <QColor>
#include <QHash>

class QComboBox;

namespace vandrel {

// The colour numbers with a meaning of their own.
inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

// The standard RGB value of a colour number 1 to 255 (invalid outside).
QColor aciColor(int index);

class AUTOCADCOLOROLE : public platform::gui::OleControl {
    Q_OBJECT
public:
    static constexpr char kProgId[] = "AutoCAD.AcadColorCtrl.1";
    explicit AUTOCADCOLOROLE(QWidget *parent = nullptr);

    // The selected colour number; -1 when nothing is selected.
    int GetSelColorIndex() const;
    // Selects a colour number, adding it to the user colours when it is not
    // listed. A number outside 0 to 256, or a meta colour while those are
    // hidden, leaves the selection unchanged. Not reported to the owner.
    void SetSelColorIndex(int nIndex);
    // Adds a colour number 1 to 255 to the user colours (once); FALSE for
    // any other number.
    bool AddColorIndex(int nIndex);
    // The colours shown for the meta colours.
    void SetByLayerColor(const QColor &color);
    void SetByBlockColor(const QColor &color);
    // The palette dialog: the user picks a colour number, which is stored in
    // nColor; FALSE when the dialog was cancelled (nColor unchanged).
    bool SetColorDialog(int &nColor, bool bAllowMetaColor, int nCurLayerColor);
    // The list position (from 0) of a colour number; -1 when not listed.
    int GetComboIndex(int colorIndex) const;
    // The about box, when flag is TRUE.
    void AboutDisplay(bool flag);
    void AboutBox();
    // The RGB value of a colour number in this control (SetACIColor may have
    // changed it; the meta colours give the colours shown for them).
    QColor RGB_Equivalent(int nIndex) const;
    // The colour number 1 to 255 nearest to an RGB value.
    int ACI_Equivalent(const QColor &color) const;
    void SetACIColor(int nIndex, const QColor &color);

    // Number of user colours; assigning keeps only the first n of them.
    int NumberOfUserColor() const { return int(userColors_.size()); }
    void SetNumberOfUserColor(int n);
    // Whether a colour chosen in the palette dialog is reported to the owner.
    bool FireOnOtherSelected() const { return fireOnOther_; }
    void SetFireOnOtherSelected(bool on) { fireOnOther_ = on; }
    // The current layer's colour number, shown for "VonLayer".
    int CurLayerColor() const { return curLayerColor_; }
    void SetCurLayerColor(int nIndex);
    bool AllowMetaColor() const { return allowMeta_; }
    void SetAllowMetaColor(bool allow);
    QColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(const QColor &color);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on) { setEnabled(on); }

private:
    void rebuild(int selected);
    void userActivated(int position);
    // The colour a swatch shows: white (7, 255) turns black on a light
    // background, as the drawing area of the host shows it.
    QColor swatchColor(int nIndex) const;

    QComboBox *combo_;
    QList<int> userColors_;
    QHash<int, QColor> changed_;  // SetACIColor
    QColor byLayer_;
    QColor byBlock_;
    QColor background_;
    int curLayerColor_ = 7;
    bool allowMeta_ = true;
    bool fireOnOther_ = true;
    int lastSelected_ = kColorByLayer;
};

}  // namespace vandrel
