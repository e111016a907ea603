#pragma once
// The catalogue's part of the program. Its windows opened from the main menu
// (WDTAOBJVERW, WDTAOBJEKTPROFIL, WDTAFESTSETZ) are registered here once they
// exist; so far it updates the catalogues at start and has the start check
// rebuild the current catalogue's indexes. (The designation tool window
// belongs to the application DDE server: useCatalogueParts.)

#include "vandrel/base/programcontext.h"

namespace vandrel {

// Registers the catalogue's windows and hooks; the composition root calls it once.
void registerCatalogueWindows(StartServices &start);

}  // namespace vandrel
