#pragma once
// What the start sequence and the start-up checks call of the table servers
// and the registers: installed once by the process entry (and by tests of
// the whole start).

#include "vandrel/shell/vdr2000.h"

namespace vandrel {

// Installs the start-up checks' servers and answers the start services of
// the subsystems linked into the program.
StartServices installProgramServices();

}  // namespace vandrel
