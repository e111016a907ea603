#pragma once
// General utility functions of the program: menu lookup, umlaut folding, the
// logical work folder, an array difference and control states.

#include "platform/core/value.h"

#include <QString>

class QWidget;

namespace platform::gui {
class Menu;
}

namespace vandrel {

// Umlauts and ß spelled out: ä ae, ö oe, ü ue, Ä Ae, Ö Oe, Ü Ue, ß ss.
QString STRNOUMLAUT(const QString &text);
// A project's name as a key (OPENPROJECTS, the active project over DDE):
// umlauts spelled out, blanks as "_", upper case.
QString projectKey(const QString &name);
// The command id of the first item named name; 0 when none.
int MENUGETID(const platform::gui::Menu &menu, const QString &name);

// The program never changes the process's current directory. Windows that
// would change it move a logical work folder instead; it starts as the
// program directory (the folder the program is started in) and always ends
// with "/".
QString workFolder();
// Back to the start-up folder; true when it exists.
bool RESTOREWORKPATH();
// True when path names an existing folder (relative to the work folder);
// the work folder is left as it was.
bool ISDIR(const QString &path);
// Trims the path and changes the work folder to it (relative paths below the
// current work folder); true when the folder exists. A failed change leaves
// the work folder as it was.
bool CHANGEPATH(const QString &path);

// The elements of a that b lacks, in a's order. An array element counts as
// present when some array of b has an equal first element; other elements
// when b holds an equal one. Strings compare with the SET EXACT OFF rule:
// an element of b that begins with the element of a is equal.
platform::Value ADIFF(const platform::Value &a, const platform::Value &b);

// Whether the control is enabled.
bool ISENABLED(const QWidget *control);
// Does nothing.
void DEB(const platform::Value &value);

}  // namespace vandrel
