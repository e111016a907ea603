#pragma once
// The inside of an NTX handle, shared by the files that implement it: the
// page cache, page allocation and flush (ntx_cache.cpp), the header and the
// locks around each operation (ntx_lock.cpp), reading the tree with the
// cursor (ntx_walk.cpp) and changing it (ntx_edit.cpp). Only the engine
// includes it.

#include "platform/xbase/locks.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/ntx_format.h"
#include "platform/xbase/ntx_page.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::xbase {

namespace ntx {
// The byte locked for reading (shared) and writing (exclusive) the tree:
// where classic programs lock an NTX file they change.
inline constexpr off_t kTreeLockOffset = kNtxLockOffset;
// Pages kept between operations; the cache is dropped at the start of an
// operation once it has grown beyond this.
inline constexpr size_t kCacheLimit = 8192;

// Thrown when an unlocked read finds that another handle changed the file:
// the operation starts again under the lock.
struct Restart {};

inline off_t fileSizeOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

}  // namespace ntx

using namespace ntx;

struct NtxIndex::Impl {
    enum class State { None, Bof, Eof, Entry };
    struct Step {
        std::uint32_t page;
        int index;  // the item, or on the way down the child taken
    };
    struct Cursor {
        State state = State::None;
        std::vector<Step> path;
        std::uint64_t pathStructure = 0;
        QByteArray key;
        std::uint32_t recNo = 0;
    };

    QString path;
    int fd = -1;
    bool exclusive = false;
    bool readOnly = false;
    int lockTimeoutMs = 10000;

    PageLayout layout;
    std::uint16_t signature = kSignature;
    int decimals = 0;
    bool unique = false;
    QString expression;
    int minFill = 1;

    std::uint8_t header[kPageSize] = {};  // as last read or written
    std::uint64_t stamp = 0;
    std::uint32_t root = 0;
    std::uint32_t freeHead = 0;
    off_t fileSize = 0;
    off_t grownFrom = 0;  // where this handle's unwritten new pages begin (0: none)

    std::vector<std::unique_ptr<Page>> cache;  // by page number
    size_t cached = 0;
    std::vector<std::uint32_t> dirty;
    bool modified = false;

    int depth = 0;  // nesting of lock sections and operations
    bool sectionWrite = false;
    bool locked = false;      // the range lock is held
    bool optimistic = false;  // reading cached pages without the lock

    std::uint64_t structure = 1;  // bumped by every change seen
    Cursor cur;
    Cursor saved;
    Cursor spare;
    std::vector<Step> work;
    std::vector<std::uint8_t> scratch;
    QByteArray keyBuf;
    QByteArray median;
    QByteArray emptyKey;
    qint64 countValue = -1;
    std::uint64_t countStructure = 0;

    QString error;

    // The header page mapped read-only: the change counter is checked on every
    // operation of a shared handle, and a mapping costs no system call. The
    // engine never shortens an index file in place (a new one is renamed over
    // it), so the mapped page stays backed by the file.
    const std::uint8_t *mapped = nullptr;

    ~Impl()
    {
        if (mapped)
            ::munmap(const_cast<std::uint8_t *>(mapped), kPageSize);
        if (fd >= 0)
            ::close(fd);
    }

    void mapHeader();

    // --- messages -----------------------------------------------------------
    Fault damage(const QString &detail) const { return ntx::damage(path, detail); }
    // A page write failed (a full disk, a file size limit): the new pages at
    // the end, written first, go again, so the file stays as the header
    // describes it.
    Fault growthFault(int err);
    Fault ioFault(int err) const;

    // --- geometry and header --------------------------------------------------
    void setLayout(const PageLayout &l);

    static std::uint64_t stampOf(const std::uint8_t *h)
    {
        return (std::uint64_t(get32(h + kHdrStampHigh)) << 16) | get16(h + kHdrVersion);
    }

    bool validPage(std::uint32_t off) const
    {
        return off >= std::uint32_t(kPageSize) && off % kPageSize == 0 && off_t(off) + kPageSize <= fileSize;
    }

    void readHeader(std::uint8_t *h) const;

    // Takes over a header another handle wrote: same geometry, new root.
    void adoptHeader(const std::uint8_t *h);

    // Whether the header differs from the one the cache belongs to.
    bool headerChanged(const std::uint8_t *h) const
    {
        return stampOf(h) != stamp || std::memcmp(h, header, kHdrExpr) != 0;
    }

    // Under the lock: takes over another handle's changes; true when there were any.
    bool refreshLocked();

    void dropCache();

    // --- locking ----------------------------------------------------------------
    void takeLock(bool write);

    void releaseLock();

    void beginOp(bool write, bool holdLock);

    // An unlocked read needs a page from the file: take the lock, and start
    // over when the tree changed meanwhile.
    void upgrade();

    void endOp()
    {
        if (depth == 1 && sectionWrite && modified)
            flush();
        release();
    }

    void release();

    // Forgets the changes not written yet (after a failure).
    void discardChanges();

    template <typename R, typename F>
    R run(bool write, R failed, F &&body)
    {
        error.clear();
        saveCursor();
        bool begun = false;
        try {
            beginOp(write, false);
            begun = true;
            R result;
            for (;;) {
                try {
                    result = body();
                    break;
                } catch (const Restart &) {
                    restoreCursor();
                }
            }
            endOp();
            return result;
        } catch (const Fault &f) {
            error = f.message;
            discardChanges();
            restoreCursor();
            if (begun)
                release();
            return failed;
        }
    }

    bool lockSection(bool write);

    // Copies without allocating: the key buffers keep their size.
    void copyCursor(Cursor &to, const Cursor &from) const
    {
        to.state = from.state;
        // Step by step: the steps were just stored one by one, and a wider
        // load of them waits until those stores have left the core.
        to.path.resize(from.path.size());
        for (size_t i = 0; i < from.path.size(); ++i)
            to.path[i] = from.path[i];
        to.pathStructure = from.pathStructure;
        to.recNo = from.recNo;
        std::memcpy(to.key.data(), from.key.constData(), size_t(layout.keyWidth));
    }
    void saveCursor() { copyCursor(saved, cur); }
    void restoreCursor() { copyCursor(cur, saved); }

    // --- pages ------------------------------------------------------------------
    std::uint8_t *slot(Page &p, int i) const { return layout.slot(p, i); }
    std::uint32_t child(Page &p, int i) const { return get32(slot(p, i)); }

    int compareEntry(const std::uint8_t *s, const char *key, std::uint32_t recNo) const
    {
        const int c = std::memcmp(s + 8, key, size_t(layout.keyWidth));
        if (c != 0)
            return c;
        const std::uint32_t r = get32(s + 4);
        return r < recNo ? -1 : (r > recNo ? 1 : 0);
    }

    Page *cachedPage(std::uint32_t off) const
    {
        const size_t n = off / kPageSize;
        return n < cache.size() ? cache[n].get() : nullptr;
    }

    Page &install(std::uint32_t off);

    void readRaw(std::uint32_t off, std::uint8_t *raw);

    Page &page(std::uint32_t off)
    {
        if (!validPage(off))
            throw damage(QStringLiteral("Seitenverweis %1 außerhalb der Datei").arg(off));
        if (Page *p = cachedPage(off)) {
            if (p->free)
                throw damage(QStringLiteral("Verweis auf die freie Seite %1").arg(off));
            return *p;
        }
        std::uint8_t raw[kPageSize];
        readRaw(off, raw);
        Page &p = install(off);
        try {
            decodePage(raw, off, p);
        } catch (...) {
            cache[off / kPageSize].reset();
            --cached;
            throw;
        }
        return p;
    }

    void decodePage(const std::uint8_t *raw, std::uint32_t off, Page &p) const;

    void markDirty(Page &p)
    {
        if (!p.dirty) {
            p.dirty = true;
            dirty.push_back(p.offset);
        }
        modified = true;
    }

    // A page for new items: the head of the free list when it reads as a free
    // page with a sound link, else a new page at the end of the file.
    Page &newPage(bool leaf);

    Page &resetPage(Page &p, bool leaf);

    void freePage(Page &p);

    void flush();

    // --- cursor -------------------------------------------------------------------
    void setCurrent(Page &p, int i)
    {
        const std::uint8_t *s = slot(p, i);
        std::memcpy(cur.key.data(), s + 8, size_t(layout.keyWidth));
        cur.recNo = get32(s + 4);
        cur.state = State::Entry;
        cur.pathStructure = structure;
    }

    void pushStep(std::vector<Step> &path, std::uint32_t off, int index)
    {
        if (path.size() >= size_t(kMaxDepth))
            throw damage(QStringLiteral("Baum zu tief oder zyklisch"));
        path.push_back({off, index});
    }

    void descendLeft(std::uint32_t off);

    void descendRight(std::uint32_t off);

    // The path ends in a gap; the entry after it is the current one.
    bool settleForward();

    // The path ends in a gap; the entry before it is the current one.
    bool settleBackward();

    // Positions on the first entry for which before() is false.
    template <typename Before>
    bool lowerBound(Before before)
    {
        cur.path.clear();
        std::uint32_t off = root;
        for (;;) {
            Page &p = page(off);
            int lo = 0;
            int hi = p.count;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (before(slot(p, mid)))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            pushStep(cur.path, off, lo);
            if (p.leaf)
                break;
            off = child(p, lo);
        }
        return settleForward();
    }

    bool first();

    bool last();

    enum class Found { Same, Moved, Gone };
    // Finds the current entry again after the tree changed.
    Found reposition();

    bool standsOn(const char *key, std::uint32_t recNo) const;

    // Positions on the entry (key, recNo); false when there is none. Equal
    // keys may stand in any record order (other writers keep them in the
    // order they were added): the search by key and record number finds the
    // entry at once in a run in record order, as this engine writes them;
    // else the run of equal keys is walked. Without the entry the cursor ends
    // where it would go by record number (or at eof).
    bool locate(const char *key, std::uint32_t recNo);

    // One entry on from the current one, whose path is up to date.
    bool advance();

    // A step to a neighbour in the same leaf, when the path is up to date
    // and the leaf at hand: it reads no page and cannot fail, so a walk under
    // exclusive use or a held lock takes it without the bookkeeping of run().
    bool stepInLeaf(bool forward)
    {
        if ((!exclusive && depth == 0) || cur.state != State::Entry || cur.pathStructure != structure ||
            cur.path.empty())
            return false;
        Step &s = cur.path.back();
        Page *p = cachedPage(s.page);
        const int to = s.index + (forward ? 1 : -1);
        if (!p || p->free || !p->leaf || to < 0 || to >= p->count)
            return false;
        s.index = to;
        setCurrent(*p, to);
        error.clear();
        return true;
    }

    bool next();

    bool prev();

    const char *padKey(QByteArrayView key);

    Seek seekPrefix(QByteArrayView key);

    Seek seekLast(QByteArrayView key);

    bool prevFromHere();

    Seek seekEntry(QByteArrayView key, std::uint32_t recNo);

    // --- maintenance -------------------------------------------------------------
    // Index of the first item not before (key, recNo) in page p. Among equal
    // keys out of record order the answer is some place in their run: any
    // place there keeps the keys in order.
    int search(Page &p, const char *key, std::uint32_t recNo) const
    {
        int lo = 0;
        int hi = p.count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (compareEntry(layout.slot(p, mid), key, recNo) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    bool containsKey(const char *key);

    void insertSlot(Page &p, int i, std::uint32_t left, std::uint32_t recNo, const char *key);

    void removeSlot(Page &p, int i);

    void changed(int delta);

    bool insert(QByteArrayView keyView, std::uint32_t recNo);

    bool remove(QByteArrayView keyView, std::uint32_t recNo);

    // Brings pages on the work path that fell below the minimum back to it,
    // by merging with or borrowing from a sibling.
    void rebalance();

    // --- whole-tree walks ---------------------------------------------------------
    // Checks every page once: order of all entries, equal depth of the leaves,
    // no page reached twice. Reads past the cache so a big file does not fill it.
    qint64 verify();

    qint64 count();

    // --- opening -------------------------------------------------------------------
    void takeHeader(const std::uint8_t *h, const HeaderInfo &info);
};

}  // namespace platform::xbase
