#pragma once
// The swap behind the owner of a table's files (TableFiles), and nobody
// else's: only tablefiles.cpp and the tests of the swap include this.
//
// Replacing a table (and its memo file) by a new pair built beside it, all or
// nothing. The new pair is copied to staging files next to the table; a
// journal file (table base + ".~SW") is written once both are staged; then
// the staged files are renamed over the old ones and the journal is removed.
// The journal names the memo extension on its first line and, on the lines
// after it, the old table and memo as they were when the pair was staged
// (device, inode, size, time of the last change). A swap that was cut short
// after its journal was written is completed by recoverTableSwap as long as
// the old files are still those; when another program changed them since,
// the staged pair is dropped (and the old memo put back from its backup if it
// had moved already), so that the table is built anew from its current rows.
// One cut short before its journal is dropped. A table never stays with a
// memo file of another generation.

#include <QString>
#include <QStringList>

#include <functional>

namespace platform::xbase::detail {

enum class SwapResult { Done, BackupFailed, SwapFailed };

// table: the table's path (…/F.DBF); newTable: the new table's path, whose
// memo file has the same base name; memoExt: ".FPT", ".DBT" or empty when the
// pair has no memo. The swap runs under the claim of the table's owner,
// held from before the backup until the new pair is in place: without a
// claim of this thread on every file of the table that exists, nothing is
// swapped (SwapFailed). The old table is first backed up (backupTable); a
// failed backup replaces nothing. indexExt (".NTX" or ".CDX"), when given,
// names the old table's index of its base name that is erased with it, as it
// describes the old rows.
SwapResult swapInTable(const QString &table, const QString &newTable, const QString &memoExt,
                       const QString &indexExt = {});
// The files that make up a table: the DBF with the memo (DBT, FPT) and index
// files (NTX, CDX) of its base name, as paths in its folder.
QStringList tableFiles(const QString &table);
// The files a swap of the table writes beside it: the backup, the staged
// pair and the journal.
QStringList swapFiles(const QString &table);
// Whether a swap of the table left its journal or staged files.
bool swapLeftBehind(const QString &table);
// Copies a table to F.BAK and its memo file (.DBT or .FPT, whichever is
// there) to F.BA1; an older F.BA1 goes when the table has no memo file, so
// the two always belong together. False when a copy failed.
bool backupTable(const QString &table);
// Completes or drops an interrupted swap of the table, under the owner's
// claim (without it nothing moves: false); true when nothing is left to do.
bool recoverTableSwap(const QString &table);

// For tests that cut a swap short: called with the table's path once the
// journal is written, before anything is moved. nullptr: none.
void setSwapJournalledHook(std::function<void(const QString &table)> hook);

}  // namespace platform::xbase::detail
