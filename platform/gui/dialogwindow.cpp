#include "dialogwindow.h"

#include "platform/core/messages.h"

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
    if (modal_) {
        const ModalScope modal;
        exec();
    }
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

void DialogWindow::reject()
{
    CommandEvent cancel(kCancelCommand);
    Dispatch(&cancel);
}

}  // namespace platform::gui
