#pragma once
// The standard controls beyond what Qt gives as it is. Layouts use them
// through Designer's "promote to" (header "platform/gui/controls.h").
// Plain Qt widgets serve for fixed texts (QLabel), push buttons and check
// boxes (QPushButton, QCheckBox), multi-line edits (QPlainTextEdit), progress
// bars (QProgressBar) and frames (QGroupBox: a window makes every group box
// without a layout a sibling of the controls it frames, so disabling the frame
// disables nothing else).

#include "platform/core/value.h"
#include "platform/xbase/field.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(platform::Value)

class QMovie;

namespace platform::gui {

class Brush;

// Images numbered from 1, shared by the controls that show them.
class ImageList {
public:
    explicit ImageList(QSize imageSize = QSize(16, 16)) : size_(imageSize) {}
    // Appends one image; returns its number.
    int Add(const QIcon &icon);
    // Cuts a strip into images of the list's size, left to right.
    void AddStrip(const QPixmap &strip);
    int Count() const { return int(images_.size()); }
    QSize ImageSize() const { return size_; }
    // The image of that number; an empty icon for 0 or a number beyond the list.
    QIcon Image(int number) const;

private:
    QSize size_;
    std::vector<QIcon> images_;
};
using ImageListRef = std::shared_ptr<ImageList>;

// The text of an edit stands as a proposal from the moment the edit is shown
// or reached by the keyboard (Tab, Backtab, a label's shortcut) until the
// user types or clicks in it or the focus moves on. While it stands, the
// edit shows its whole text selected when it gets the focus, and again when
// the program puts in another text meanwhile, so that typing replaces the
// proposal. A click places the caret, and a window that comes back to the
// front selects nothing anew. Single-line edits and editable combo boxes each
// keep one and hand it their events.
class TextProposal {
public:
    // Before the control handles the event.
    void Before(const QEvent *e);
    // After the control has handled it; edit is the control's text field.
    void After(QLineEdit *edit, const QEvent *e) const;
    // The text changed; the program's change of a standing proposal is selected.
    void TextChanged(QLineEdit *edit) const;
    bool Standing() const { return standing_; }

private:
    bool standing_ = false;
};

// Single-line edit with an optional field specification (set when a data
// window binds it) and a background brush. Its text is a proposal while it
// stands (TextProposal).
class SingleLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SingleLineEdit(QWidget *parent = nullptr);

    // Type letter of the bound field (C N D L M), 0 without a specification.
    char FieldType() const { return fieldType_; }
    void SetFieldSpec(const xbase::FieldDef &def) { fieldType_ = def.type; }
    void ClearFieldSpec() { fieldType_ = 0; }

    // Paints the background with the brush; nullptr restores the default.
    void SetBackground(const Brush *brush);

    // Whether the text stands as a proposal, selected whenever the edit has the focus.
    bool Proposed() const { return proposal_.Standing(); }

protected:
    bool event(QEvent *e) override;

private:
    char fieldType_ = 0;
    TextProposal proposal_;
};

// Entries with a text and a value. Selection changes made by the program do
// not count as the user's (userSelected is not emitted for them).
// Item delegate of the list and tree controls: an entry whose text is cut
// (shown with "..." or reaching past the visible part of the view) has the
// whole text as its tool tip.
class CutTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    int AddItem(const QString &text, const Value &value = {});  // returns the 1-based position
    void FillUsing(const std::vector<std::pair<QString, Value>> &items);
    void DeleteAll();
    int ItemCount() const { return count(); }
    // First entry (1-based) whose text begins with prefix, from position start on; 0 when none.
    int FindItem(const QString &prefix, int start = 1) const;
    int CurrentItemNo() const { return currentRow() + 1; }  // 0 when none
    void SetCurrentItemNo(int number);
    QString CurrentItem() const;  // text of the current entry
    Value CurrentValue() const;
    Value GetItemValue(int number) const;
    // Selects the first entry whose value equals v; none when there is none.
    void SetValue(const Value &v);

signals:
    void userSelected();

private:
    int programmatic_ = 0;
};

// Drop-down or editable combo box with text/value entries; Sorted keeps the
// entries in alphabetical order. An editable box's text is a proposal while
// it stands (TextProposal).
class ComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool sorted READ Sorted WRITE SetSorted)
public:
    explicit ComboBox(QWidget *parent = nullptr);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool on);
    int AddItem(const QString &text, const Value &value = {});  // 1-based position
    void FillUsing(const std::vector<std::pair<QString, Value>> &items);
    void DeleteAll() { clear(); }
    int ItemCount() const { return count(); }
    int FindItem(const QString &prefix, int start = 1) const;
    int CurrentItemNo() const { return currentIndex() + 1; }
    void SetCurrentItemNo(int number) { setCurrentIndex(number - 1); }
    QString CurrentItem() const { return currentText(); }
    // The current entry's value; an editable box without a matching entry
    // gives its text.
    Value CurrentValue() const;
    void SetValue(const Value &v);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool sorted_ = false;
    TextProposal proposal_;  // of an editable box's text
};

// A check box whose text wraps onto further lines where the box is too
// narrow for it (the text stays one text).
class MultiLineCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    // The indicator's and the text's places in a box of that width.
    QRect indicatorRect() const;
    QRect textRect(int width) const;
};

// A frame whose radio buttons (and checkable push buttons) form one choice.
// Each button has a value, its name until SetButtonValue; the group's value
// is the pressed button's, nil when none is pressed.
class RadioButtonGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioButtonGroup(QWidget *parent = nullptr);

    // Takes the checkable buttons that are children of the frame as members
    // (a window does so before it makes them siblings of the frame).
    void CollectButtons();
    void AddButton(QAbstractButton *button, const Value &value = {});
    QList<QAbstractButton *> Buttons() const { return group_.buttons(); }
    void SetButtonValue(QAbstractButton *button, const Value &value);
    Value ButtonValue(QAbstractButton *button) const;

    Value GetValue() const;
    // Presses the button of that value; a value no button has presses none.
    void SetValue(const Value &v);

signals:
    void buttonClicked(QAbstractButton *button);

private:
    QButtonGroup group_;
};

// Tabs named by symbols, with images from an image list and tool tips.
class TabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget *parent = nullptr);

    // False when the page is missing or the name is taken.
    bool AppendTab(Symbol name, const QString &caption, QWidget *page, int image = 0);
    bool SelectTab(Symbol name);
    int GetTabIndex(Symbol name) const;  // 0-based, -1 when unknown
    Symbol GetTabName(int index) const;
    Symbol CurrentTab() const { return GetTabName(currentIndex()); }
    QWidget *GetTabPage(Symbol name) const;
    QWidget *CurrentPage() const { return currentWidget(); }
    int TabCount() const { return count(); }
    void SetImageList(ImageListRef images);
    bool SetTabImage(Symbol name, int image);
    int TabImage(Symbol name) const;
    bool AddTipText(Symbol name, const QString &tip);

signals:
    // A tab chosen by the user (not by SelectTab).
    void userSelected(int index);

protected:
    // Keep the names and images in step with tabs added or removed in any way
    // (a layout's own pages are named by their object names).
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    Symbol pendingName_;
    int pendingImage_ = 0;
    std::vector<Symbol> names_;
    std::vector<int> images_;
    ImageListRef imageList_;
    int programmatic_ = 0;
};

// Plays an animation (a GIF or other QMovie format) centred in its rectangle.
class Animation : public QLabel {
    Q_OBJECT
public:
    explicit Animation(QWidget *parent = nullptr);
    bool Open(const QString &fileName);
    void Play();
    void Stop();
    bool IsPlaying() const;

private:
    QMovie *movie_ = nullptr;
};

// Equality of a control's value with a field's: texts without trailing
// blanks, numbers by value.
bool sameValue(const Value &a, const Value &b);

}  // namespace platform::gui
