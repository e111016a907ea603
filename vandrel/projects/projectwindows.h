#pragma once
// The projects' part of the program. Their windows (the explorer
// kProjectExplorerClass "PROJEKTEXPLORER", the project dialogs, the project
// manager window through setProjectWindowFactory) are registered here once
// they exist; so far the start checks the project register.

#include "vandrel/base/programcontext.h"

namespace vandrel {

// Registers the projects' windows and hooks; the composition root calls it once.
void registerProjectWindows(StartServices &start);

}  // namespace vandrel
