#include "tablefiles.h"

#include "platform/core/filenames.h"
#include "platform/xbase/table.h"
#include "platform/xbase/tableswap.h"


namespace platform::xbase {

namespace {
const QStringList kMemoExtensions{QStringLiteral(".DBT"), QStringLiteral(".FPT")};
const QStringList kIndexExtensions{QStringLiteral(".CDX"), QStringLiteral(".NTX")};

RebuildHook &rebuildHook()
{
    static RebuildHook hook;
    return hook;
}

// The files of the path's base name with these extensions that are there.
QStringList existingBeside(const QString &path, const QStringList &extensions)
{
    QStringList paths;
    for (const QString &ext : extensions)
        paths << withoutExtension(path) + ext;
    return existingOf(paths);
}

// The memo file of a table that is there (DBT or FPT), else empty.
QString memoOf(const QString &table)
{
    const QStringList memos = existingBeside(table, kMemoExtensions);
    return memos.isEmpty() ? QString() : memos.first();
}
}  // namespace

void setRebuildHook(RebuildHook hook)
{
    rebuildHook() = std::move(hook);
}

TableFiles::TableFiles(const QString &table) : files_(detail::tableFiles(table))
{
    // The folder is read once for all of them: the table comes first.
    table_ = files_.first();
    base_ = withoutExtension(table_);
}

TableFiles::~TableFiles() = default;

QStringList TableFiles::indexFiles() const
{
    return existingBeside(table_, kIndexExtensions);
}

FileResult TableFiles::claim(FileClaim::OwnHolders own)
{
    if (!claim_) {
        claim_ = std::make_unique<FileClaim>(files_, own);
        // What a change cut short left beside the table goes first.
        if (claim_->ok())
            eraseLeftoverTemps(files_ + detail::swapFiles(table_));
    }
    return claim_->result();
}

bool TableFiles::claimed() const
{
    return claim_ && claim_->ok();
}

void TableFiles::release()
{
    claim_.reset();
}

FileResult TableFiles::eraseExisting(const QStringList &paths)
{
    for (const QString &p : paths)
        if (fileExists(p))
            if (FileResult r = eraseFile(p); !r.ok())
                return r;
    return {};
}

QStringList TableFiles::unusedMemos(const QString &keepMemo) const
{
    QStringList out;
    for (const QString &memo : existingBeside(table_, kMemoExtensions))
        if (fileNamePart(memo).compare(fileNamePart(keepMemo), Qt::CaseInsensitive) != 0)
            out << memo;
    return out;
}

FileResult TableFiles::eraseIndex()
{
    if (FileResult r = claim(); !r.ok())
        return r;
    return eraseExisting(indexFiles());
}

FileResult TableFiles::create(const FieldList &fields, const QString &driver)
{
    if (FileResult r = claim(FileClaim::OwnHolders::Refuse); !r.ok())
        return r;
    if (FileResult r = eraseExisting(indexFiles()); !r.ok())
        return r;
    QString error, memo;
    if (!Table::Create(table_, fields, driver, &error, Table::IfExists::Replace, &memo))
        return {kErrorAccessDenied, error};
    // Any memo file but the new table's is the old table's.
    return eraseExisting(unusedMemos(memo));
}

FileResult TableFiles::replaceWith(const QString &built)
{
    if (FileResult r = claim(); !r.ok())
        return r;
    const QString builtMemo = memoOf(built);
    const QString memo = builtMemo.isEmpty() ? QString() : resolvePath(base_ + builtMemo.mid(withoutExtension(builtMemo).size()));
    if (FileResult r = eraseExisting(indexFiles() + unusedMemos(memo)); !r.ok())
        return r;
    if (!builtMemo.isEmpty())
        if (FileResult r = replaceFile(builtMemo, memo); !r.ok())
            return r;
    return replaceFile(built, table_);
}

FileResult TableFiles::eraseAll()
{
    if (FileResult r = claim(FileClaim::OwnHolders::Refuse); !r.ok())
        return r;
    return eraseExisting(files_);
}

FileResult TableFiles::backup()
{
    if (FileResult r = claim(); !r.ok())
        return r;
    if (!detail::backupTable(table_))
        return {kErrorAccessDenied,
                QStringLiteral("Die Tabelle %1 kann nicht gesichert werden.").arg(table_)};
    return {};
}

FileResult TableFiles::recoverSwap()
{
    if (!detail::swapLeftBehind(table_))
        return {};
    if (FileResult r = claim(); !r.ok())
        return r;
    if (!detail::recoverTableSwap(table_))
        return {kErrorAccessDenied,
                QStringLiteral("Der unterbrochene Austausch der Tabelle %1 kann nicht abgeschlossen werden.")
                    .arg(table_)};
    return {};
}

TableFiles::RebuildResult TableFiles::rebuild(const QString &newTable, const QString &driver, const Build &build)
{
    RebuildResult result;
    if (FileResult r = claim(); !r.ok()) {
        result.refusal = r;
        return result;
    }
    std::int64_t expected = kBuildFailed;
    {
        // Opened under the claim: exclusively, through the claim's own
        // descriptors.
        Table old;
        if (old.Open(table_, false, false, driver))
            expected = build(old);
    }
    if (expected == kNothingToBuild) {
        result.outcome = Rebuilt::NotNeeded;
        return result;
    }
    if (expected < 0) {
        result.outcome = Rebuilt::BuildFailed;
        return result;
    }
    {
        Table fresh;
        if (!fresh.Open(newTable, false, true, driver) || fresh.RecCount() != expected) {
            result.outcome = Rebuilt::CountsDiffer;
            return result;
        }
    }
    if (const RebuildHook &hook = rebuildHook())
        hook(table_);
    const QString newMemo = memoOf(newTable);
    const QString memoExt = newMemo.isEmpty() ? QString() : newMemo.mid(withoutExtension(newMemo).size()).toUpper();
    using detail::SwapResult;
    switch (detail::swapInTable(table_, newTable, memoExt)) {
    case SwapResult::Done:
        // The old index files describe the old rows: they go under the
        // claim, and the table's servers build them anew.
        eraseExisting(indexFiles());
        result.outcome = Rebuilt::Done;
        break;
    case SwapResult::BackupFailed: result.outcome = Rebuilt::BackupFailed; break;
    case SwapResult::SwapFailed: result.outcome = Rebuilt::SwapFailed; break;
    }
    return result;
}

bool eraseTableFiles(const QString &table)
{
    return TableFiles(table).eraseAll().ok();
}

}  // namespace platform::xbase
