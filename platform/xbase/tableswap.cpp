#include "tableswap.h"

#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"

#include <QFile>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xbase::detail {

namespace {
std::function<void(const QString &)> &journalledHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// What a file was when a swap staged its successor: a file that another
// program changed or replaced since differs in one of them. "-" stands for a
// file that was not there.
QByteArray stampOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0)
        return QByteArrayLiteral("-");
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' ' +
           QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + ' ' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

// The journal: the memo extension, then "TABLE <stamp>" and "MEMO <stamp>".
// A journal of an earlier release holds the extension alone; it has no
// stamps, and its swap is completed as it would have been then.
struct Journal {
    QString memoExt;
    std::optional<QByteArray> table, memo;

    static QByteArray text(const QString &memoExt, const QString &table, const QString &memo)
    {
        return memoExt.toLatin1() + "\nTABLE " + stampOf(table) + "\nMEMO " + stampOf(memo) + '\n';
    }
    static Journal read(const QString &path)
    {
        Journal j;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return j;
        const QList<QByteArray> lines = f.readAll().split('\n');
        j.memoExt = QString::fromLatin1(lines.value(0).trimmed());
        for (const QByteArray &line : lines.mid(1)) {
            const QByteArray l = line.trimmed();
            if (l.startsWith("TABLE "))
                j.table = l.mid(6);
            else if (l.startsWith("MEMO "))
                j.memo = l.mid(5);
        }
        return j;
    }
};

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
    QString memoBackup() const { return path(QStringLiteral(".BA1")); }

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
    // Whether the old files are still those the journal names. A journal
    // without stamps cannot tell and is taken at its word.
    bool oldFilesUnchanged(const Journal &j, const QString &table, bool memoMoved) const
    {
        if (!j.table)
            return true;
        if (*j.table != stampOf(table))
            return false;
        return memoMoved || j.memoExt.isEmpty() || !j.memo || *j.memo == stampOf(path(j.memoExt));
    }
};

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

void setSwapJournalledHook(std::function<void(const QString &table)> hook)
{
    journalledHook() = std::move(hook);
}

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
    return {files.path(QStringLiteral(".BAK")), files.memoBackup(), files.stagedTable(), files.stagedMemo(),
            files.journal()};
}

bool swapLeftBehind(const QString &table)
{
    const SwapFiles files(table);
    return !existingOf({files.stagedTable(), files.stagedMemo(), files.journal()}).isEmpty();
}

bool backupTable(const QString &table)
{
    const SwapFiles files(table);
    if (!copyFile(table, files.path(QStringLiteral(".BAK"))).ok())
        return false;
    for (const QString &ext : {QStringLiteral(".DBT"), QStringLiteral(".FPT")}) {
        const QString memo = files.path(ext);
        if (fileExists(memo))
            return copyFile(memo, files.memoBackup()).ok();
    }
    return !fileExists(files.memoBackup()) || eraseFile(files.memoBackup()).ok();
}

bool recoverTableSwap(const QString &table)
{
    if (!swapLeftBehind(table))
        return true;
    // Another workstation's swap stages its files under its claim: they are
    // touched only under ours.
    if (!claimedHere(tableFiles(table)))
        return false;
    const SwapFiles files(table);
    if (fileExists(files.journal())) {
        const Journal journal = Journal::read(files.journal());
        const QString target = resolvePath(table);
        const bool memoMoved = !journal.memoExt.isEmpty() && !fileExists(files.stagedMemo());
        if (fileExists(files.stagedTable()) && !files.oldFilesUnchanged(journal, target, memoMoved)) {
            // Another program wrote to the old table after the crash: the
            // staged pair lacks that, and the table is built anew. A memo that
            // moved already gives way to the old one, the pair of these rows.
            if (memoMoved && fileExists(files.memoBackup()) &&
                !copyFile(files.memoBackup(), files.path(journal.memoExt)).ok())
                return false;
        } else if (!files.finish(target, journal.memoExt)) {
            return false;
        }
    }
    files.eraseStaging();
    return true;
}

SwapResult swapInTable(const QString &table, const QString &newTable, const QString &memoExt,
                       const QString &indexExt)
{
    const SwapFiles files(table);
    if (!claimedHere(tableFiles(table)))
        return SwapResult::SwapFailed;
    const QString memo = memoExt.isEmpty() ? QString() : files.path(memoExt);
    const bool hadMemo = !memo.isEmpty() && fileExists(memo);
    if (!backupTable(table))
        return SwapResult::BackupFailed;
    const QByteArray journalText = Journal::text(memoExt, resolvePath(table), memo);
    QFile journal(files.journal());
    const bool journalled = copyFile(newTable, files.stagedTable()).ok() &&
                            (memo.isEmpty() || copyFile(SwapFiles(newTable).path(memoExt), files.stagedMemo()).ok()) &&
                            journal.open(QIODevice::WriteOnly) && journal.write(journalText) == journalText.size() &&
                            journal.flush();
    journal.close();
    if (!journalled) {
        files.eraseStaging();
        return SwapResult::SwapFailed;
    }
    if (const auto &hook = journalledHook())
        hook(table);
    if (files.finish(resolvePath(table), memoExt)) {
        if (const QString index = indexExt.isEmpty() ? QString() : files.path(indexExt); fileExists(index))
            eraseFile(index);
        files.eraseStaging();
        return SwapResult::Done;
    }
    // A move failed: the memo may be new already; put the old one back so
    // the pair stays one generation.
    if (hadMemo && !fileExists(files.stagedMemo()))
        copyFile(files.memoBackup(), memo);
    files.eraseStaging();
    return SwapResult::SwapFailed;
}

}  // namespace platform::xbase::detail
