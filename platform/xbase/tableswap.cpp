#include "tableswap.h"

#include "platform/core/filenames.h"

#include <QFile>
#include <unistd.h>

namespace platform::xbase {

namespace {
// The files of a swap of table F in its folder.
struct SwapFiles {
    QString folder, base;

    explicit SwapFiles(const QString &table)
    {
        folder = folderPart(table);
        base = fileNamePart(withoutExtension(table));
    }
    QString path(const QString &suffix) const { return resolveIn(folder, base + suffix); }
    QString stagedTable() const { return path(QStringLiteral(".~DB")); }
    QString stagedMemo() const { return path(QStringLiteral(".~MO")); }
    QString journal() const { return path(QStringLiteral(".~SW")); }

    void eraseStaging() const
    {
        for (const QString &p : {stagedTable(), stagedMemo(), journal()})
            if (fileExists(p))
                eraseFile(p);
    }
    // Moves the staged files that are still there over their targets: the
    // memo first, so a table is never newer than its memo.
    bool finish(const QString &table, const QString &memoExt) const
    {
        if (!memoExt.isEmpty() && fileExists(stagedMemo()) && !replaceFile(stagedMemo(), path(memoExt)).ok())
            return false;
        return !fileExists(stagedTable()) || replaceFile(stagedTable(), table).ok();
    }
};
}  // namespace

QStringList tableFiles(const QString &table)
{
    const SwapFiles files(table);
    QStringList paths{table};
    for (const char *ext : {".DBF", ".FPT", ".DBT", ".CDX", ".NTX"})
        paths << joinPath(files.folder, files.base + QLatin1String(ext));
    paths = resolveAll(paths);
    paths.removeDuplicates();
    return paths;
}

QStringList swapFiles(const QString &table)
{
    const SwapFiles files(table);
    return {files.path(QStringLiteral(".BAK")), files.path(QStringLiteral(".BA1")), files.stagedTable(),
            files.stagedMemo(), files.journal()};
}

bool backupTable(const QString &table)
{
    const SwapFiles files(table);
    if (!copyFile(table, files.path(QStringLiteral(".BAK"))).ok())
        return false;
    const QString memoBackup = files.path(QStringLiteral(".BA1"));
    for (const QString &ext : {QStringLiteral(".DBT"), QStringLiteral(".FPT")}) {
        const QString memo = files.path(ext);
        if (fileExists(memo))
            return copyFile(memo, memoBackup).ok();
    }
    return !fileExists(memoBackup) || eraseFile(memoBackup).ok();
}

bool recoverTableSwap(const QString &table)
{
    const SwapFiles files(table);
    if (fileExists(files.journal())) {
        QFile journal(files.journal());
        const QString memoExt =
            journal.open(QIODevice::ReadOnly) ? QString::fromLatin1(journal.readAll()).trimmed() : QString();
        journal.close();
        if (!files.finish(resolvePath(table), memoExt))
            return false;
    }
    files.eraseStaging();
    return true;
}

namespace {
// Whether every file of paths that exists is held by a claim of this thread.
bool claimedHere(const QStringList &paths)
{
    for (const QString &p : existingOf(paths)) {
        const int held = FileClaim::heldDescriptor(p);
        if (held < 0)
            return false;
        ::close(held);
    }
    return true;
}
}  // namespace

SwapResult swapInTable(const QString &table, const QString &newTable, const QString &memoExt,
                       const QString &indexExt)
{
    const SwapFiles files(table);
    if (!claimedHere(tableFiles(table)))
        return SwapResult::SwapFailed;
    const QString memo = memoExt.isEmpty() ? QString() : files.path(memoExt);
    const bool hadMemo = !memo.isEmpty() && fileExists(memo);
    if (!copyFile(table, files.path(QStringLiteral(".BAK"))).ok() ||
        (hadMemo && !copyFile(memo, files.path(QStringLiteral(".BA1"))).ok()))
        return SwapResult::BackupFailed;
    QFile journal(files.journal());
    const bool journalled = copyFile(newTable, files.stagedTable()).ok() &&
                            (memo.isEmpty() || copyFile(SwapFiles(newTable).path(memoExt), files.stagedMemo()).ok()) &&
                            journal.open(QIODevice::WriteOnly) &&
                            journal.write(memoExt.toLatin1()) == memoExt.size() && journal.flush();
    journal.close();
    if (!journalled) {
        files.eraseStaging();
        return SwapResult::SwapFailed;
    }
    if (files.finish(resolvePath(table), memoExt)) {
        if (const QString index = indexExt.isEmpty() ? QString() : files.path(indexExt); fileExists(index))
            eraseFile(index);
        files.eraseStaging();
        return SwapResult::Done;
    }
    // A move failed: the memo may be new already; put the old one back so
    // the pair stays one generation.
    if (hadMemo && !fileExists(files.stagedMemo()))
        copyFile(files.path(QStringLiteral(".BA1")), memo);
    files.eraseStaging();
    return SwapResult::SwapFailed;
}

}  // namespace platform::xbase
