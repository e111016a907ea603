#include "olecontrol.h"

#include "window.h"

namespace platform::gui {

OleControl::OleControl(QString progId, QWidget *parent) : QWidget(parent), progId_(std::move(progId)) {}

bool OleControl::CreateEmbedding(const QString &progId)
{
    if (progId.compare(progId_, Qt::CaseInsensitive) != 0)
        return false;
    embedded_ = true;
    return true;
}

void OleControl::Activate()
{
    show();
}

void OleControl::Redraw()
{
    update();
}

bool OleControl::fireEvent(const char *event)
{
    Window *owner = Window::of(parentWidget());
    if (!owner || objectName().isEmpty())
        return false;
    return owner->callMethod(Symbol(objectName() + QLatin1String(event)));
}

}  // namespace platform::gui
