#include "mydialogwindow.h"

#include "platform/gui/events.h"

namespace vexaclas {

using platform::Symbol;
using platform::gui::CommandEvent;
using platform::gui::kCancelCommand;

int GetScreenX()
{
    return platform::gui::primaryScreenSize().width();
}

int GetScreenY()
{
    return platform::gui::primaryScreenSize().height();
}

MyDialogWindow &MyDialogWindow::Center()
{
    CenterOnOwner();
    return *this;
}

bool MyDialogWindow::Dispatch(QEvent *event)
{
    if (event->type() == CommandEvent::eventType() && static_cast<CommandEvent *>(event)->id() == kCancelCommand) {
        static const Symbol cancel("PBAbbruch");
        if (!callMethod(cancel))
            EndDialog(kCancelCommand);
    }
    return DialogWindow::Dispatch(event);
}

}  // namespace vexaclas
