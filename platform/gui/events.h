#pragma once
// The events that reach a window's handler methods. Every event names the
// control it came from; the derived events add what their kind carries.

#include "platform/core/symbol.h"

#include <QEvent>
#include <QPoint>
#include <QRect>

class QPainter;
class QWidget;

namespace platform::gui {

class Window;
class ListViewItem;
class TreeViewItem;

struct ControlEvent {
    Window *window = nullptr;
    QWidget *control = nullptr;
    Symbol name;  // the control's name

    Symbol NameSym() const { return name; }
    QWidget *Control() const { return control; }
    template <class T>
    T *ControlAs() const
    {
        return dynamic_cast<T *>(control);
    }
};

struct FocusChangeEvent : ControlEvent {
    bool gotFocus = false;
};

struct ListViewColumnClickEvent : ControlEvent {
    Symbol column;        // name of the clicked column
    int columnIndex = 0;  // 1-based
};

struct ListViewMouseEvent : ControlEvent {
    ListViewItem *item = nullptr;  // the item under the mouse, if any
    Qt::MouseButton button = Qt::LeftButton;
    QPoint position;  // in the list's coordinates
};

struct TreeViewSelectionEvent : ControlEvent {
    TreeViewItem *newItem = nullptr;
    TreeViewItem *oldItem = nullptr;
};

struct TreeViewMouseEvent : ControlEvent {
    TreeViewItem *item = nullptr;  // the item under the mouse, if any
    Qt::MouseButton button = Qt::LeftButton;
    QPoint position;
};

struct TabSelectEvent : ControlEvent {
    int index = 0;  // 0-based, as the tab control counts
    Symbol tab;     // the tab's name
};

struct MenuCommandEvent {
    Symbol name;  // the item's name
    int id = 0;   // the item's command id
};

struct ExposeEvent {
    QPainter *painter = nullptr;  // paints on the window's form surface
    QRect area;
};

// A command that the window receives through Dispatch, as the cancel command
// that Esc and the close box of a dialog produce.
class CommandEvent : public QEvent {
public:
    static QEvent::Type eventType();
    explicit CommandEvent(int id) : QEvent(eventType()), id_(id) {}
    int id() const { return id_; }

private:
    int id_;
};

// The command id of cancelling a dialog.
constexpr int kCancelCommand = 2;

}  // namespace platform::gui
