/*
 * NtxIndex is a thin handle over Impl. open() and create() fill an Impl from a file header and
 * wrap it. Every move, seek, edit, count and check goes through d->run with two arguments: whether
 * it writes, and the value to return on failure. The lock sections lockShared, lockExclusive and
 * unlock nest through Impl's depth counter. unlock ends the innermost level with endOp. recNoAhead
 * looks only at the cursor's path and at pages cachedPage hands back.
 */
#include "platform/xbase/ntx.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filelocks.h"
#include "platform/core/filenames.h"
#include "platform/xbase/fileio.h"
#include "platform/xbase/locks.h"
#include "platform/xbase/ntx_format.h"
#include "platform/xbase/ntx_impl.h"
#include "platform/xbase/ntx_page.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform::xbase {

using namespace ntx;

// ---------------------------------------------------------------------------

NtxIndex::NtxIndex(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

// When a section is still open, pending changes of a write section are flushed and a Fault is
// swallowed, since a destructor must not throw. depth is then set to 1, however deeply the
// sections were nested, before release().
NtxIndex::~NtxIndex()
{
    if (d->depth > 0) {
        try {
            if (d->sectionWrite && d->modified)
                d->flush();
        } catch (const Fault &) {
        }
        d->depth = 1;
        d->release();
    }
}

// open() resolves the name and opens and marks the descriptor. Without exclusive use it takes a
// shared lock for the header reads. It then checks the size and header, the key width and,
// optionally, the whole tree, and drops the lock. Any Fault ends as a null result with its message
// in *error.
std::unique_ptr<NtxIndex> NtxIndex::open(const QString &path, const NtxOpenOptions &options, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return std::unique_ptr<NtxIndex>();
    };
    const QString resolved = findExisting(path);
    if (resolved.isEmpty())
        return fail(QStringLiteral("Die Indexdatei %1 wurde nicht gefunden.").arg(path));
    bool claimed = false, marked = false;
    const int fd = openMarked(
        resolved, [&] { return openDescriptor(resolved, options.readOnly ? O_RDONLY : O_RDWR, &claimed); },
        [&](int fd) { return claimed || holdInUse(fd, options.exclusive, resolved, !options.readOnly); }, &marked);
    if (fd < 0)
        return fail(QStringLiteral("Die Indexdatei %1 kann nicht geöffnet werden: %2")
                        .arg(resolved, QString::fromLocal8Bit(strerror(errno))));
    auto d = std::make_unique<Impl>();
    d->fd = fd;
    d->path = resolved;
    d->exclusive = options.exclusive || claimed;
    d->readOnly = options.readOnly;
    d->lockTimeoutMs = options.lockTimeoutMs;
    if (!marked)
        return fail(QStringLiteral("Die Indexdatei %1 wird von einem anderen Prozess verwendet.").arg(resolved));
    try {
        if (!d->exclusive)
            d->takeLock(false);
        d->fileSize = fileSizeOf(fd);
        // Without verification only the header must be sound: enough to
        // learn the key of a damaged file and rebuild it.
        if (d->fileSize < (options.verify ? 2 : 1) * kPageSize)
            throw d->damage(QStringLiteral("Datei zu kurz"));
        d->mapHeader();
        std::uint8_t h[kPageSize];
        d->readHeader(h);
        HeaderInfo info;
        QString why;
        if (!parseHeader(h, info, why))
            throw d->damage(why);
        // -1 skips this check. A width mismatch is reported as a plain Fault naming both widths,
        // not as damage.
        if (options.expectedKeyWidth >= 0 && info.layout.keyWidth != options.expectedKeyWidth)
            throw Fault{QStringLiteral("Die Schlüssellänge der Indexdatei %1 (%2) passt nicht zum "
                                       "Schlüsselausdruck (%3).")
                            .arg(resolved)
                            .arg(info.layout.keyWidth)
                            .arg(options.expectedKeyWidth)};
        d->takeHeader(h, info);
        // The root offset is checked before verify() starts walking from it.
        if (options.verify && !d->validPage(d->root))
            throw d->damage(QStringLiteral("Wurzel %1 außerhalb der Datei").arg(d->root));
        if (options.verify) {
            // verify's result becomes the entry count, tagged with the current structure value, so
            // it stays known until changed() or dropCache() moves structure on.
            d->countValue = d->verify();
            d->countStructure = d->structure;
        }
        // The shared lock covers only the checks on open; later operations lock through run().
        d->releaseLock();
    } catch (const Fault &f) {
        return fail(f.message);
    }
    return std::unique_ptr<NtxIndex>(new NtxIndex(std::move(d)));
}

// Input is checked before anything is built. The key width must be at most 256. The expression
// must be cp1252, not blank, and at most 255 bytes. No record number may be 0, the value
// currentRecNo() uses for "no entry". The whole image is built in memory first.
std::unique_ptr<NtxIndex> NtxIndex::create(const QString &path, const QString &keyExpression,
                                           const NtxKeys &entries, const NtxCreateOptions &options, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return std::unique_ptr<NtxIndex>();
    };
    const QString target = resolvePath(path);
    if (entries.keyWidth() > kMaxKeyWidth)
        return fail(QStringLiteral("Die Schlüssellänge %1 der Indexdatei %2 ist größer als %3.")
                        .arg(entries.keyWidth())
                        .arg(target)
                        .arg(kMaxKeyWidth));
    const std::optional<QByteArray> expr = toCp1252(keyExpression);
    if (!expr || expr->trimmed().isEmpty() || expr->size() > kMaxExpressionBytes)
        return fail(QStringLiteral("Der Schlüsselausdruck der Indexdatei %1 ist leer, zu lang oder enthält "
                                   "unzulässige Zeichen.")
                        .arg(target));
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.recNo(i) == 0)
            return fail(QStringLiteral("Satznummer 0 für die Indexdatei %1.").arg(target));

    BuildResult built = buildImage(entries, *expr, options.unique, options.keyDecimals);

    // Written beside the target under a fresh name and renamed over it, so a
    // reader of the old file never sees a half-built one.
    int fd = -1;
    QString temp;
    // Up to 100 random eight-hex-digit names are tried. O_EXCL turns a name clash into EEXIST,
    // which tries again; any other error stops the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = tempNameFor(target, QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        fd = ::open(nativePath(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(QStringLiteral("Die Indexdatei %1 kann nicht angelegt werden: %2")
                        .arg(target, QString::fromLocal8Bit(strerror(errno))));
    auto d = std::make_unique<Impl>();
    d->fd = fd;
    d->path = target;
    if (!writeFull(fd, built.image.data(), built.image.size(), 0)) {
        // errno is captured before unlink, which may overwrite it.
        const QString why = QString::fromLocal8Bit(strerror(errno));
        ::unlink(nativePath(temp).constData());
        return fail(QStringLiteral("Die Indexdatei %1 kann nicht geschrieben werden: %2").arg(target, why));
    }
    // After the rename, fd still refers to the new file, now under the target name.
    const FileResult moved = replaceFile(temp, target);
    if (!moved.ok()) {
        ::unlink(nativePath(temp).constData());
        return fail(moved.message);
    }
    if (!holdInUse(fd, options.exclusive))
        return fail(QStringLiteral("Die Indexdatei %1 wird von einem anderen Prozess verwendet.").arg(target));
    d->exclusive = options.exclusive;
    d->mapHeader();
    HeaderInfo info;
    QString why;
    // The header comes straight from buildImage, so the result of parseHeader is not checked.
    parseHeader(built.image.data(), info, why);
    d->takeHeader(built.image.data(), info);
    d->fileSize = off_t(built.image.size());
    // built.count can be smaller than entries.size(), because with unique only the first record
    // per key is kept.
    d->countValue = built.count;
    d->countStructure = d->structure;
    return std::unique_ptr<NtxIndex>(new NtxIndex(std::move(d)));
}

const QString &NtxIndex::path() const
{
    return d->path;
}
int NtxIndex::descriptor() const
{
    return d->fd;
}
const QString &NtxIndex::keyExpression() const
{
    return d->expression;
}
int NtxIndex::keyWidth() const
{
    return d->layout.keyWidth;
}
int NtxIndex::keyDecimals() const
{
    return d->decimals;
}
bool NtxIndex::isUnique() const
{
    return d->unique;
}
bool NtxIndex::isExclusive() const
{
    return d->exclusive;
}
bool NtxIndex::isReadOnly() const
{
    return d->readOnly;
}

bool NtxIndex::first()
{
    return d->run(false, false, [&] { return d->first(); });
}
bool NtxIndex::last()
{
    return d->run(false, false, [&] { return d->last(); });
}
// stepInLeaf tries a step inside the current leaf first. When it succeeds, run() and its locking
// are skipped.
bool NtxIndex::next()
{
    if (d->stepInLeaf(true))
        return true;
    return d->run(false, false, [&] { return d->next(); });
}
bool NtxIndex::prev()
{
    if (d->stepInLeaf(false))
        return true;
    return d->run(false, false, [&] { return d->prev(); });
}
// The second argument of run is the failure result: Seek::Eof here, false for the moves, -1 for
// count().
NtxIndex::Seek NtxIndex::seek(QByteArrayView key)
{
    return d->run(false, Seek::Eof, [&] { return d->seekPrefix(key); });
}
NtxIndex::Seek NtxIndex::seekLast(QByteArrayView key)
{
    return d->run(false, Seek::Eof, [&] { return d->seekLast(key); });
}
NtxIndex::Seek NtxIndex::seekEntry(QByteArrayView key, quint32 recNo)
{
    return d->run(false, Seek::Eof, [&] { return d->seekEntry(key, recNo); });
}

bool NtxIndex::atEntry() const
{
    return d->cur.state == Impl::State::Entry;
}
bool NtxIndex::eof() const
{
    return d->cur.state == Impl::State::Eof;
}
bool NtxIndex::bof() const
{
    return d->cur.state == Impl::State::Bof;
}
const QByteArray &NtxIndex::currentKey() const
{
    return atEntry() ? d->cur.key : d->emptyKey;
}
quint32 NtxIndex::currentRecNo() const
{
    return atEntry() ? d->cur.recNo : 0;
}
quint32 NtxIndex::recNoAhead(int distance) const
{
    // Entries of one leaf follow each other in order. Forward, the walk goes
    // on with the parent's entry and then the leftmost leaf below the
    // parent's next child (from an inner entry: below its right child), when
    // those pages are at hand; other cases (or a path that is out of date)
    // have no cheap answer.
    const Impl::Cursor &c = d->cur;
    // The path is out of date when pathStructure differs from structure, that is, when the tree
    // changed after the path was recorded.
    if (c.state != Impl::State::Entry || c.path.empty() || c.pathStructure != d->structure)
        return 0;
    // Each slot is a 4-byte child offset, a 4-byte record number, then the key; bytes 4 to 7 hold
    // the record number.
    const auto recNoAt = [&](Page *p, int i) { return get32(d->layout.slot(*p, i) + 4); };
    const Impl::Step *s = &c.path.back();
    Page *p = d->cachedPage(s->page);
    int at = s->index + distance;
    if (!p || p->free)
        return 0;
    if (p->leaf && at >= 0 && at < p->count)
        return recNoAt(p, at);
    if (distance <= 0)
        return 0;
    if (p->leaf) {
        if (c.path.size() < 2)
            return 0;
        // Example: leaf count 5, cursor index 3. Distance 1 gives at 4, which is still in the
        // leaf. Distance 2 gives at 5, which becomes 0: the parent's entry. Distance 4 gives at 7,
        // which becomes 2: index 1 of the leftmost leaf below the parent's next child.
        at -= p->count;  // 0: the parent's entry
        s = &c.path[c.path.size() - 2];
        p = d->cachedPage(s->page);
        if (!p || p->free || p->leaf || s->index >= p->count)
            return 0;
        if (at == 0)
            return recNoAt(p, s->index);
    } else {
        // An inner entry's successor is the first entry of the leftmost leaf in its right subtree,
        // so distance 1 reads index 0 there.
        at = distance;
    }
    std::uint32_t off = d->child(*p, s->index + 1);
    // The descent stops after 16 levels and returns 0.
    for (int depth = 0; depth < 16; ++depth) {
        Page *q = d->cachedPage(off);
        if (!q || q->free)
            return 0;
        if (q->leaf)
            return at - 1 < q->count ? recNoAt(q, at - 1) : 0;
        off = d->child(*q, 0);
    }
    return 0;
}

bool NtxIndex::insert(QByteArrayView key, quint32 recNo)
{
    return d->run(true, false, [&] { return d->insert(key, recNo); });
}
bool NtxIndex::remove(QByteArrayView key, quint32 recNo)
{
    return d->run(true, false, [&] { return d->remove(key, recNo); });
}
qint64 NtxIndex::count()
{
    return d->run(false, qint64(-1), [&] { return d->count(); });
}

bool NtxIndex::check()
{
    return d->run(false, false, [&] {
        d->verify();
        return true;
    });
}

// An exclusive handle returns true without reading. The header is read and taken up under a shared
// section, and unlock() ends that section even after a Fault, whose message stays in error.
bool NtxIndex::reread()
{
    if (d->exclusive)
        return true;
    if (!d->lockSection(false))
        return false;
    bool ok = true;
    try {
        std::uint8_t h[kPageSize];
        d->readHeader(h);
        d->adoptHeader(h);
    } catch (const Fault &f) {
        d->error = f.message;
        ok = false;
    }
    unlock();
    return ok;
}

bool NtxIndex::lockShared()
{
    return d->lockSection(false);
}

bool NtxIndex::lockExclusive()
{
    return d->lockSection(true);
}

void NtxIndex::unlock()
{
    // An unlock with no section open does nothing, so an extra call is harmless.
    if (d->depth == 0)
        return;
    try {
        d->endOp();
    } catch (const Fault &f) {
        d->error = f.message;
        d->discardChanges();
        d->release();
    }
}

bool NtxIndex::hasError() const
{
    return !d->error.isEmpty();
}
const QString &NtxIndex::errorString() const
{
    return d->error;
}

}  // namespace platform::xbase
