#pragma once
// The drawing preview: shows the preview picture stored in a drawing file
// (DWG) and writes it out as a bitmap file. A window embeds it under the
// ProgID "DWGCTRL.DwgCtrl.1". A click reaches the owner window as its method
// <control name>CLICK ("OCXDWG1CLICK" for the control OCXDWG1).

#include "platform/gui/olecontrol.h"

#include <QColor>
#include <QImage>

namespace vandrel {

class DWGCTRL : public platform::gui::OleControl {
    Q_OBJECT
public:
    static constexpr char kProgId[] = "DWGCTRL.DwgCtrl.1";
    explicit DWGCTRL(QWidget *parent = nullptr);

    // Writes the preview shown as a bitmap file; FALSE when no preview is
    // shown or the file cannot be written.
    bool SaveBitmap(const QString &fileName);
    // Shows the preview in another window of the program, a picture label
    // given by its window handle; other windows are left alone.
    void DisplayBitmap(qint64 hWnd);
    void AboutBox();

    // The drawing file shown; reads back exactly what was assigned. The empty
    // text clears the preview; a file without a usable preview shows an
    // empty picture.
    const QString &DwgName() const { return dwgName_; }
    void SetDwgName(const QString &name);
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor &color);
    // The control's window handle (read only: a window's handle cannot be
    // assigned).
    qint64 hWnd() { return qint64(winId()); }
    // TRUE paints the background in the colour of the window palette
    // instead of BackColor.
    bool ForcePaletteBackground() const { return forcePalette_; }
    void SetForcePaletteBackground(bool on);
    // TRUE scales the preview to the control's size (keeping its shape).
    bool AllowScale() const { return allowScale_; }
    void SetAllowScale(bool on);
    QString ToolTipText() const { return toolTip(); }
    void SetToolTipText(const QString &text) { setToolTip(text); }

    // The preview shown (null when none).
    const QImage &Preview() const { return preview_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString dwgName_;
    QImage preview_;
    QColor backColor_;
    bool forcePalette_ = false;
    bool allowScale_ = false;
};

}  // namespace vandrel
