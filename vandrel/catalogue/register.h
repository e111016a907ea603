#pragma once
// The catalogue's part of the program. Its windows opened from the main menu
// (WDTAOBJVERW, WDTAOBJEKTPROFIL, the master catalogue WDTAFESTSETZ) are
// registered here, and the project window's object list (WEXPLOBJTOP); it
// updates the catalogues at start, has the start check rebuild the current
// catalogue's indexes and gives the application DDE server its designation
// tool window.

#include "vandrel/base/services.h"

namespace vandrel {

// Registers the catalogue's windows and fills its hooks; the composition root
// calls it once.
void registerCatalogue(Services &services);

}  // namespace vandrel
