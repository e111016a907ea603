#pragma once
// The shell's part of the program: the table servers' data-dictionary checks,
// and the start sequence starts the application DDE server through it once
// the main window exists.

#include "vandrel/base/services.h"

namespace vandrel {

// Fills the shell's hooks; the composition root calls it once.
void registerShell(Services &services);

}  // namespace vandrel
