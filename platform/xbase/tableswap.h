#pragma once
// Replacing a table (and its memo file) by a new pair built beside it, all or
// nothing. The new pair is copied to staging files next to the table; a
// journal file (table base + ".~SW", holding the memo extension) is written
// once both are staged; then the staged files are renamed over the old ones
// and the journal is removed. A swap that was cut short after its journal was
// written is completed by recoverTableSwap, one that was cut short before is
// dropped, so a table never stays with a memo file of another generation.

#include <QString>

namespace platform::xbase {

enum class SwapResult { Done, BackupFailed, SwapFailed };

// table: the table's path (…/F.DBF); newTable: the new table's path, whose
// memo file has the same base name; memoExt: ".FPT", ".DBT" or empty when the
// pair has no memo. The old table is first copied to F.BAK and its memo (when
// there is one) to F.BA1; a failed backup replaces nothing.
SwapResult swapInTable(const QString &table, const QString &newTable, const QString &memoExt);
// Erases a table file with the memo and index files of its base name (the
// leftovers of a new table that is not to be used); absent files are fine.
void eraseTableFiles(const QString &table);
// Copies a table to F.BAK and its memo file (.DBT or .FPT, whichever is
// there) to F.BA1, the names the swap uses; an older F.BA1 goes when the
// table has no memo file, so the two always belong together. False when a
// copy failed.
bool backupTable(const QString &table);
// Completes or drops an interrupted swap of the table; true when nothing is
// left to do.
bool recoverTableSwap(const QString &table);

}  // namespace platform::xbase
