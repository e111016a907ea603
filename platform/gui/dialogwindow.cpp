#include "dialogwindow.h"

#include <QKeyEvent>
#include <QPushButton>

namespace platform::gui {

DialogWindow::DialogWindow(Window *owner, bool modal)
    : QDialog(owner ? owner->widget() : nullptr), Window(owner), modal_(modal)
{
    setModal(modal);
    deleteOnDestroy_ = !modal;
    watchSurface();
}

void DialogWindow::Show(ShowState)
{
    if (modal_)
        execModal(*this);
    else
        show();
}

void DialogWindow::EndDialog(int result)
{
    result_ = result;
    done(result);
    if (!modal_)
        destroyWindow();
}

bool DialogWindow::event(QEvent *event)
{
    if (handleEvent(event))
        return true;
    return QDialog::event(event);
}

void DialogWindow::keyPressEvent(QKeyEvent *event)
{
    // A push button with the focus is the dialog's default button for as
    // long as it has it: Return and Enter press it, also when no button of
    // the dialog is the default one.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::reject()
{
    CommandEvent cancel(kCancelCommand);
    Dispatch(&cancel);
}

}  // namespace platform::gui
