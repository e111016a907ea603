/*
 * Provides a preview sub-window with a hint label. It filters double clicks on its surface, the
 * label and the window itself into a call of the owner's PB_BEARBEITEN method, and is registered
 * under its class name.
 */
#include "vandrel/projects/wsdta_vorschau.h"

#include <QEvent>
#include <QLabel>

namespace vandrel {

WSDTA_VORSCHAU::WSDTA_VORSCHAU(Window *owner) : DataWindow(owner)
{
    UseLayout(ui);
    SetCaption(QStringLiteral("DataWindow Caption"));
    // The label covers part of the window: a double click on it counts too.
    for (QObject *o : {static_cast<QObject *>(Surface()), static_cast<QObject *>(ui.FT_NOBITMAP),
                       static_cast<QObject *>(this)})
        o->installEventFilter(this);
}

void WSDTA_VORSCHAU::setFT_NOBITMAPTEXT(const QString &text)
{
    ui.FT_NOBITMAP->setText(text);
}

void WSDTA_VORSCHAU::MOUSEBUTTONDOUBLECLICK()
{
    if (Window *owner = Owner())
        owner->callMethod(platform::Symbol("PB_BEARBEITEN"));
}

bool WSDTA_VORSCHAU::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        MOUSEBUTTONDOUBLECLICK();
        // Consumed, so the watched widget never handles the double click itself.
        return true;
    }
    return DataWindow::eventFilter(watched, event);
}

void registerPreviewWindow()
{
    platform::gui::WindowClasses::Register(platform::Symbol("WSDTA_VORSCHAU"),
                                           [](platform::gui::Window *owner) { return new WSDTA_VORSCHAU(owner); });
}

}  // namespace vandrel
