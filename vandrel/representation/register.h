#pragma once
// The representation pages of the object catalogue: the catalogue window
// creates them by class name in place of its stand-ins. They fill no hook.

#include "vandrel/base/services.h"

namespace vandrel {

// Registers the pages; the composition root calls it once.
void registerRepresentation(Services &services);

}  // namespace vandrel
