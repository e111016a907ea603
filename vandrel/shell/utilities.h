#pragma once
// General utility functions of the shell.

#include <QString>

namespace platform::gui {
class Menu;
}

namespace vandrel {

// Umlauts and ß spelled out: ä ae, ö oe, ü ue, Ä Ae, Ö Oe, Ü Ue, ß ss.
QString STRNOUMLAUT(const QString &text);
// The command id of the first item named name; 0 when none.
int MENUGETID(const platform::gui::Menu &menu, const QString &name);

}  // namespace vandrel
