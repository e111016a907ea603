#include "menufunctions.h"

#include <algorithm>

namespace vexaclas {

int MenuGetID(const Menu &menu, Symbol name)
{
    for (const platform::gui::MenuItem &item : menu.Items())
        if (item.name == name)
            return item.id;
    return 0;
}

void Menu_aktivieren(Menu &menu, const QStringList &first, const QStringList &second, bool flag)
{
    for (const QString &name : first) {
        const int id = MenuGetID(menu, Symbol(name));
        flag ? menu.DisableItem(id) : menu.EnableItem(id);
    }
    for (const QString &name : second) {
        const int id = MenuGetID(menu, Symbol(name));
        flag ? menu.EnableItem(id) : menu.DisableItem(id);
    }
}

void MenuEnableAll(Menu &menu, bool enable, const std::optional<std::vector<Symbol>> &names,
                   const std::optional<std::vector<Symbol>> &except)
{
    auto set = [&](int id) {
        if (id)
            enable ? menu.EnableItem(id) : menu.DisableItem(id);
    };
    if (names) {
        for (Symbol name : *names)
            set(MenuGetID(menu, name));
        return;
    }
    for (const platform::gui::MenuItem &item : menu.Items()) {
        if (except && std::find(except->begin(), except->end(), item.name) != except->end())
            continue;
        set(item.id);
    }
}

bool MenuIsChecked(const Menu &menu, Symbol name)
{
    const int id = MenuGetID(menu, name);
    return id && menu.IsItemChecked(id);
}

bool MenuIsEnabled(const Menu &menu, Symbol name)
{
    const int id = MenuGetID(menu, name);
    return id && menu.IsItemEnabled(id);
}

}  // namespace vexaclas
