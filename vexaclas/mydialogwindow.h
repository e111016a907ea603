#pragma once
// Base of every modal dialog of the system. Esc and the close box (the
// cancel command) call the dialog's method PBAbbruch when it has one, else
// end the dialog with 2; the platform dialog sees the command in either case.

#include "platform/gui/dialogwindow.h"

namespace vexaclas {

using platform::gui::Window;

// Width and height of the primary screen in pixels.
int GetScreenX();
int GetScreenY();

class MyDialogWindow : public platform::gui::DialogWindow {
    Q_OBJECT
public:
    explicit MyDialogWindow(Window *owner, bool modal = true) : DialogWindow(owner, modal) {}

    // Centres the dialog on its owner, or on the screen without owner.
    MyDialogWindow &Center();
    bool Dispatch(QEvent *event) override;
};

}  // namespace vexaclas
