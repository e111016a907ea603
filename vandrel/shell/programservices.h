#pragma once
// The program's composition root: the one place that knows every subsystem
// library linked into the program. It calls each one's register...Windows()
// function, which registers the subsystem's window classes and fills its
// hooks (programcontext.h), and wires what joins several subsystems. The
// process entry calls it once; tests of the whole program call it too.

#include "vandrel/shell/vdr2000.h"

namespace vandrel {

// Registers the subsystems' windows and hooks and answers the start services
// for the application object.
StartServices installProgramServices();

}  // namespace vandrel
