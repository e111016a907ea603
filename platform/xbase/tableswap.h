#pragma once
// Replacing a table (and its memo file) by a new pair built beside it, all or
// nothing. The new pair is copied to staging files next to the table; a
// journal file (table base + ".~SW", holding the memo extension) is written
// once both are staged; then the staged files are renamed over the old ones
// and the journal is removed. A swap that was cut short after its journal was
// written is completed by recoverTableSwap, one that was cut short before is
// dropped, so a table never stays with a memo file of another generation.

#include <QString>
#include <QStringList>

namespace platform::xbase {

enum class SwapResult { Done, BackupFailed, SwapFailed };

// table: the table's path (…/F.DBF); newTable: the new table's path, whose
// memo file has the same base name; memoExt: ".FPT", ".DBT" or empty when the
// pair has no memo. The swap runs under the claim of the table's owner
// (TableFiles), held from before the backup until the new pair is in place:
// without a claim of this thread on every file of the table that exists,
// nothing is swapped (SwapFailed). The old table is first copied to F.BAK and
// its memo (when there is one) to F.BA1; a failed backup replaces nothing.
// indexExt (".NTX" or ".CDX"), when given, names the old table's index of its
// base name that is erased with it, as it describes the old rows.
SwapResult swapInTable(const QString &table, const QString &newTable, const QString &memoExt,
                       const QString &indexExt = {});
// The files that make up a table: the DBF with the memo (DBT, FPT) and index
// files (NTX, CDX) of its base name, as paths in its folder.
QStringList tableFiles(const QString &table);
// The files a swap of the table writes beside it: the backup, the staged
// pair and the journal.
QStringList swapFiles(const QString &table);
// Copies a table to F.BAK and its memo file (.DBT or .FPT, whichever is
// there) to F.BA1, the names the swap uses; an older F.BA1 goes when the
// table has no memo file, so the two always belong together. False when a
// copy failed.
bool backupTable(const QString &table);
// Completes or drops an interrupted swap of the table; true when nothing is
// left to do.
bool recoverTableSwap(const QString &table);

}  // namespace platform::xbase
