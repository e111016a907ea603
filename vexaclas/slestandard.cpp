#include "slestandard.h"

#include "vexaclas/core/globals.h"

#include "platform/gui/brush.h"
#include "platform/gui/font.h"
#include "platform/gui/window.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace vexaclas {

using platform::Symbol;

sleStandard::sleStandard(QWidget *parent) : SingleLineEdit(parent)
{
    if (const auto font = GetGlobal(Symbol("EDITFONT")).objectAs<platform::gui::Font>())
        setFont(font->qfont());
}

sleStandard &sleStandard::SetKey(int key, Action action)
{
    keys_.emplace_back(key, std::move(action));
    return *this;
}

sleStandard &sleStandard::SetRightMouseKey(Action action)
{
    rightMouse_ = std::move(action);
    return *this;
}

void sleStandard::showBrush(bool focused)
{
    const Value brush = GetGlobal(Symbol(focused ? "GOBRUSHFOCUS" : "GOBRUSHNOTFOCUS"));
    SetBackground(brush.objectAs<platform::gui::Brush>().get());
}

void sleStandard::Disable()
{
    setEnabled(false);
    showBrush(false);
}

void sleStandard::Enable()
{
    setEnabled(true);
    showBrush(false);
}

void sleStandard::FocusChange(bool gained)
{
    showBrush(gained);
    // A numeric field keeps its selection, a proposal stays selected; every
    // other text gets the caret at its start.
    if (gained && FieldType() != 'N' && !Proposed()) {
        deselect();
        setCursorPosition(0);
    }
}

void sleStandard::focusInEvent(QFocusEvent *event)
{
    if (when_)
        when_(*this);
    SingleLineEdit::focusInEvent(event);
    FocusChange(true);
}

void sleStandard::focusOutEvent(QFocusEvent *event)
{
    platform::gui::Window *owner = platform::gui::Window::of(parent());
    if (valid_) {
        if (valid_(*this) == Value(false)) {
            if (owner)
                owner->SetValid(false);
            // The focus has already gone elsewhere; take it back once that is done.
            QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
            return;
        }
        if (owner)
            owner->SetValid(true);
    }
    SingleLineEdit::focusOutEvent(event);
    FocusChange(false);
}

void sleStandard::postFocusMove(bool next)
{
    // Posted, so the edit and its window finish with the key first.
    QTimer::singleShot(0, this, [this, next] { focusNextPrevChild(next); });
}

void sleStandard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        postFocusMove(true);
        break;
    case Qt::Key_Up:
        postFocusMove(false);
        break;
    default:
        break;
    }
    SingleLineEdit::keyPressEvent(event);
}

void sleStandard::keyReleaseEvent(QKeyEvent *event)
{
    SingleLineEdit::keyReleaseEvent(event);
    for (auto &[key, action] : keys_) {
        if (key == event->key()) {
            if (action)
                action(*this);
            break;
        }
    }
}

void sleStandard::mousePressEvent(QMouseEvent *event)
{
    SingleLineEdit::mousePressEvent(event);
    if (event->button() == Qt::RightButton && rightMouse_)
        rightMouse_(*this);
}

}  // namespace vexaclas
