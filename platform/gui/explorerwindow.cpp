#include "explorerwindow.h"

#include "dialogunits.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace platform::gui {

namespace {
QWidget *paneWith(QWidget *content, QLabel *&label, bool labels, QWidget *parent)
{
    if (!labels)
        return content;
    auto *pane = new QWidget(parent);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    label = new QLabel(pane);
    layout->addWidget(label);
    layout->addWidget(content);
    return pane;
}
}  // namespace

ExplorerWindow::ExplorerWindow(Window *owner, bool labels, TreeFactory tree, ListFactory list, Placement placement)
    : QWidget(nullptr), Window(owner), splitter_(new QSplitter(Qt::Horizontal, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    tree_ = tree ? tree(splitter_) : new platform::gui::TreeView(splitter_);
    list_ = list ? list(splitter_) : new platform::gui::ListView(splitter_);
    tree_->setObjectName(QStringLiteral("TreeView"));
    list_->setObjectName(QStringLiteral("ListView"));
    splitter_->addWidget(paneWith(tree_, labels_[0], labels, splitter_));
    splitter_->addWidget(paneWith(list_, labels_[1], labels, splitter_));
    splitter_->setStretchFactor(1, 1);
    // 640 x 400 pixels at the design base units.
    resize(convertSize(QSize(640, 400), font()));
    place(placement);
    ControlsCreated();
}

QSize ExplorerWindow::GetPaneSize(int pane) const
{
    QWidget *w = (pane == 1 || pane == 2) ? splitter_->widget(pane - 1) : nullptr;
    return w ? w->size() : QSize();
}

void ExplorerWindow::SetPaneSize(QSize size, int pane)
{
    if (pane != 1 && pane != 2)
        return;
    QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int first = pane == 1 ? size.width() : std::max(0, (total > 0 ? total : width()) - size.width());
    const int whole = total > 0 ? total : width();
    splitter_->setSizes({first, std::max(0, whole - first)});
}

void ExplorerWindow::SetLabelText(int pane, const QString &text)
{
    if ((pane == 1 || pane == 2) && labels_[pane - 1])
        labels_[pane - 1]->setText(text);
}

bool ExplorerWindow::event(QEvent *event)
{
    if (handleEvent(event))
        return true;
    return QWidget::event(event);
}

void ExplorerWindow::closeEvent(QCloseEvent *event)
{
    handleClose(event);
}

}  // namespace platform::gui
