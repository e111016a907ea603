#include "shellwindow.h"

#include "menu.h"
#include "statusbar.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

namespace platform::gui {

namespace {
const char *const kChildEntry = "vandrelChildEntry";
}

ShellWindow::ShellWindow(Window *owner) : QMainWindow(owner ? owner->widget() : nullptr), Window(owner), mdi_(new QMdiArea(this))
{
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    if (owner)
        setWindowFlag(Qt::Window);
}

ShellWindow::~ShellWindow()
{
    // The status bar object outlives the bar only as an empty shell.
    if (statusBar_)
        statusBar_->Destroy();
}

QWidget *ShellWindow::Surface()
{
    return mdi_;
}

QWidget *ShellWindow::mdiArea()
{
    return mdi_;
}

QWidget *ShellWindow::canvasWidget()
{
    return mdi_->viewport();
}

const Handlers &ShellWindow::handlers() const
{
    static const Handlers table(Window::handlers(), {
                                                        VANDREL_HANDLER(ShellWindow, WindowTile),
                                                        VANDREL_HANDLER(ShellWindow, WindowCascade),
                                                        VANDREL_HANDLER(ShellWindow, WindowIcon),
                                                        VANDREL_HANDLER(ShellWindow, EndWindow),
                                                    });
    return table;
}

Window *ShellWindow::ActiveChild() const
{
    QMdiSubWindow *sub = mdi_->activeSubWindow();
    return sub ? Window::of(sub->widget()) : nullptr;
}

QList<Window *> ShellWindow::Children() const
{
    QList<Window *> children;
    for (QMdiSubWindow *sub : mdi_->subWindowList())
        if (Window *w = sub->widget() ? Window::of(sub->widget()) : nullptr)
            children.append(w);
    return children;
}

void ShellWindow::WindowTile()
{
    mdi_->tileSubWindows();
}

void ShellWindow::WindowCascade()
{
    mdi_->cascadeSubWindows();
}

void ShellWindow::WindowIcon()
{
    int x = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow *sub : mdi_->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

std::shared_ptr<StatusBar> ShellWindow::GetStatusBar()
{
    if (!statusBar_)
        statusBar_ = std::make_shared<StatusBar>(statusBar());
    return statusBar_;
}

void ShellWindow::Drop(const QStringList &) {}

bool ShellWindow::event(QEvent *event)
{
    if (handleEvent(event))
        return true;
    return QMainWindow::event(event);
}

void ShellWindow::closeEvent(QCloseEvent *event)
{
    handleClose(event);
}

void ShellWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ShellWindow::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    event->acceptProposedAction();
    Drop(files);
}

void ShellWindow::installMenu(Menu *menu)
{
    setMenuBar(menu->CreateMenuBar(this));
    if (toolBar_) {
        removeToolBar(toolBar_);
        delete toolBar_;
        toolBar_ = nullptr;
    }
    if (menu->HasToolBar()) {
        toolBar_ = menu->CreateToolBar(this);
        addToolBar(toolBar_);
    }
    if (QMenu *windowMenu = menu->WindowMenu())
        connect(windowMenu, &QMenu::aboutToShow, this, [this, windowMenu] { listChildren(windowMenu); });
}

void ShellWindow::listChildren(QMenu *windowMenu)
{
    for (QAction *a : windowMenu->actions())
        if (a->property(kChildEntry).toBool())
            delete a;
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList();
    if (subs.isEmpty())
        return;
    windowMenu->addSeparator()->setProperty(kChildEntry, true);
    int n = 0;
    for (QMdiSubWindow *sub : subs) {
        QAction *a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setProperty(kChildEntry, true);
        a->setCheckable(true);
        a->setChecked(sub == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, mdi_, [this, target = QPointer<QMdiSubWindow>(sub)] {
            if (target)
                mdi_->setActiveSubWindow(target);
        });
    }
}

}  // namespace platform::gui
