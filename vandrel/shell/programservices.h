#pragma once
// The program's composition root: the one place that knows every subsystem
// library linked into the program and every hook the program puts into the
// libraries below vandrel/base. It calls each folder's register function
// (register.h), which registers the folder's window classes and fills its
// hooks in services() (vandrel/base/services.h), and installs the lower
// libraries' process-wide hooks (README: "Seams below vandrel/base"). The
// process entry calls it once before START; tests of the whole program call
// it too.

namespace vandrel {

// The program's message boxes and the German texts of Qt's dialogs: the
// first thing the process entry does, so that a refused start shows its box.
// Tests leave it out and keep their recorders.
void installProgramDialogs();

// Installs the lower libraries' hooks, registers the subsystems' windows and
// fills their hooks.
void installProgramServices();

}  // namespace vandrel
