#include "mydatawindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace vexaclas {

namespace {
// The windows that share the frame's parent, the frame included: the MDI
// children of one shell, the sub-windows of one window, or the program's
// top-level windows.
QList<QWidget *> siblingWindows(QWidget *frame)
{
    QList<QWidget *> out;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        if (QMdiArea *area = sub->mdiArea())
            for (QMdiSubWindow *s : area->subWindowList())
                out << s;
        return out;
    }
    if (QWidget *parent = frame->parentWidget()) {
        for (QObject *o : parent->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow() == frame->isWindow())
                out << w;
        return out;
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            out << w;
    return out;
}
}  // namespace

MyDataWindow::MyDataWindow(Window *owner, Placement placement) : DataWindow(owner, placement) {}

MyDataWindow &MyDataWindow::Center()
{
    CenterOnOwner(true);
    return *this;
}

void MyDataWindow::Show(ShowState state)
{
    DataWindow::Show(state);
    const QList<QWidget *> controls = Controls();
    auto *edit = controls.isEmpty() ? nullptr : qobject_cast<QLineEdit *>(controls.front());
    if (!edit)
        return;
    // After showing has placed the focus, which may have selected the text.
    QTimer::singleShot(0, edit, [edit] {
        edit->deselect();
        edit->setCursorPosition(0);
    });
}

MyDataWindow &MyDataWindow::SetModal(bool modal)
{
    QWidget *self = frame();
    for (QWidget *w : siblingWindows(self))
        w->setEnabled(!modal);
    self->setEnabled(true);
    modal_ = modal;
    return *this;
}

void MyDataWindow::Close()
{
    if (modal_)
        SetModal(false);
    DataWindow::Close();
}

MyDataWindow &MyDataWindow::SetNonResize(bool fixed)
{
    QWidget *f = frame();
    if (fixed) {
        f->setFixedSize(f->size());
    } else {
        f->setMinimumSize(0, 0);
        f->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (f->isWindow() || mdiFrame()) {
        const bool visible = f->isVisible();
        f->setWindowFlag(Qt::WindowMaximizeButtonHint, !fixed);
        if (visible)
            f->show();
    }
    return *this;
}

void MyDataWindow::ListViewColumnClick(const platform::gui::ListViewColumnClickEvent &e)
{
    DataWindow::ListViewColumnClick(e);
    auto *lv = e.ControlAs<MyListView>();
    if (!lv)
        return;
    clicked_ = e.column;
    lv->SortAndMark(clicked_);
}

}  // namespace vexaclas
