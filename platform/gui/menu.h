#pragma once
// Menus as QActions. Every command item is registered with its command id
// and its name (the action's object name); choosing it calls the owner
// window's MenuCommand, which runs the window's method of that name or
// creates the window class of that name. Accelerators and tool bar buttons
// name the item by command id.
//
//   auto *menu = new gui::Menu;
//   QMenu *datei = menu->AddPopup(26477, "&Datei");
//   menu->AddItem(datei, 32001, "&Projektexplorer\tSTRG+O", "DATEIPROJEKTEXPLORER", "Projektmanager starten");
//   menu->AddSeparator(datei);
//   menu->SetAccelerator(32001, QKeySequence("Ctrl+O"));
//   menu->AddToolBarButton(4, 32001, "Projektexplorer");
//   window->SetMenu(menu);

#include "platform/core/symbol.h"
#include "platform/gui/controls.h"

#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

class QAction;
class QToolBar;
class QMenuBar;

namespace platform::gui {

class Window;

// One row of the item table.
struct MenuItem {
    int id = 0;
    Symbol name;
    QAction *action = nullptr;
};

class Menu : public QObject {
    Q_OBJECT
public:
    explicit Menu(QObject *parent = nullptr);
    ~Menu() override;

    // ---- Building. ----
    // A popup; without a parent it is a top-level popup of the menu bar.
    QMenu *AddPopup(int id, const QString &text, QMenu *parent = nullptr);
    QAction *AddItem(QMenu *popup, int id, const QString &text, const char *name, const QString &description = {});
    // Inserts before the item or popup of command id before.
    QAction *InsertItem(int before, int id, const QString &text, const char *name,
                        const QString &description = {});
    void AddSeparator(QMenu *popup);
    void InsertSeparator(int before);
    // The popup that also lists the open MDI child windows.
    void SetWindowMenu(QMenu *popup) { windowMenu_ = popup; }
    QMenu *WindowMenu() const { return windowMenu_; }
    // Gives the item of that id a shortcut. A key taken by an earlier
    // accelerator stays with it (false).
    bool SetAccelerator(int id, const QKeySequence &keys);

    // ---- Tool bar: images cut from a strip, numbered from 1. ----
    void SetToolBarImages(ImageListRef images) { toolImages_ = std::move(images); }
    void AddToolBarButton(int image, int id, const QString &toolTip);
    void AddToolBarSeparator();
    bool HasToolBar() const { return !toolButtons_.empty(); }
    // Builds the tool bar; its buttons run the commands of the items and
    // follow their enabled state.
    QToolBar *CreateToolBar(QWidget *parent);

    // ---- Use. ----
    QMenuBar *CreateMenuBar(QWidget *parent);
    const QList<QMenu *> &TopLevelPopups() const { return topLevel_; }
    // Shows the menu as a context menu: the single top-level popup's items.
    void PopupAt(QPoint globalPosition);
    void SetOwner(Window *owner) { owner_ = owner; }
    Window *Owner() const { return owner_; }

    // The item table in registration order (the same table, not a copy).
    const std::vector<MenuItem> &Items() const { return items_; }
    // The action of the first item with that id (popups included); nullptr
    // for 0 or an unknown id.
    QAction *GetItem(int id) const;
    QMenu *GetPopup(int id) const;
    void EnableItem(int id) { setEnabled(id, true); }
    void DisableItem(int id) { setEnabled(id, false); }
    void CheckItem(int id) { setChecked(id, true); }
    void UncheckItem(int id) { setChecked(id, false); }
    bool IsItemEnabled(int id) const;
    bool IsItemChecked(int id) const;
    void SetItemText(int id, const QString &text);
    // Runs the item's command as choosing it does.
    bool RunCommand(int id);

private:
    void setEnabled(int id, bool on);
    void setChecked(int id, bool on);
    QAction *makeItem(int id, const QString &text, const char *name, const QString &description);
    QMenu *popupHolding(QAction *action) const;

    struct ToolButton {
        int image = 0;  // 0: separator
        int id = 0;
        QString toolTip;
    };
    std::vector<MenuItem> items_;
    std::map<int, QMenu *> popups_;
    QList<QMenu *> topLevel_;
    QPointer<QMenu> windowMenu_;
    std::vector<ToolButton> toolButtons_;
    ImageListRef toolImages_;
    Window *owner_ = nullptr;
};

}  // namespace platform::gui
