#include "menu.h"

#include "window.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

namespace platform::gui {

namespace {
// The check mark an item should show; the program sets it, a click does not.
const char *const kCheckedProperty = "vandrelChecked";

// Commands of menu items being carried out (nested when a command runs an
// event loop). A menu destroyed by one of them may be the one it was chosen
// from: Qt goes on working on that popup and its action once the command
// returns.
int g_deliveries = 0;

struct Delivery {
    Delivery() { ++g_deliveries; }
    ~Delivery() { --g_deliveries; }
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;
};
}  // namespace

Menu::Menu(QObject *parent) : QObject(parent) {}

Menu::~Menu()
{
    if (g_deliveries == 0) {
        qDeleteAll(topLevel_);
        return;
    }
    // The popups and actions go once control is back in the event loop;
    // until then they are hidden and lead nowhere (their connections to this
    // menu end with it), and their keys are free for a menu built anew.
    auto *actions = new QObject;
    for (const MenuItem &item : items_) {
        item.action->setShortcut({});
        item.action->setParent(actions);
    }
    actions->deleteLater();
    for (QMenu *popup : std::as_const(topLevel_)) {
        popup->hide();
        popup->deleteLater();
    }
}

QMenu *Menu::AddPopup(int id, const QString &text, QMenu *parent)
{
    auto *popup = new QMenu(text, parent);
    if (parent)
        parent->addMenu(popup);
    else
        topLevel_.append(popup);
    if (id)
        popups_.emplace(id, popup);
    return popup;
}

QAction *Menu::makeItem(int id, const QString &text, const char *name, const QString &description)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromUtf8(name));
    action->setStatusTip(description);
    items_.push_back({id, Symbol(name), action});
    connect(action, &QAction::triggered, this, [this, action, id] {
        const QVariant mark = action->property(kCheckedProperty);
        if (action->isCheckable())
            action->setChecked(mark.toBool());
        if (owner_) {
            const Delivery delivery;  // the command may destroy this menu: nothing here touches it afterwards
            owner_->MenuCommand({Symbol(action->objectName()), id});
        }
    });
    return action;
}

QAction *Menu::AddItem(QMenu *popup, int id, const QString &text, const char *name, const QString &description)
{
    QAction *action = makeItem(id, text, name, description);
    popup->addAction(action);
    return action;
}

QMenu *Menu::popupHolding(QAction *action) const
{
    QList<QMenu *> todo = topLevel_;
    while (!todo.isEmpty()) {
        QMenu *m = todo.takeFirst();
        if (m->actions().contains(action))
            return m;
        for (QAction *a : m->actions())
            if (a->menu())
                todo.append(a->menu());
    }
    return nullptr;
}

QAction *Menu::InsertItem(int before, int id, const QString &text, const char *name, const QString &description)
{
    QAction *anchor = GetItem(before);
    QMenu *popup = anchor ? popupHolding(anchor) : nullptr;
    if (!popup)
        return nullptr;
    QAction *action = makeItem(id, text, name, description);
    popup->insertAction(anchor, action);
    return action;
}

void Menu::AddSeparator(QMenu *popup)
{
    popup->addSeparator();
}

void Menu::InsertSeparator(int before)
{
    QAction *anchor = GetItem(before);
    if (QMenu *popup = anchor ? popupHolding(anchor) : nullptr)
        popup->insertSeparator(anchor);
}

bool Menu::SetAccelerator(int id, const QKeySequence &keys)
{
    QAction *action = GetItem(id);
    if (!action)
        return false;
    for (const MenuItem &item : items_)
        if (item.action->shortcut() == keys)
            return false;
    action->setShortcut(keys);
    if (owner_)
        owner_->widget()->addAction(action);
    return true;
}

void Menu::AddToolBarButton(int image, int id, const QString &toolTip)
{
    toolButtons_.push_back({image, id, toolTip});
}

void Menu::AddToolBarSeparator()
{
    toolButtons_.push_back({});
}

QToolBar *Menu::CreateToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setMovable(false);
    if (toolImages_)
        bar->setIconSize(toolImages_->ImageSize());
    for (const ToolButton &b : toolButtons_) {
        if (!b.image && !b.id) {
            bar->addSeparator();
            continue;
        }
        QAction *button = bar->addAction(toolImages_ ? toolImages_->Image(b.image) : QIcon(), b.toolTip);
        button->setToolTip(b.toolTip);
        const int id = b.id;
        connect(button, &QAction::triggered, this, [this, id] { RunCommand(id); });
        QAction *item = GetItem(id);
        button->setEnabled(item && item->isEnabled());
        if (item)
            connect(item, &QAction::changed, button, [button, item] { button->setEnabled(item->isEnabled()); });
    }
    return bar;
}

QMenuBar *Menu::CreateMenuBar(QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    for (QMenu *popup : topLevel_)
        bar->addMenu(popup);
    return bar;
}

void Menu::PopupAt(QPoint globalPosition)
{
    if (topLevel_.size() == 1) {
        topLevel_.front()->popup(globalPosition);
        return;
    }
    auto *all = new QMenu;
    all->setAttribute(Qt::WA_DeleteOnClose);
    for (QMenu *popup : topLevel_)
        all->addMenu(popup);
    all->popup(globalPosition);
}

QAction *Menu::GetItem(int id) const
{
    if (!id)
        return nullptr;
    for (const MenuItem &item : items_)
        if (item.id == id)
            return item.action;
    QMenu *popup = GetPopup(id);
    return popup ? popup->menuAction() : nullptr;
}

QMenu *Menu::GetPopup(int id) const
{
    auto it = popups_.find(id);
    return it == popups_.end() ? nullptr : it->second;
}

void Menu::setEnabled(int id, bool on)
{
    if (QAction *a = GetItem(id))
        a->setEnabled(on);
}

void Menu::setChecked(int id, bool on)
{
    if (QAction *a = GetItem(id)) {
        a->setCheckable(true);
        a->setProperty(kCheckedProperty, on);
        a->setChecked(on);
    }
}

bool Menu::IsItemEnabled(int id) const
{
    const QAction *a = GetItem(id);
    return a && a->isEnabled();
}

bool Menu::IsItemChecked(int id) const
{
    const QAction *a = GetItem(id);
    return a && a->isChecked();
}

void Menu::SetItemText(int id, const QString &text)
{
    if (QAction *a = GetItem(id))
        a->setText(text);
}

bool Menu::RunCommand(int id)
{
    QAction *a = GetItem(id);
    if (!a || !a->isEnabled() || a->menu())
        return false;
    a->trigger();
    return true;
}

}  // namespace platform::gui
