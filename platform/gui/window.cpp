#include "window.h"

#include "controls.h"
#include "dialogunits.h"
#include "listview.h"
#include "menu.h"
#include "treeview.h"

#include "platform/core/messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace platform::gui {

// ---- Handlers ----

Handlers::Handlers(const Handlers &base, std::initializer_list<Entry> entries) : base_(&base)
{
    for (const Entry &e : entries)
        own_.emplace(Symbol(e.name), e.fn);
}

const Handlers::Fn *Handlers::find(Symbol name) const
{
    for (const Handlers *h = this; h; h = h->base_) {
        auto it = h->own_.find(name);
        if (it != h->own_.end())
            return &it->second;
    }
    return nullptr;
}

QEvent::Type CommandEvent::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// ---- Window classes by name ----

namespace {
QHash<Symbol, WindowClasses::Factory> &classTable()
{
    static QHash<Symbol, WindowClasses::Factory> table;
    return table;
}

const char *const kWiredProperty = "vandrelWired";

bool isNamedControl(const QWidget *w)
{
    const QString name = w->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Controls below root in creation order, without the subtrees of nested windows.
void collectControls(QWidget *root, QList<QWidget *> &out)
{
    for (QObject *o : root->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || dynamic_cast<Window *>(w))
            continue;
        if (isNamedControl(w))
            out.append(w);
        collectControls(w, out);
    }
}

// A mouse event of a list or tree view for the item under the mouse.
template <class E, class Item>
E mouseEvent(const ControlEvent &base, Item *item, Qt::MouseButton button, QPoint position)
{
    E e;
    static_cast<ControlEvent &>(e) = base;
    e.item = item;
    e.button = button;
    e.position = position;
    return e;
}

// Makes the frame a sibling of what it frames. Radio buttons keep their
// choice through a button group, since exclusivity otherwise goes by parent.
bool flattenFrame(QGroupBox *frame)
{
    QWidget *parent = frame->parentWidget();
    if (frame->layout() || !parent || parent->layout())
        return false;
    // A copy: the button group becomes a child of the frame and moving a child
    // out of it changes the list.
    const QObjectList children = frame->children();
    if (!qobject_cast<RadioButtonGroup *>(frame)) {
        QButtonGroup *choice = nullptr;
        for (QObject *o : children) {
            auto *radio = qobject_cast<QRadioButton *>(o);
            if (!radio || radio->group())
                continue;
            if (!choice)
                choice = new QButtonGroup(frame);
            choice->addButton(radio);
        }
    }
    for (QObject *o : children) {
        auto *child = qobject_cast<QWidget *>(o);
        if (!child || child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        const QPoint at = frame->pos() + child->pos();
        child->setParent(parent);
        child->move(at);
        if (!hidden)
            child->show();
    }
    return true;
}
}  // namespace

void WindowClasses::Register(Symbol name, Factory factory)
{
    classTable().insert(name, std::move(factory));
}

void WindowClasses::Unregister(Symbol name)
{
    classTable().remove(name);
}

bool WindowClasses::Has(Symbol name)
{
    return classTable().contains(name);
}

Window *WindowClasses::Create(Symbol name, Window *owner)
{
    auto it = classTable().find(name);
    return it == classTable().end() ? nullptr : (*it)(owner);
}

// ---- Event filter for focus changes of edits and painting of the surface ----

class WindowEventFilter : public QObject {
public:
    WindowEventFilter(Window &w, QObject *parent) : QObject(parent), w_(w) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            auto *control = qobject_cast<QWidget *>(watched);
            if (control && control != w_.Surface()) {
                FocusChangeEvent e;
                e.window = &w_;
                e.control = control;
                e.name = Symbol(control->objectName());
                e.gotFocus = event->type() == QEvent::FocusIn;
                w_.EditFocusChange(e);
            }
            break;
        }
        case QEvent::Paint:
            if (watched == w_.Surface()) {
                QPainter painter(w_.Surface());
                w_.Expose({&painter, static_cast<QPaintEvent *>(event)->rect()});
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    Window &w_;
};

// ---- The least size of an MDI child ----

namespace {
// Keeps an MDI child's frame at least as large as its layout needs, as a
// minimum size of its own: the area's arrangements, the user's resizing and
// every resize keep to that, where a child frame's layout would let it
// shrink to nothing. Set anew whenever the layout changes.
class FrameMinimum : public QObject {
public:
    explicit FrameMinimum(QMdiSubWindow *frame) : QObject(frame) { frame->installEventFilter(this); }

    static void update(QMdiSubWindow *frame)
    {
        // A minimised (shaded) frame keeps the minimum it had for its
        // restoring; it is as small as its title bar meanwhile.
        if (!frame->isMinimized() && !frame->isShaded())
            frame->setMinimumSize(frame->minimumSizeHint());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            update(static_cast<QMdiSubWindow *>(watched));
        return false;
    }
};
}  // namespace

// ---- Window ----

Window::Window(Window *owner) : owner_(owner), eventFilter_(new WindowEventFilter(*this, nullptr))
{
    if (owner_)
        owner_->owned_.append(this);
}

void killWindowTimers(const Window *window);  // windowtimers.cpp

Window::~Window()
{
    killWindowTimers(this);
    delete eventFilter_;
    for (Window *w : owned_)
        w->owner_ = nullptr;
    if (owner_)
        owner_->owned_.removeOne(this);
}

QWidget *Window::frame()
{
    return mdiFrame_ ? static_cast<QWidget *>(mdiFrame_) : widget();
}

Window *Window::of(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent())
        if (auto *w = dynamic_cast<Window *>(const_cast<QObject *>(o)))
            return w;
    return nullptr;
}

const Handlers &Window::handlers() const
{
    static const Handlers none;
    return none;
}

bool Window::hasMethod(Symbol name) const
{
    return handlers().find(name) != nullptr;
}

bool Window::callMethod(Symbol name)
{
    const Handlers::Fn *fn = handlers().find(name);
    if (!fn)
        return false;
    (*fn)(*this);
    return true;
}

bool Window::Dispatch(QEvent *)
{
    return false;
}

void Window::ButtonClick(const ControlEvent &) {}
void Window::EditChange(const ControlEvent &) {}
void Window::EditFocusChange(const FocusChangeEvent &) {}
void Window::ListBoxSelect(const ControlEvent &) {}
void Window::ListBoxClick(const ControlEvent &) {}
void Window::ListViewColumnClick(const ListViewColumnClickEvent &) {}
void Window::ListViewMouseButtonDown(const ListViewMouseEvent &) {}
void Window::ListViewMouseButtonDoubleClick(const ListViewMouseEvent &) {}
void Window::TreeViewSelectionChanged(const TreeViewSelectionEvent &) {}
void Window::TreeViewMouseButtonDown(const TreeViewMouseEvent &) {}
void Window::TreeViewMouseButtonDoubleClick(const TreeViewMouseEvent &) {}
void Window::TabSelect(const TabSelectEvent &) {}
void Window::Expose(const ExposeEvent &) {}

void Window::MenuCommand(const MenuCommandEvent &e)
{
    DispatchCommand(e.name);
}

bool Window::DispatchCommand(Symbol name)
{
    if (callMethod(name))
        return true;
    Window *w = WindowClasses::Create(name, this);
    if (!w)
        return false;
    w->Show();
    if (w->isModalDialog()) {
        w->destroyWindow();
        delete w;
    }
    return true;
}

bool Window::QueryClose()
{
    return true;
}

void Window::Close() {}

void Window::Destroy()
{
    const QList<Window *> owned = owned_;
    for (Window *w : owned)
        w->destroyWindow();
}

void Window::Show(ShowState state)
{
    // A new MDI child takes its layout's size, and the cascade's place
    // unless it was given one, before it comes up: the area maximises it on
    // the way when the active child is maximised, and what it had then is
    // what it is restored to. (The area's own choice is the place where the
    // child overlaps least, often outside the visible part.)
    const bool first = mdiFrame_ && !shownOnce_;
    const std::optional<QPoint> cascadeFrom = first ? lastCascaded() : std::nullopt;
    if (first)
        placeNewChild(cascadeFrom);
    QWidget *f = frame();
    switch (state) {
    case ShowState::Normal:
        f->showNormal();
        break;
    case ShowState::Minimized:
        f->showMinimized();
        break;
    case ShowState::Maximized:
        f->showMaximized();
        break;
    }
    // Shown, the layout may ask for another size than before.
    if (first && state == ShowState::Normal && !mdiFrame_->isMaximized() && mdiFrame_->size() != mdiFrame_->sizeHint())
        placeNewChild(cascadeFrom);
    shownOnce_ = true;
}

namespace {
// The area keeps the last place its cascade gave; the next child goes on
// from there even when that one has closed.
constexpr char kLastCascaded[] = "platform_gui_lastCascaded";
}  // namespace

std::optional<QPoint> Window::lastCascaded() const
{
    const QMdiArea *area = mdiFrame_->mdiArea();
    const QVariant last = area ? area->property(kLastCascaded) : QVariant();
    return last.isValid() ? std::optional<QPoint>(last.toPoint()) : std::nullopt;
}

void Window::placeNewChild(std::optional<QPoint> cascadeFrom)
{
    // Layouts in a hidden window keep the sizes their items asked for when
    // they were added (a form that took its design size since included),
    // and only showing would ask again.
    for (QWidget *w = Surface(); w && w != mdiFrame_; w = w->parentWidget()) {
        w->updateGeometry();
        if (QLayout *layout = w->layout())
            layout->invalidate();
    }
    FrameMinimum::update(mdiFrame_);
    mdiFrame_->resize(mdiFrame_->sizeHint());
    QMdiArea *area = mdiFrame_->mdiArea();
    if (given_ == Given::Origin || !area)
        return;
    // Centred again at the size it opens at.
    if (given_ != Given::Nothing) {
        CenterOnOwner(given_ == Given::CentreBelowToolBar);
        return;
    }
    const QPoint at =
        cascadePosition(cascadeFrom, mdiFrame_->size(), area->viewport()->size(), captionHeight(mdiFrame_));
    mdiFrame_->move(at);
    area->setProperty(kLastCascaded, at);
}

int captionHeight(const QMdiSubWindow *frame)
{
    QStyleOptionTitleBar title;
    title.initFrom(frame);
    return frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, frame);
}

namespace {
QMdiSubWindow *mdiChildOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(const_cast<QWidget *>(w)))
            return sub;
    return nullptr;
}
}  // namespace

QWidget *dialogParent()
{
    QWidget *top = QApplication::activeModalWidget();
    if (!top)
        top = QApplication::activeWindow();
    if (!top) {
        // The desktop made none of ours active (a peer's call, say).
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QMainWindow *>(w))
                top = w;
    }
    if (!top)
        return nullptr;
    QWidget *focus = top->focusWidget();
    QMdiSubWindow *sub = focus ? mdiChildOf(focus) : nullptr;
    if (!sub)
        if (const auto *area = top->findChild<QMdiArea *>())
            sub = area->activeSubWindow();
    // The window that holds the focus, a page of a window included.
    Window *w = focus ? Window::of(focus) : nullptr;
    if (sub) {
        // The frame itself belongs to no window but the shell.
        if (w && sub->isAncestorOf(w->widget()))
            return w->widget();
        return sub->widget() ? sub->widget() : sub;
    }
    return w && w->widget()->window() == top ? w->widget() : top;
}

namespace {
// Lends a dialog without parent a window as its parent while it runs, and
// takes it back when it ends or when the window goes first (the window
// deletes its children before the rest of them): the dialog lives as long as
// its code keeps it.
class LentParent : public QObject {
public:
    LentParent(QWidget *window, QDialog &dialog) : QObject(window), dialog_(&dialog)
    {
        dialog.setParent(window, dialog.windowFlags());
    }
    ~LentParent() override
    {
        if (dialog_ && dialog_->parent() == parent())
            dialog_->setParent(nullptr, dialog_->windowFlags());
    }

private:
    QPointer<QDialog> dialog_;
};
}  // namespace

int execModal(QDialog &dialog)
{
    QPointer<QWidget> opener = dialog.parentWidget();
    // One without parent has the window around its opener, which is neither
    // closed nor renewed under the dialog as an MDI child may be.
    QPointer<LentParent> lent;
    if (!opener && (opener = dialogParent()))
        lent = new LentParent(opener->window(), dialog);
    int result = 0;
    {
        const ModalScope modal;
        result = dialog.exec();
    }
    delete lent.data();
    // A desktop gives the focus to a window of its own choice, or to none.
    if (opener && opener->window()->isVisible()) {
        if (QMdiSubWindow *sub = mdiChildOf(opener); sub && sub->mdiArea() && sub->isVisible())
            sub->mdiArea()->setActiveSubWindow(sub);
        opener->window()->activateWindow();
    }
    return result;
}

bool windowInUse(const QWidget *control)
{
    QMdiSubWindow *sub = mdiChildOf(control);
    if (!sub || !sub->mdiArea())
        return true;
    const QWidget *focus = control->window()->focusWidget();
    return sub->mdiArea()->currentSubWindow() == sub || (focus && sub->isAncestorOf(focus));
}

QPoint cascadePosition(std::optional<QPoint> last, QSize child, QSize area, int step)
{
    if (!last)
        return {};
    const QPoint next = *last + QPoint(step, step);
    if (next.x() + child.width() > area.width() || next.y() + child.height() > area.height())
        return {};
    return next;
}

void Window::Hide()
{
    frame()->hide();
}

bool Window::EndWindow()
{
    if (!destroyed_)
        frame()->close();
    return destroyed_;
}

QString Window::Caption() const
{
    return widget()->windowTitle();
}

void Window::SetCaption(const QString &caption)
{
    widget()->setWindowTitle(caption);
}

void Window::SetIcon(const QIcon &icon)
{
    // An MDI child shows the icon in its sub-window's title bar.
    widget()->setWindowIcon(icon);
    if (mdiFrame_)
        mdiFrame_->setWindowIcon(icon);
}

QPoint Window::Origin() const
{
    const QWidget *f = frame();
    if (!f->isWindow())
        return f->pos();
    QPoint p = f->frameGeometry().topLeft();
    if (owner_)
        p -= owner_->canvasWidget()->mapToGlobal(QPoint(0, 0));
    return p;
}

namespace {
bool normalState(const QWidget *window)
{
    return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Qt places and sizes a window of its own by its client area, and its frame
// is known only once the window is on the screen (a window manager that
// frames windows tells it then; a maximised window has another). A window
// manager also tells the state, the frame's margins and the geometry each in
// an event of its own, in an order of its own: maximising, the geometry
// often comes before the state; restoring, the state before the geometry,
// and Qt's idea of the geometry lags behind meanwhile.
//
// So a window given its outer rectangle (or part of it) gets it only once
// its events have come to rest with the window in its normal state and its
// frame known, and again where the margins change a moment after. From then
// on its normal rectangle is the one it has in its normal state; a change of
// state takes the one it had before the burst of events that brought the
// state, since the geometry in that burst may already be the new state's.
class NormalPlace : public QObject {
public:
    static NormalPlace *of(QWidget *window)
    {
        for (QObject *child : window->children())
            if (auto *place = dynamic_cast<NormalPlace *>(child))
                return place;
        return nullptr;
    }

    static void give(QWidget *window, std::optional<QPoint> origin, std::optional<QSize> size)
    {
        NormalPlace *place = of(window);
        if (!place)
            place = new NormalPlace(window);
        place->take(origin, size);
    }

    static QSize frameExtra(const QWidget *window)
    {
        const QMargins m = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }

    QRect rect() const
    {
        if (!given_ && normalState(window_) && frameKnown(window_))
            return window_->frameGeometry();
        return normal_;
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            watchHandle();
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            note();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Events closer together than this belong to one change.
    static constexpr int kRestMs = 100;
    // How long after the window got its given rectangle it gets it again
    // where the margins change.
    static constexpr int kFollowMs = 1000;

    explicit NormalPlace(QWidget *window) : QObject(window), window_(window)
    {
        resting_.setSingleShot(true);
        resting_.setInterval(kRestMs);
        connect(&resting_, &QTimer::timeout, this, &NormalPlace::rest);
        following_.setSingleShot(true);
        following_.setInterval(kFollowMs);
        window->installEventFilter(this);
        watchHandle();
    }

    // Some platforms know the frame of a window before it is on the screen.
    static bool frameKnown(const QWidget *window)
    {
        const QWindow *handle = window->windowHandle();
        return handle && (handle->isExposed() || !frameExtra(window).isNull());
    }

    void watchHandle()
    {
        if (QWindow *handle = window_->windowHandle(); handle && handle != handle_) {
            handle_ = handle;
            handle->installEventFilter(this);
        }
    }

    void take(std::optional<QPoint> origin, std::optional<QSize> size)
    {
        if (origin)
            origin_ = origin;
        if (size)
            size_ = size;
        given_ = true;
        normal_ = QRect(origin_.value_or(normal_.isValid() ? normal_.topLeft() : window_->pos()),
                        size_.value_or(normal_.isValid() ? normal_.size() : window_->size()));
        if (frameKnown(window_)) {
            apply();
            resting_.start();
            return;
        }
        // Before the window is on the screen a position is the frame's, a
        // size the client area's.
        if (origin)
            window_->move(*origin);
        if (size)
            window_->resize(*size - frameExtra(window_));
    }

    // The client area from the margins as the platform tells them now (the
    // widget's own idea of its frame may still be the maximised one).
    void apply()
    {
        const QMargins m = window_->windowHandle()->frameMargins();
        appliedExtra_ = QSize(m.left() + m.right(), m.top() + m.bottom());
        QRect client = window_->geometry();
        if (origin_)
            client.moveTopLeft(*origin_ + QPoint(m.left(), m.top()));
        if (size_)
            client.setSize(*size_ - appliedExtra_);
        window_->setGeometry(client);
    }

    void note()
    {
        resting_.start();
        const bool burst = lastEvent_.isValid() && !lastEvent_.hasExpired(kRestMs);
        lastEvent_.start();
        if (given_ || !frameKnown(window_))
            return;
        if (!burst)
            settled_ = normal_;
        normal_ = normalState(window_) ? window_->frameGeometry() : settled_;
    }

    void rest()
    {
        if (!frameKnown(window_) || !normalState(window_))
            return;
        if (given_) {
            given_ = false;
            following_.start();
            apply();
        } else if (following_.isActive() && frameExtra(window_) != appliedExtra_) {
            apply();
        }
    }

    QWidget *window_;
    QPointer<QWindow> handle_;
    std::optional<QPoint> origin_;
    std::optional<QSize> size_;
    // Given and not yet had in the normal state with the frame known.
    bool given_ = false;
    QRect normal_;
    // The normal rectangle before the current burst of events.
    QRect settled_;
    QElapsedTimer lastEvent_;
    QSize appliedExtra_;
    QTimer resting_;
    QTimer following_;
};
}  // namespace

void Window::SetOrigin(QPoint origin)
{
    QWidget *f = frame();
    given_ = Given::Origin;
    if (!f->isWindow()) {
        f->move(origin);
        return;
    }
    if (owner_)
        origin += owner_->canvasWidget()->mapToGlobal(QPoint(0, 0));
    NormalPlace::give(f, origin, std::nullopt);
}

QSize Window::Size() const
{
    return frame()->frameGeometry().size();
}

void Window::SetSize(QSize size)
{
    QWidget *f = frame();
    if (!f->isWindow()) {
        f->resize(size);
        return;
    }
    NormalPlace::give(f, std::nullopt, size);
}

QRect Window::NormalRect() const
{
    const QWidget *f = frame();
    if (!f->isWindow())
        return f->geometry();
    const NormalPlace *place = NormalPlace::of(const_cast<QWidget *>(f));
    return place ? place->rect() : f->frameGeometry();
}

QSize Window::CanvasSize() const
{
    return const_cast<Window *>(this)->canvasWidget()->size();
}

bool Window::IsMinimized() const
{
    return frame()->isMinimized();
}

void Window::ShowNormal()
{
    frame()->showNormal();
}

void Window::SetTopMost(bool on)
{
    QWidget *f = frame();
    if (!f->isWindow())
        return;
    const bool visible = f->isVisible();
    f->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        f->show();
}

bool Window::IsTopMost() const
{
    return frame()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

QCursor Window::Pointer() const
{
    return widget()->cursor();
}

void Window::SetPointer(const QCursor &cursor)
{
    widget()->setCursor(cursor);
}

void Window::SetMenu(Menu *menu)
{
    if (menu_ == menu)
        return;
    delete menu_;
    menu_ = menu;
    if (!menu)
        return;
    menu->setParent(widget());
    menu->SetOwner(this);
    // Accelerators work wherever the focus is in the window.
    for (const MenuItem &item : menu->Items())
        if (!item.action->shortcut().isEmpty())
            widget()->addAction(item.action);
    installMenu(menu);
}

QWidget *Window::GetControl(Symbol name) const
{
    return byName_.value(name);
}

void Window::watchSurface()
{
    Surface()->installEventFilter(eventFilter_);
}

void Window::place(Placement placement)
{
    QWidget *w = widget();
    if (placement == Placement::Auto)
        placement = !owner_ ? Placement::TopLevel : owner_->mdiArea() ? Placement::Mdi : Placement::Embedded;
    switch (placement) {
    case Placement::Mdi:
        if (auto *area = qobject_cast<QMdiArea *>(owner_ ? owner_->mdiArea() : nullptr)) {
            mdiFrame_ = area->addSubWindow(w);
            mdiFrame_->hide();
            new FrameMinimum(mdiFrame_);
            break;
        }
        [[fallthrough]];
    case Placement::TopLevel:
    case Placement::Auto:
        w->setParent(owner_ ? owner_->widget() : nullptr, Qt::Window);
        break;
    case Placement::Embedded:
        w->setParent(owner_ ? owner_->Surface() : nullptr);
        w->hide();
        break;
    case Placement::Tool:
        w->setParent(owner_ ? owner_->widget() : nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        break;
    }
}

void Window::CenterOnOwner(bool withoutOwnerToolBar)
{
    auto area = [&] {
        QSize s = owner_->CanvasSize();
        if (withoutOwnerToolBar)
            s.rheight() -= owner_->ToolBarHeight();
        return s;
    };
    const QSize own = Size();
    QSize room;
    if (owner_) {
        room = area();
        if (room.width() < own.width() || room.height() < own.height() || owner_->IsMinimized()) {
            owner_->ShowNormal();
            room = area();
        }
    } else {
        room = primaryScreenSize();
    }
    SetOrigin(QPoint((room.width() - own.width()) / 2, (room.height() - own.height()) / 2));
    given_ = withoutOwnerToolBar ? Given::CentreBelowToolBar : Given::Centre;
}

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

QRect availableScreenArea(QPoint at)
{
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect fitIntoArea(QRect window, QRect area, QSize minimum)
{
    const QSize size = window.size().boundedTo(area.size()).expandedTo(minimum);
    const int x = std::max(area.left(), std::min(window.x(), area.x() + area.width() - size.width()));
    const int y = std::max(area.top(), std::min(window.y(), area.y() + area.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

bool Window::handleEvent(QEvent *event)
{
    return Dispatch(event);
}

void Window::handleClose(QCloseEvent *event)
{
    if (destroyed_) {
        event->accept();
        return;
    }
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    const bool ok = QueryClose();
    if (ok)
        Close();
    closing_ = false;
    if (!ok) {
        event->ignore();
        return;
    }
    event->accept();
    destroyWindow();
}

void Window::destroyWindow()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    Destroy();
    const QList<Window *> owned = owned_;
    for (Window *w : owned)
        w->destroyWindow();
    if (deleteOnDestroy_)
        frame()->deleteLater();
}

void Window::convertLayout()
{
    // A window that chose a font of its own keeps it.
    if (!widget()->testAttribute(Qt::WA_SetFont) && !Surface()->testAttribute(Qt::WA_SetFont))
        Surface()->setFont(layoutFont());
    platform::gui::convertLayout(Surface());
}

void Window::ControlsCreated()
{
    QWidget *surface = Surface();
    QList<QWidget *> found;
    collectControls(surface, found);

    for (QWidget *w : found)
        if (auto *g = qobject_cast<RadioButtonGroup *>(w))
            g->CollectButtons();

    // Frames become siblings; the tab order stays as the layout gave it.
    QList<QWidget *> tabOrder;
    int guard = 0;
    for (QWidget *w = surface->nextInFocusChain(); w && w != surface && guard < 100000;
         w = w->nextInFocusChain(), ++guard)
        if (found.contains(w))
            tabOrder.append(w);
    bool flattened = false;
    for (QWidget *w : found)
        if (auto *frame = qobject_cast<QGroupBox *>(w))
            flattened |= flattenFrame(frame);
    if (flattened)
        for (int i = 0; i + 1 < tabOrder.size(); ++i)
            QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);

    watchSurface();

    for (QWidget *w : found) {
        if (w->property(kWiredProperty).toBool())
            continue;
        w->setProperty(kWiredProperty, true);
        controls_.append(w);
        const Symbol name(w->objectName());
        if (!byName_.value(name))
            byName_.insert(name, w);
        wire(w);
    }
    controlsChanged();
}

QList<QWidget *> Window::Controls() const
{
    QList<QWidget *> alive;
    for (const QPointer<QWidget> &w : controls_)
        if (w)
            alive.append(w);
    return alive;
}

ControlEvent Window::eventFor(QWidget *control)
{
    return {this, control, Symbol(control->objectName())};
}

void Window::pushButtonClicked(QAbstractButton *button)
{
    if (!callMethod(Symbol(button->objectName())))
        ButtonClick(eventFor(button));
}

void Window::wire(QWidget *control)
{
    QObject *ctx = eventFilter_;
    auto edited = [this](QWidget *c) {
        if (filling())
            return;
        controlEdited(c);
        EditChange(eventFor(c));
    };

    if (auto *group = qobject_cast<RadioButtonGroup *>(control)) {
        QObject::connect(group, &RadioButtonGroup::buttonClicked, ctx, [this, group](QAbstractButton *b) {
            controlEdited(group);
            ButtonClick(eventFor(b));
        });
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        const bool inChoice = button->group() && qobject_cast<RadioButtonGroup *>(button->group()->parent());
        if (inChoice)
            return;
        if (qobject_cast<QPushButton *>(button) && !button->isCheckable()) {
            QObject::connect(button, &QAbstractButton::clicked, ctx, [this, button] { pushButtonClicked(button); });
        } else {
            QObject::connect(button, &QAbstractButton::clicked, ctx, [this, button] {
                controlEdited(button);
                ButtonClick(eventFor(button));
            });
        }
    } else if (auto *line = qobject_cast<QLineEdit *>(control)) {
        QObject::connect(line, &QLineEdit::textChanged, ctx, [edited, line] { edited(line); });
        line->installEventFilter(eventFilter_);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(control)) {
        QObject::connect(plain, &QPlainTextEdit::textChanged, ctx, [edited, plain] { edited(plain); });
        plain->installEventFilter(eventFilter_);
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        QObject::connect(rich, &QTextEdit::textChanged, ctx, [edited, rich] { edited(rich); });
        rich->installEventFilter(eventFilter_);
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        QObject::connect(combo, &QComboBox::activated, ctx, [this, combo] {
            controlEdited(combo);
            ListBoxSelect(eventFor(combo));
        });
        if (combo->isEditable())
            QObject::connect(combo, &QComboBox::editTextChanged, ctx, [edited, combo] { edited(combo); });
    } else if (auto *box = qobject_cast<ListBox *>(control)) {
        QObject::connect(box, &ListBox::userSelected, ctx, [this, box] {
            controlEdited(box);
            ListBoxSelect(eventFor(box));
        });
        QObject::connect(box, &QListWidget::itemDoubleClicked, ctx, [this, box] { ListBoxClick(eventFor(box)); });
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        QObject::connect(list, &QListWidget::currentRowChanged, ctx, [this, list] {
            if (!filling())
                ListBoxSelect(eventFor(list));
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, ctx, [this, list] { ListBoxClick(eventFor(list)); });
    } else if (auto *lv = qobject_cast<ListView *>(control)) {
        QObject::connect(lv, &ListView::columnClicked, ctx, [this, lv](int number) {
            ListViewColumnClickEvent e;
            static_cast<ControlEvent &>(e) = eventFor(lv);
            e.columnIndex = number;
            if (ListViewColumn *c = lv->GetColumn(number))
                e.column = c->NameSym();
            ListViewColumnClick(e);
        });
        QObject::connect(lv, &ListView::mouseButtonDown, ctx, [this, lv](ListViewItem *i, Qt::MouseButton b, QPoint p) {
            ListViewMouseButtonDown(mouseEvent<ListViewMouseEvent>(eventFor(lv), i, b, p));
        });
        QObject::connect(lv, &ListView::mouseButtonDoubleClick, ctx,
                         [this, lv](ListViewItem *i, Qt::MouseButton b, QPoint p) {
                             ListViewMouseButtonDoubleClick(mouseEvent<ListViewMouseEvent>(eventFor(lv), i, b, p));
                         });
    } else if (auto *tv = qobject_cast<TreeView *>(control)) {
        QObject::connect(tv, &TreeView::selectionChangedItems, ctx, [this, tv](TreeViewItem *now, TreeViewItem *before) {
            TreeViewSelectionEvent e;
            static_cast<ControlEvent &>(e) = eventFor(tv);
            e.newItem = now;
            e.oldItem = before;
            TreeViewSelectionChanged(e);
        });
        QObject::connect(tv, &TreeView::mouseButtonDown, ctx, [this, tv](TreeViewItem *i, Qt::MouseButton b, QPoint p) {
            TreeViewMouseButtonDown(mouseEvent<TreeViewMouseEvent>(eventFor(tv), i, b, p));
        });
        QObject::connect(tv, &TreeView::mouseButtonDoubleClick, ctx,
                         [this, tv](TreeViewItem *i, Qt::MouseButton b, QPoint p) {
                             TreeViewMouseButtonDoubleClick(mouseEvent<TreeViewMouseEvent>(eventFor(tv), i, b, p));
                         });
    } else if (auto *tabs = qobject_cast<TabControl *>(control)) {
        QObject::connect(tabs, &TabControl::userSelected, ctx, [this, tabs](int index) {
            TabSelectEvent e;
            static_cast<ControlEvent &>(e) = eventFor(tabs);
            e.index = index;
            e.tab = tabs->GetTabName(index);
            TabSelect(e);
        });
    } else if (auto *plainTabs = qobject_cast<QTabWidget *>(control)) {
        QObject::connect(plainTabs, &QTabWidget::currentChanged, ctx, [this, plainTabs](int index) {
            TabSelectEvent e;
            static_cast<ControlEvent &>(e) = eventFor(plainTabs);
            e.index = index;
            e.tab = Symbol(plainTabs->widget(index) ? plainTabs->widget(index)->objectName() : QString());
            TabSelect(e);
        });
    }
}

}  // namespace platform::gui
