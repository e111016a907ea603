#pragma once
// The program directory ("ZOD" folder) and the folders derived from it.

#include <QString>
#include <QStringList>

namespace vandrel {

// The name the program directory's last folder has; its siblings are named
// after it ("SYS", "PRG", ...). Compared with case, as the derived folders
// and the REORG.TXT patterns ("ZOD\*.NTX") name it.
inline constexpr char kProgramFolderName[] = "ZOD";

// The program directory of this run: "--home DIR" among the arguments, else
// $VANDREL_HOME, else $XDG_DATA_HOME/vandrel/ZOD (~/.local/share/vandrel/ZOD).
// The value is absolute and ends with "/". A home whose last folder is not
// named "ZOD" (or "--home" without a folder) is refused: the result is empty
// and *error says what was given and which form is expected.
QString programHome(const QStringList &arguments, QString *error = nullptr);

// folder with its last component replaced by name; ends with "/".
QString siblingFolder(const QString &folder, const QString &name);

// A sibling folder of the program directory ("SYS", "PRG", "GFK", "MNU",
// "DGM", "USR", "HLP"): the last folder "ZOD" replaced by name, so that
// /data/ZODIAK/ZOD/ gives /data/ZODIAK/SYS/. A directory whose last folder
// is not "ZOD" derives itself. An empty name gives the folder that holds
// the home. Ends with "/".
QString derivedFolder(const QString &programDirectory, const QString &name);

// The sibling folders a home consists of, besides the program directory.
const QStringList &siblingFolderNames();

}  // namespace vandrel
