#pragma once
// Dialog window, modal or modeless, with a result value. Esc and the close
// box send the cancel command (CommandEvent with kCancelCommand) through
// Dispatch; the dialog itself does nothing more with it, so a derived class
// decides whether cancelling ends the dialog.
//
// Modal dialogs may live on the stack: Show() runs them until EndDialog and
// the caller reads their results afterwards. Modeless dialogs are created
// with new and delete themselves when they end.

#include "platform/gui/window.h"

#include <QDialog>

namespace platform::gui {

class DialogWindow : public QDialog, public Window {
    Q_OBJECT
public:
    explicit DialogWindow(Window *owner, bool modal = true);

    QWidget *widget() override { return this; }
    bool isModalDialog() const override { return modal_; }

    // Modal: runs until the dialog ends. Modeless: shows it.
    void Show(ShowState state = ShowState::Normal) override;
    void EndDialog(int result = 0);
    int Result() const { return result_; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    bool modal_;
    int result_ = 0;
};

}  // namespace platform::gui
