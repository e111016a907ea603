#pragma once
// The container of an embedded control. The controls that the system embeds
// by ProgID are Qt widgets of their own here; the container keeps the ProgID
// it serves, accepts the embedding of exactly that one, and delivers the
// control's events to the owner window's method named after the control with
// the event's name appended ("OCXDWG1" + "CLICK").

#include "platform/core/symbol.h"

#include <QString>
#include <QWidget>

namespace platform::gui {

class Window;

class OleControl : public QWidget {
    Q_OBJECT
public:
    OleControl(QString progId, QWidget *parent);

    // Embeds the control of that ProgID (names ignore case); false for any
    // other ProgID, which this container cannot serve.
    bool CreateEmbedding(const QString &progId);
    bool IsEmbedded() const { return embedded_; }
    const QString &ProgId() const { return progId_; }

    // Shows the control, and repaints it.
    void Activate();
    void Redraw();

protected:
    // Calls the owner's method <control name><event>; false when the owner
    // has none (or the control has no owner window).
    bool fireEvent(const char *event);

private:
    QString progId_;
    bool embedded_ = false;
};

}  // namespace platform::gui
