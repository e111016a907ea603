/*
 * Keeps the page cache and file growth for Impl. The first page is mapped read-only, and decoded
 * pages sit in a vector indexed by offset / 1024. Raw reads are decoded and their child links
 * checked. New pages come from the free list or from the end of the file. flush() writes the dirty
 * pages at descending offsets, then the header with the next change stamp.
 */
#include "platform/xbase/ntx_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

void NtxIndex::Impl::mapHeader()
{
    // A failed mmap throws nothing and leaves mapped as it was.
    void *m = ::mmap(nullptr, kPageSize, PROT_READ, MAP_SHARED, fd, 0);
    if (m != MAP_FAILED)
        mapped = static_cast<const std::uint8_t *>(m);
}

void NtxIndex::Impl::dropCache()
{
    cache.clear();
    cached = 0;
    dirty.clear();
    modified = false;
    // Bumping structure makes every cursor path and remembered count stale, because both are
    // compared against it.
    ++structure;
}

Page &NtxIndex::Impl::install(std::uint32_t off)
{
    // Example: offset 5120 lands in slot 5. The vector grows to at least double its size, so
    // growing page by page does not reallocate each time.
    const size_t n = off / kPageSize;
    if (n >= cache.size())
        cache.resize(std::max(n + 1, cache.size() * 2));
    if (!cache[n]) {
        cache[n] = std::make_unique<Page>();
        ++cached;
    }
    return *cache[n];
}

void NtxIndex::Impl::readRaw(std::uint32_t off, std::uint8_t *raw)
{
    if (optimistic)
        upgrade();
    // errno is cleared so that a short read without an error reports damage rather than an I/O
    // fault.
    errno = 0;
    if (!readFull(fd, raw, kPageSize, off))
        throw errno ? ioFault(errno) : damage(QStringLiteral("Seite %1 unvollständig").arg(off));
}

void NtxIndex::Impl::decodePage(const std::uint8_t *raw, std::uint32_t off, Page &p) const
{
    QString why;
    if (!layout.decode(raw, p, why))
        throw damage(QStringLiteral("Seite %1: %2").arg(off).arg(why));
    p.offset = off;
    if (!p.leaf) {
        for (int j = 0; j <= p.count; ++j) {
            // An inner page has count + 1 child links. Each must be a valid page and not the page
            // itself.
            const std::uint32_t c = get32(layout.slot(p, j));
            if (!validPage(c) || c == off)
                throw damage(QStringLiteral("Seite %1: Verweis %2").arg(off).arg(c));
        }
    }
}

Page &NtxIndex::Impl::newPage(bool leaf)
{
    std::uint32_t off = 0;
    if (freeHead != 0 && validPage(freeHead)) {
        std::uint32_t link = 0;
        bool usable = false;
        if (Page *c = cachedPage(freeHead)) {
            usable = c->free;
            link = c->link;
        } else {
            std::uint8_t raw[kPageSize];
            usable = readFull(fd, raw, kPageSize, freeHead) && layout.freeLink(raw, link);
        }
        // The free-list head is reused only when it reads as a free page whose link is 0 or
        // another valid page; otherwise the page is appended.
        if (usable && (link == 0 || (validPage(link) && link != freeHead))) {
            off = freeHead;
            freeHead = link;
        }
    }
    if (off == 0) {
        // The end is rounded up to a page boundary: a fileSize of 3000 gives a new page at 3072
        // and a size of 4096. Offsets must stay within 32 bits.
        const off_t end = (fileSize + kPageSize - 1) / kPageSize * kPageSize;
        if (end + kPageSize > off_t(UINT32_MAX))
            throw Fault{QStringLiteral("Die Indexdatei %1 ist zu groß.").arg(path)};
        fileSize = end + kPageSize;
        off = std::uint32_t(end);
        if (grownFrom == 0)
            grownFrom = end;
    }
    Page &p = install(off);
    p.offset = off;
    return resetPage(p, leaf);
}

Page &NtxIndex::Impl::resetPage(Page &p, bool leaf)
{
    p.free = false;
    p.link = 0;
    p.count = 0;
    p.leaf = leaf;
    std::memset(p.data, 0, sizeof p.data);
    markDirty(p);
    return p;
}

void NtxIndex::Impl::freePage(Page &p)
{
    p.free = true;
    p.link = freeHead;
    freeHead = p.offset;
    markDirty(p);
}

void NtxIndex::Impl::flush()
{
    std::uint8_t h[kPageSize];
    std::memcpy(h, header, kPageSize);
    const std::uint64_t next = stamp + 1;
    put16(h + kHdrVersion, std::uint16_t(next));
    // The stamp is split: the low 16 bits go to the version field and the rest to StampHigh.
    // Example: 0x12345 stores 0x2345 and 0x1.
    put32(h + kHdrStampHigh, std::uint32_t(next >> 16));
    put32(h + kHdrRoot, root);
    put32(h + kHdrFree, freeHead);
    // Pages at the end (new ones) first, so that a changed page never points
    // to one not yet written; the header, which makes it all current, last.
    std::sort(dirty.begin(), dirty.end(), std::greater<>());
    std::uint8_t raw[kPageSize];
    for (std::uint32_t off : dirty) {
        Page *p = cachedPage(off);
        if (!p)
            continue;
        layout.encode(*p, raw);
        if (!writeFull(fd, raw, kPageSize, off))
            throw growthFault(errno);
        p->dirty = false;
    }
    dirty.clear();
    if (!writeFull(fd, h, kPageSize, 0))
        throw ioFault(errno);
    grownFrom = 0;
    // header and stamp change only after every write succeeded, so a Fault leaves both as they
    // were before.
    std::memcpy(header, h, kPageSize);
    stamp = next;
    modified = false;
}

}  // namespace platform::xbase
