#pragma once
// The projects' part of the program: the start checks the project register,
// and the main window builds the project manager window WDTAPM through the
// project window factory; the explorer is the window class
// kProjectExplorerClass ("PROJEKTEXPLORER").

#include "vandrel/base/services.h"

namespace vandrel {

// Registers the projects' windows and fills their hooks; the composition root
// calls it once.
void registerProjects(Services &services);

}  // namespace vandrel
