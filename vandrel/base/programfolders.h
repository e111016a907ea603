#pragma once
// The program directory ("ZOD" folder) and the folders derived from it.

#include <QString>
#include <QStringList>

namespace vandrel {

// The program directory of this run: "--home DIR" among the arguments, else
// $VANDREL_HOME, else $XDG_DATA_HOME/vandrel/ZOD (~/.local/share/vandrel/ZOD).
// The value ends with "/".
QString programHome(const QStringList &arguments);

// A sibling folder of the program directory: every "ZOD" of its path
// replaced by name ("SYS", "PRG", "GFK", "MNU", "DGM", "USR", "HLP"); ends
// with "/". A path without "ZOD" derives itself.
QString derivedFolder(const QString &programDirectory, const QString &name);

// The sibling folders a home consists of, besides the program directory.
const QStringList &siblingFolderNames();

}  // namespace vandrel
