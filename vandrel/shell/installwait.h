#pragma once
// The first start of a home as the program runs it. While another workstation
// installs the same home, a small window says so (what the user does
// meanwhile is dropped, as in every wait of the program); a start that has
// waited kInstallWaitLimit for it gives up. A start that waits for a table
// another workstation holds shows the same window.

#include "tolvadb/heldtable.h"

#include <QString>

#include <memory>

namespace vandrel {

// The text of that window.
QString installWaitText(const QString &home);

// The same small window while a start waits for a table that another
// workstation holds exclusively (tolvadb::setHeldTableWait), with its text.
QString heldTableWaitText(const QString &table);
std::unique_ptr<tolvadb::HeldTableWait> showHeldTableWait(const QString &table);

// Creates what is missing of the home (createDefaultHome). Empty when the home
// is ready; else the text of the box with which the start ends.
QString installProgramHome(const QString &home);

}  // namespace vandrel
