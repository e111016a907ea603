#pragma once
// The CAD link's part of the program: it has no windows of its own to open
// from a menu; it starts the host from INITGLOBALS, ends or shows it for the
// main window, logs through the program log and reports the host's version
// at start.

#include "vandrel/base/services.h"

namespace vandrel {

// Fills the CAD link's hooks; the composition root calls it once.
void registerCadLink(Services &services);

}  // namespace vandrel
