#pragma once
// The default installation's part of the program: none at registration. It
// opens no window and fills no hook; the start calls createDefaultHome
// (defaulthome.h) itself.

#include "vandrel/base/services.h"

namespace vandrel {

// Registers nothing; the composition root calls it once, as it calls every
// library's.
void registerInstall(Services &services);

}  // namespace vandrel
