#pragma once
// The projects' part of the program: the start checks the project register,
// and the main window builds the project manager window WDTAPM through
// setProjectWindowFactory; the explorer is the window class
// kProjectExplorerClass ("PROJEKTEXPLORER").

#include "vandrel/base/programcontext.h"

namespace vandrel {

// Registers the projects' windows and hooks; the composition root calls it once.
void registerProjectWindows(StartServices &start);

}  // namespace vandrel
