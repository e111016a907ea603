#pragma once
// The program's composition root: the one place that knows every subsystem
// library linked into the program. It calls each folder's register function
// (register.h), which registers the folder's window classes and fills its
// hooks in services() (vandrel/base/services.h). The process entry calls it
// once before START; tests of the whole program call it too.

namespace vandrel {

// Registers the subsystems' windows and fills their hooks.
void installProgramServices();

}  // namespace vandrel
