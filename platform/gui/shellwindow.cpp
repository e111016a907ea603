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
#include <algorithm>
#include <cmath>
#include <optional>

namespace platform::gui {

namespace {
const char *const kChildEntry = "vandrelChildEntry";
}

ShellWindow::ShellWindow(Window *owner) : QMainWindow(owner ? owner->widget() : nullptr), Window(owner), mdi_(new QMdiArea(this))
{
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A child that closes leaves the one below it active (the one the user
    // had before), not the next one opened.
    mdi_->setActivationOrder(QMdiArea::StackingOrder);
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

namespace {
// The children that an arrangement places, in the given order: those not
// minimised, restored from maximised or shaded first, so that they are
// placed at their normal size.
QList<QMdiSubWindow *> arrangedChildren(const QMdiArea *area, QMdiArea::WindowOrder order)
{
    QList<QMdiSubWindow *> arranged;
    for (QMdiSubWindow *sub : area->subWindowList(order)) {
        if (sub->isHidden() || sub->isMinimized())
            continue;
        if (sub->isMaximized() || sub->isShaded())
            sub->showNormal();
        arranged << sub;
    }
    return arranged;
}

QSize minimumOf(const QMdiSubWindow *sub)
{
    return sub->minimumSize().expandedTo(sub->minimumSizeHint());
}
}  // namespace

void ShellWindow::WindowTile()
{
    // Qt's own tiling keeps the children's minimum sizes by making the
    // tiled area larger than the visible one, with scroll bars: children
    // and buttons out of sight. The topmost child goes last, as in the
    // cascade, so that none hides the caption of one placed before it.
    const QList<QMdiSubWindow *> tiled = arrangedChildren(mdi_, QMdiArea::StackingOrder);
    if (tiled.isEmpty())
        return;
    QList<QSize> minimums;
    for (const QMdiSubWindow *sub : tiled)
        minimums << minimumOf(sub);
    const QList<QRect> places = tilePlaces(minimums, mdi_->viewport()->size(), captionHeight(tiled.front()));
    for (qsizetype i = 0; i < tiled.size(); ++i)
        tiled[i]->setGeometry(places[i]);
}

namespace {
// Whether a cascaded child at r lies on no earlier child's place and, with
// heads, covers none of their caption heads (icon and caption's start: a
// step square at the top left), so that every caption keeps showing.
bool freeFor(const QList<QRect> &placed, const QRect &r, int step, bool heads)
{
    for (const QRect &earlier : placed)
        if (earlier.topLeft() == r.topLeft() || (heads && r.intersects(QRect(earlier.topLeft(), QSize(step, step)))))
            return false;
    return true;
}

// The first free place (freeFor) on the area's grid of steps where the
// child fits, the topmost first, of those the leftmost: a new round of the
// cascade starts at the top, as far right as the captions before need.
std::optional<QPoint> gridPlace(const QList<QRect> &placed, QSize child, QSize area, int step, bool heads)
{
    for (int y = 0; y + child.height() <= area.height(); y += step)
        for (int x = 0; x + child.width() <= area.width(); x += step)
            if (freeFor(placed, QRect(QPoint(x, y), child), step, heads))
                return QPoint(x, y);
    return std::nullopt;
}

// The free place (freeFor, with heads) nearest to `at` on the grid of steps
// through it where the child lies inside the area; of places as near, the
// topmost, of those the leftmost.
std::optional<QPoint> nearestPlace(const QList<QRect> &placed, QSize child, QSize area, int step, QPoint at)
{
    std::optional<QPoint> nearest;
    qint64 distance = 0;
    for (int y = at.y() % step; y + child.height() <= area.height(); y += step)
        for (int x = at.x() % step; x + child.width() <= area.width(); x += step) {
            const qint64 d = qint64(x - at.x()) * (x - at.x()) + qint64(y - at.y()) * (y - at.y());
            if ((!nearest || d < distance) && freeFor(placed, QRect(QPoint(x, y), child), step, true)) {
                nearest = QPoint(x, y);
                distance = d;
            }
        }
    return nearest;
}
}  // namespace

QList<QRect> cascadePlaces(const QList<QSize> &sizes, QSize area, int step)
{
    QList<QRect> places;
    std::optional<QPoint> last;
    for (const QSize &size : sizes) {
        QPoint at = cascadePosition(last, size, area, step);
        if (step > 0 && !freeFor(places, QRect(at, size), step, true)) {
            if (const auto free = gridPlace(places, size, area, step, true))
                at = *free;
            else if (const auto own = gridPlace(places, size, area, step, false))
                at = *own;
        }
        last = at;
        places << QRect(at, size);
    }
    return places;
}

QList<QRect> tilePlaces(const QList<QSize> &minimums, QSize area, int step)
{
    const int n = int(minimums.size());
    if (n == 0)
        return {};
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    // The first columns of the first row reach down one row further when
    // the last row is short.
    const int tall = rows > 1 ? columns * rows - n : 0;
    const auto left = [&](int column) { return int(qint64(area.width()) * column / columns); };
    const auto top = [&](int row) { return int(qint64(area.height()) * row / rows); };
    QList<QRect> cells;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns && cells.size() < n; ++column) {
            if (row == 1 && column < tall)
                continue;
            const int bottomRow = row == 0 && column < tall ? 2 : row + 1;
            const QRect cell(QPoint(left(column), top(row)), QPoint(left(column + 1) - 1, top(bottomRow) - 1));
            const QSize size = cell.size().expandedTo(minimums[cells.size()]);
            const int x = std::max(0, std::min(cell.x(), area.width() - size.width()));
            const int y = std::max(0, std::min(cell.y(), area.height() - size.height()));
            cells << QRect(QPoint(x, y), size);
        }
    }
    if (step <= 0)
        return cells;
    QList<QRect> places;
    for (const QRect &cell : cells) {
        QPoint at = cell.topLeft();
        if (!freeFor(places, cell, step, true)) {
            const std::optional<QPoint> free = nearestPlace(places, cell.size(), area, step, at);
            if (!free) {
                QList<QSize> sizes;
                for (const QRect &c : cells)
                    sizes << c.size();
                return cascadePlaces(sizes, area, step);
            }
            at = *free;
        }
        places << QRect(at, cell.size());
    }
    return places;
}

void ShellWindow::WindowCascade()
{
    // Qt's own cascade steps on past the area's edges (scroll bars, a
    // caption's buttons cut off). The topmost child goes last, so that no
    // child hides the caption of one placed after it.
    const QList<QMdiSubWindow *> cascaded = arrangedChildren(mdi_, QMdiArea::StackingOrder);
    if (cascaded.isEmpty())
        return;
    QList<QSize> sizes;
    for (const QMdiSubWindow *sub : cascaded)
        sizes << sub->size().expandedTo(minimumOf(sub));
    const QList<QRect> places = cascadePlaces(sizes, mdi_->viewport()->size(), captionHeight(cascaded.front()));
    for (qsizetype i = 0; i < cascaded.size(); ++i)
        cascaded[i]->setGeometry(places[i]);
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

bool ShellWindow::EndOwnedWindows()
{
    // The one in front first: the window that asks is the one in sight.
    QList<QPointer<QWidget>> order;
    const QList<QMdiSubWindow *> stacked = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
        if (QWidget *w = (*it)->widget(); dynamic_cast<Window *>(w))
            order << w;
    // Every window the shell owns has its widget below the shell's.
    const QList<QWidget *> below = findChildren<QWidget *>();
    for (auto it = below.rbegin(); it != below.rend(); ++it)
        if (const Window *w = dynamic_cast<Window *>(*it); w && w->Owner() == this && !order.contains(*it))
            order << *it;
    // A window may take others with it (its own): those are gone when
    // reached. One not shown has nothing a user changed.
    for (const QPointer<QWidget> &w : order) {
        Window *window = dynamic_cast<Window *>(w.data());
        if (window && !window->isDestroyed() && !window->frame()->isHidden() && !window->EndWindow())
            return false;
    }
    return true;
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
    setMenuBar(menu->CreateMenuBar(this));  // the old bar goes later (QMainWindow)
    if (toolBar_) {
        // Later as well: the command that swaps it may come from its button.
        removeToolBar(toolBar_);
        toolBar_->deleteLater();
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
