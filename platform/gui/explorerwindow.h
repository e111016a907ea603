#pragma once
// Explorer window: a tree pane on the left and a list pane on the right,
// side by side in a splitter. The panes are controls named "TreeView" and
// "ListView"; their events reach the window's handlers. A derived class may
// bring its own pane classes.

#include "platform/gui/listview.h"
#include "platform/gui/treeview.h"
#include "platform/gui/window.h"

#include <QWidget>
#include <functional>

class QLabel;
class QSplitter;

namespace platform::gui {

class ExplorerWindow : public QWidget, public Window {
    Q_OBJECT
public:
    using TreeFactory = std::function<platform::gui::TreeView *(QWidget *parent)>;
    using ListFactory = std::function<platform::gui::ListView *(QWidget *parent)>;

    // labels: a caption line above each pane (see SetLabelText).
    ExplorerWindow(Window *owner, bool labels = false, TreeFactory tree = {}, ListFactory list = {},
                   Placement placement = Placement::Auto);

    QWidget *widget() override { return this; }

    platform::gui::TreeView *TreeView() const { return tree_; }
    platform::gui::ListView *ListView() const { return list_; }
    // Pane 1 is the tree, pane 2 the list.
    QSize GetPaneSize(int pane) const;
    void SetPaneSize(QSize size, int pane);
    void SetLabelText(int pane, const QString &text);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QSplitter *splitter_;
    platform::gui::TreeView *tree_;
    platform::gui::ListView *list_;
    QLabel *labels_[2] = {nullptr, nullptr};
};

}  // namespace platform::gui
