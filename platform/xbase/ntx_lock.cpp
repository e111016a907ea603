/*
 * Keeps the header and the range lock in step around each operation. beginOp decides whether a
 * shared read may run on the cache unlocked, or whether it takes the lock and adopts another
 * handle's header through refreshLocked and adoptHeader. upgrade turns an unlocked read into a
 * locked one and throws Restart when the tree moved. release and endOp unwind the nesting counted
 * in depth. Failures come back as Fault values, and discardChanges puts root, free list and cache
 * back to the last header afterwards.
 */
#include "platform/xbase/ntx_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

Fault NtxIndex::Impl::growthFault(int err)
{
    // Cuts off the pages this handle appended past the old end, retrying only on EINTR; when
    // truncating fails otherwise, the loop stops and the original error err is still the one
    // reported.
    if (grownFrom != 0)
        while (::ftruncate(fd, grownFrom) != 0 && errno == EINTR) {
        }
    grownFrom = 0;
    return ioFault(err);
}

Fault NtxIndex::Impl::ioFault(int err) const
{
    return {QStringLiteral("Die Indexdatei %1 kann nicht gelesen oder geschrieben werden: %2")
                .arg(path, QString::fromLocal8Bit(strerror(err)))};
}

void NtxIndex::Impl::setLayout(const PageLayout &l)
{
    layout = l;
    // The minimum fill is the smaller of the header's half page and half the capacity, never below
    // 1; for key width 10, maxItems 50 and halfPage 25 give 25.
    minFill = std::max(1, std::min<int>(l.halfPage, l.maxItems / 2));
    // Room for two pages' worth of items plus four more, sized once so that splits and merges need
    // no allocation.
    scratch.assign(size_t(2 * l.maxItems + 4) * size_t(l.itemSize), 0);
    keyBuf.fill(' ', l.keyWidth);
    median.resize(l.keyWidth + 4);
    // The cursor key buffers get exactly the key width, since copyCursor and setCurrent copy
    // keyWidth bytes into them.
    cur.key.resize(l.keyWidth);
    saved.key.resize(l.keyWidth);
    spare.key.resize(l.keyWidth);
}

void NtxIndex::Impl::readHeader(std::uint8_t *h) const
{
    if (mapped) {
        std::memcpy(h, mapped, kPageSize);
        return;
    }
    // readFull leaves errno 0 on a short file, so a truncated header is reported as damage rather
    // than as an I/O error.
    if (!readFull(fd, h, kPageSize, 0))
        throw errno ? ioFault(errno) : damage(QStringLiteral("Kopf unvollständig"));
}

void NtxIndex::Impl::adoptHeader(const std::uint8_t *h)
{
    HeaderInfo info;
    QString why;
    if (!parseHeader(h, info, why))
        throw damage(why);
    // Only root, free list and unique flag may change under an open handle; another key width or
    // capacity would not match the buffers setLayout sized.
    if (info.layout.keyWidth != layout.keyWidth || info.layout.maxItems != layout.maxItems)
        throw damage(QStringLiteral("Aufbau geändert"));
    std::memcpy(header, h, kPageSize);
    stamp = stampOf(h);
    root = get32(h + kHdrRoot);
    freeHead = get32(h + kHdrFree);
    unique = info.unique;
    // The size is read before the root is checked, because validPage tests against fileSize; the
    // cache is dropped because its pages belong to the old tree.
    fileSize = fileSizeOf(fd);
    dropCache();
    if (!validPage(root))
        throw damage(QStringLiteral("Wurzel %1 außerhalb der Datei").arg(root));
}

bool NtxIndex::Impl::refreshLocked()
{
    std::uint8_t h[kPageSize];
    readHeader(h);
    if (!headerChanged(h))
        return false;
    adoptHeader(h);
    return true;
}

void NtxIndex::Impl::takeLock(bool write)
{
    using namespace std::chrono;
    // Polls a non-blocking lock with a doubling pause of 20, 40, 80 ... microseconds, capped at 5
    // ms once 5120 would exceed it, until lockTimeoutMs has passed.
    const auto deadline = steady_clock::now() + milliseconds(lockTimeoutMs);
    auto pause = microseconds(20);
    while (!lockRange(fd, kTreeLockOffset, 1, write, false)) {
        // A busy or interrupted attempt is retried; any other errno is an I/O failure.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            throw ioFault(errno);
        if (steady_clock::now() >= deadline)
            throw Fault{QStringLiteral("Die Indexdatei %1 ist gesperrt; die Wartezeit ist abgelaufen.")
                            .arg(path)};
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, duration_cast<microseconds>(milliseconds(5)));
    }
    locked = true;
}

void NtxIndex::Impl::releaseLock()
{
    if (locked)
        unlockRange(fd, kTreeLockOffset, 1);
    locked = false;
    optimistic = false;
}

void NtxIndex::Impl::beginOp(bool write, bool holdLock)
{
    // A nested operation only counts depth; a write inside a section opened for reading is
    // refused, since the lock held is shared.
    if (depth > 0) {
        if (write && !sectionWrite)
            throw Fault{QStringLiteral("Die Indexdatei %1 ist nur zum Lesen gesperrt.").arg(path)};
        ++depth;
        return;
    }
    if (write && readOnly)
        throw Fault{QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(path)};
    // The cache is trimmed only here, before an operation, so no Page reference handed out during
    // one is freed under it.
    if (cached > kCacheLimit)
        dropCache();
    // An exclusive handle never locks and never rereads the header.
    if (!exclusive) {
        if (!write && !holdLock) {
            // Most reads find the counter unchanged and need no page from
            // the file: they run on the cache without taking the lock.
            std::uint8_t h[kPageSize];
            readHeader(h);
            // When the counter or geometry moved, optimistic stays false and the lock is taken
            // below.
            optimistic = !headerChanged(h);
        }
        if (!optimistic) {
            takeLock(write);
            // A failed refresh releases the lock here, because depth is not yet 1 and release()
            // would leave it held.
            try {
                refreshLocked();
            } catch (...) {
                releaseLock();
                throw;
            }
        }
    }
    sectionWrite = write;
    depth = 1;
}

void NtxIndex::Impl::upgrade()
{
    optimistic = false;
    // A shared lock suffices because writes never start optimistic; when the header moved, cursor
    // and cached pages may describe an old tree, so run() restores the cursor and reruns the body.
    takeLock(false);
    if (refreshLocked())
        throw Restart{};
}

void NtxIndex::Impl::release()
{
    if (depth > 0 && --depth == 0) {
        releaseLock();
        sectionWrite = false;
    }
}

void NtxIndex::Impl::discardChanges()
{
    if (!modified && dirty.empty())
        return;
    // Root and free head go back to the header as last read or written; dropping the cache
    // discards the dirty pages with it.
    root = get32(header + kHdrRoot);
    freeHead = get32(header + kHdrFree);
    fileSize = fileSizeOf(fd);
    grownFrom = 0;
    dropCache();
}

bool NtxIndex::Impl::lockSection(bool write)
{
    error.clear();
    try {
        // holdLock makes even a read take the lock, so the section sees one state of the file
        // until its matching release.
        beginOp(write, true);
        return true;
    } catch (const Fault &f) {
        error = f.message;
        return false;
    }
}

void NtxIndex::Impl::takeHeader(const std::uint8_t *h, const HeaderInfo &info)
{
    std::memcpy(header, h, kPageSize);
    signature = info.signature;
    decimals = info.decimals;
    unique = info.unique;
    expression = info.expression;
    // setLayout sizes the cursor and scratch buffers before any page is read.
    setLayout(info.layout);
    stamp = stampOf(h);
    root = get32(h + kHdrRoot);
    freeHead = get32(h + kHdrFree);
}

}  // namespace platform::xbase
