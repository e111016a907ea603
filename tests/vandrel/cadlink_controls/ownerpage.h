#pragma once
// A page that owns controls and notes the event methods called on it.

#include "platform/gui/datawindow.h"

#include <QStringList>

class OwnerPage : public platform::gui::DataWindow {
public:
    OwnerPage() : DataWindow(nullptr) {}
    const platform::gui::Handlers &handlers() const override
    {
        static const platform::gui::Handlers table(DataWindow::handlers(), {
            VANDREL_HANDLER(OwnerPage, OCXCOLORSWONSELCHANGE),
            VANDREL_HANDLER(OwnerPage, OCXDWG1CLICK),
            VANDREL_HANDLER(OwnerPage, OCXDWG2CLICK),
        });
        return table;
    }
    void OCXCOLORSWONSELCHANGE() { calls << QStringLiteral("OCXCOLORSWONSELCHANGE"); }
    void OCXDWG1CLICK() { calls << QStringLiteral("OCXDWG1CLICK"); }
    void OCXDWG2CLICK() { calls << QStringLiteral("OCXDWG2CLICK"); }

    QStringList calls;
};
