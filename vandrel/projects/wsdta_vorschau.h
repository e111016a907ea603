#pragma once
// A small preview sub-window with a fixed hint; a double click anywhere on it
// asks the owner to open the drawing (the owner's method PB_BEARBEITEN, when
// it has one).

#include "platform/gui/datawindow.h"

#include "ui_wsdta_vorschau.h"

class QLabel;

namespace vandrel {

class WSDTA_VORSCHAU : public platform::gui::DataWindow {
    Q_OBJECT
public:
    explicit WSDTA_VORSCHAU(Window *owner);
    QLabel *FT_NOBITMAP() const { return ui.FT_NOBITMAP; }
    void setFT_NOBITMAPTEXT(const QString &text);
    void MOUSEBUTTONDOUBLECLICK();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::wsdta_Vorschau ui;
};

// Registers the window under its class name.
void registerPreviewWindow();

}  // namespace vandrel
