#pragma once
// The system's single-line edit. The background shows which field has the
// focus (the brushes GOBRUSHFOCUS and GOBRUSHNOTFOCUS of the named globals,
// read at the moment of the change), the font is the global EDITFONT, Down
// and Enter move to the next field and Up to the previous one, and a text
// field gets the caret at its start when it gains the focus, unless its text
// stands as a proposal (SingleLineEdit::Proposed) and so is selected. A
// window may bind actions to released keys and to the right mouse button,
// and blocks to focus gain (When) and loss (Valid: FALSE keeps the focus in
// the edit).

#include "platform/core/value.h"
#include "platform/gui/controls.h"

#include <functional>
#include <utility>
#include <vector>

namespace vexaclas {

using platform::Value;

class sleStandard : public platform::gui::SingleLineEdit {
    Q_OBJECT
public:
    using Action = std::function<void(sleStandard &)>;
    using Block = std::function<Value(sleStandard &)>;

    explicit sleStandard(QWidget *parent = nullptr);

    // The first action bound to a key runs when the key is released.
    sleStandard &SetKey(int key, Action action);
    sleStandard &SetRightMouseKey(Action action);
    void WhenBlock(Action block) { when_ = std::move(block); }
    void ValidBlock(Block block) { valid_ = std::move(block); }

    // Enable or disable; either way the edit shows the not-focused brush.
    void Disable();
    void Enable();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void FocusChange(bool gained);
    void postFocusMove(bool next);
    void showBrush(bool focused);

    std::vector<std::pair<int, Action>> keys_;
    Action rightMouse_;
    Action when_;
    Block valid_;
};

}  // namespace vexaclas
