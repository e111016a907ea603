#pragma once
// The balances' part of the program: the balance schema page and editor
// windows, the project window's balance window (WDTAFLBIL) and the start
// check's opening of the balance schema tables.

#include "vandrel/base/services.h"

namespace vandrel {

// Registers the balances' windows and fills their hooks; the composition root
// calls it once.
void registerBalances(Services &services);

}  // namespace vandrel
