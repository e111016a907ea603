#pragma once
// The catalogue update at start-up: when the marker UPDATE.INI is in the
// program directory, the shipped master catalogue ZEMT.DBF is merged into the
// catalogue of every object profile. Each profile's table gets the master's
// field list (rebuilt beside the old one and swapped in only when complete),
// older-generation catalogues (without ALT_CODE) are moved to the current key
// numbers through the code map PD_CODE.DBF, missing designations are added
// and those the user did not change are overwritten; nothing is deleted.
// Runs before the program globals exist: it needs no INI object, log or
// counter table.

#include <QString>

#include <functional>

namespace vandrel {

// Runs the update when UPDATE.INI exists; after a complete update erases the
// marker and appends the index patterns to REORG.TXT, so that the next start
// rebuilds the indexes. One workstation at a time updates a home: another
// that starts meanwhile waits for it.
void CHKUPDATEOBJEKTDBS();
// The merge itself; true when the master was read and every profile was
// brought to its layout and written in full.
bool UPDATEOBJEKTDBS();

// For tests of workstations that update together: called with a profile's
// path once its rows are copied for its rebuild and before they are read
// back into the new table. nullptr: none.
void setProfileCopiedHook(std::function<void(const QString &profile)> hook);

}  // namespace vandrel
