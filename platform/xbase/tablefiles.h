#pragma once
// The one owner of a table's files: the DBF with the memo (DBT, FPT) and
// index (NTX, CDX) files of its base name, resolved once. Every change that
// erases or replaces any of them goes through here, under a claim on all of
// them (platform::FileClaim): nothing is touched while another program has
// one of them open, and this program's own tables that have them open let
// go of them and open them again, on the new files, once the change is done
// (a file that goes for good is not let go: the refusal names the window
// that has it open).

#include "platform/core/fileclaims.h"
#include "platform/xbase/field.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::xbase {

class Table;

class TableFiles {
public:
    // table: the DBF's path (found without regard to case).
    explicit TableFiles(const QString &table);
    ~TableFiles();
    TableFiles(const TableFiles &) = delete;
    TableFiles &operator=(const TableFiles &) = delete;

    const QString &table() const { return table_; }
    // Every file of the table that can exist, as paths in its folder.
    const QStringList &files() const { return files_; }
    // Those of the index files (NTX, CDX of the base name) that exist.
    QStringList indexFiles() const;

    // Claims every file and holds them until release() or the end of this
    // object; own: what this program's own holders do (see FileClaim).
    // Claiming again while claimed answers the first result.
    FileResult claim(FileClaim::OwnHolders own = FileClaim::OwnHolders::LetGo);
    bool claimed() const;
    void release();

    // Each of these claims first when nothing is claimed yet.
    // Erases the index files (they describe rows that are gone or will be
    // built anew).
    FileResult eraseIndex();
    // Creates a new empty table with fields over the old one; the old index
    // and a memo file the new table does not use go with the old table. A
    // window of this program that has the table open keeps it: the refusal
    // names it (its rows would be gone under it).
    FileResult create(const FieldList &fields, const QString &driver);
    // Moves a table made elsewhere (built, with the memo file of its base
    // name) into place: the memo first, the DBF last; the old index and a
    // memo file the new table does not use go.
    FileResult replaceWith(const QString &built);
    // Erases every file of the table. This program's own holders are not
    // let go: the refusal names them.
    FileResult eraseAll();
    // Copies the table to F.BAK and its memo file to F.BA1 (an older F.BA1
    // goes when the table has none), under the claim: the backup is the
    // table as it is replaced. A rebuild writes the same backup.
    FileResult backup();
    // Completes a swap of a rebuild that was cut short (a crash between its
    // journal and the new pair in place), under the claim: refused, nothing
    // moves and the next call tries again. The swap is completed only over
    // the old files it was staged against; when another program changed
    // them since, the staged pair is dropped and the table keeps its current
    // rows (and the memo of those), to be rebuilt from them. Answers success
    // at once when no swap was cut short.
    FileResult recoverSwap();

    // A rebuild of the table from its rows into newTable beside it (of the
    // same base name plus "_New" or any other; its memo file has its base
    // name). The old table is claimed before build runs and held until the
    // new pair is in place, so that no other program writes to it in
    // between: a row written meanwhile would be lost with the old table.
    // build gets the old table (opened under the claim) and answers the
    // number of rows the new table must hold, kBuildFailed, or
    // kNothingToBuild when the table needs no rebuild after all (looked at
    // under the claim). The pair is swapped (swapInTable, under the same
    // claim, with a backup of the old one) only when newTable then holds
    // exactly that many rows; the old index files go with the old table.
    static constexpr std::int64_t kBuildFailed = -1;
    static constexpr std::int64_t kNothingToBuild = -2;
    enum class Rebuilt { Done, NotNeeded, Refused, BuildFailed, CountsDiffer, BackupFailed, SwapFailed };
    struct RebuildResult {
        Rebuilt outcome = Rebuilt::Refused;
        FileResult refusal;  // why the claim was refused (Refused)
        bool done() const { return outcome == Rebuilt::Done; }
    };
    using Build = std::function<std::int64_t(Table &old)>;
    RebuildResult rebuild(const QString &newTable, const QString &driver, const Build &build);

private:
    FileResult eraseExisting(const QStringList &paths);
    // The memo files of the old table that a new table with memo file
    // keepMemo (empty: none) does not use.
    QStringList unusedMemos(const QString &keepMemo) const;

    QString table_, base_;
    QStringList files_;
    std::unique_ptr<FileClaim> claim_;
};

// Erases a table file with the memo and index files of its base name (the
// leftovers of a new table that is not to be used); absent files are fine.
// All or nothing: false, with nothing erased, when one of them is in use.
bool eraseTableFiles(const QString &table);

// For tests of writers that race a rebuild: called by TableFiles::rebuild
// with the table's path after the new table is built and before it is
// swapped in. nullptr: none.
using RebuildHook = std::function<void(const QString &table)>;
void setRebuildHook(RebuildHook hook);

}  // namespace platform::xbase
