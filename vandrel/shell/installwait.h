#pragma once
// The first start of a home as the program runs it. While another workstation
// installs the same home, a small window says so (what the user does
// meanwhile is dropped, as in every wait of the program); a start that has
// waited kInstallWaitLimit for it gives up.

#include <QString>

namespace vandrel {

// The text of that window.
QString installWaitText(const QString &home);

// Creates what is missing of the home (createDefaultHome). Empty when the home
// is ready; else the text of the box with which the start ends.
QString installProgramHome(const QString &home);

}  // namespace vandrel
