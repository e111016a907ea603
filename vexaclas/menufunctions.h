#pragma once
// Menu items by name instead of by command id. The item table of a menu is
// platform::gui::Menu::Items(): one row per command item in registration
// order, with its command id and name. Names that the table does not hold
// give the id 0, which no function acts on.

#include "platform/core/symbol.h"
#include "platform/gui/menu.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace vexaclas {

using platform::Symbol;
using platform::gui::Menu;

// The command id of the first item of that name; 0 when there is none.
int MenuGetID(const Menu &menu, Symbol name);
// flag TRUE disables the items named in first and enables those in second;
// FALSE does the reverse.
void Menu_aktivieren(Menu &menu, const QStringList &first, const QStringList &second, bool flag);
// Enables (or disables) the named items; without names every item except
// the excepted ones (the exceptions count only without names).
void MenuEnableAll(Menu &menu, bool enable = true, const std::optional<std::vector<Symbol>> &names = std::nullopt,
                   const std::optional<std::vector<Symbol>> &except = std::nullopt);
// Check mark and enabled state of the named item; FALSE for a name the menu lacks.
bool MenuIsChecked(const Menu &menu, Symbol name);
bool MenuIsEnabled(const Menu &menu, Symbol name);

}  // namespace vexaclas
