#include "platform/xbase/ntx.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/locks.h"
#include "platform/xbase/ntx_format.h"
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
// The handle

namespace {

// The byte locked for reading (shared) and writing (exclusive) the tree:
// where classic programs lock an NTX file they change.
constexpr off_t kTreeLockOffset = kNtxLockOffset;
// Pages kept between operations; the cache is dropped at the start of an
// operation once it has grown beyond this.
constexpr size_t kCacheLimit = 8192;

// Thrown when an unlocked read finds that another handle changed the file:
// the operation starts again under the lock.
struct Restart {};

off_t fileSizeOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

}  // namespace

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

    void mapHeader()
    {
        void *m = ::mmap(nullptr, kPageSize, PROT_READ, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED)
            mapped = static_cast<const std::uint8_t *>(m);
    }

    // --- messages -----------------------------------------------------------
    Fault damage(const QString &detail) const { return ntx::damage(path, detail); }
    // A page write failed (a full disk, a file size limit): the new pages at
    // the end, written first, go again, so the file stays as the header
    // describes it.
    Fault growthFault(int err)
    {
        if (grownFrom != 0)
            while (::ftruncate(fd, grownFrom) != 0 && errno == EINTR) {
            }
        grownFrom = 0;
        return ioFault(err);
    }
    Fault ioFault(int err) const
    {
        return {QStringLiteral("Die Indexdatei %1 kann nicht gelesen oder geschrieben werden: %2")
                    .arg(path, QString::fromLocal8Bit(strerror(err)))};
    }

    // --- geometry and header --------------------------------------------------
    void setLayout(const PageLayout &l)
    {
        layout = l;
        minFill = std::max(1, std::min<int>(l.halfPage, l.maxItems / 2));
        scratch.assign(size_t(2 * l.maxItems + 4) * size_t(l.itemSize), 0);
        keyBuf.fill(' ', l.keyWidth);
        median.resize(l.keyWidth + 4);
        cur.key.resize(l.keyWidth);
        saved.key.resize(l.keyWidth);
        spare.key.resize(l.keyWidth);
    }

    static std::uint64_t stampOf(const std::uint8_t *h)
    {
        return (std::uint64_t(get32(h + kHdrStampHigh)) << 16) | get16(h + kHdrVersion);
    }

    bool validPage(std::uint32_t off) const
    {
        return off >= std::uint32_t(kPageSize) && off % kPageSize == 0 && off_t(off) + kPageSize <= fileSize;
    }

    void readHeader(std::uint8_t *h) const
    {
        if (mapped) {
            std::memcpy(h, mapped, kPageSize);
            return;
        }
        if (!readFull(fd, h, kPageSize, 0))
            throw errno ? ioFault(errno) : damage(QStringLiteral("Kopf unvollständig"));
    }

    // Takes over a header another handle wrote: same geometry, new root.
    void adoptHeader(const std::uint8_t *h)
    {
        HeaderInfo info;
        QString why;
        if (!parseHeader(h, info, why))
            throw damage(why);
        if (info.layout.keyWidth != layout.keyWidth || info.layout.maxItems != layout.maxItems)
            throw damage(QStringLiteral("Aufbau geändert"));
        std::memcpy(header, h, kPageSize);
        stamp = stampOf(h);
        root = get32(h + kHdrRoot);
        freeHead = get32(h + kHdrFree);
        unique = info.unique;
        fileSize = fileSizeOf(fd);
        dropCache();
        if (!validPage(root))
            throw damage(QStringLiteral("Wurzel %1 außerhalb der Datei").arg(root));
    }

    // Whether the header differs from the one the cache belongs to.
    bool headerChanged(const std::uint8_t *h) const
    {
        return stampOf(h) != stamp || std::memcmp(h, header, kHdrExpr) != 0;
    }

    // Under the lock: takes over another handle's changes; true when there were any.
    bool refreshLocked()
    {
        std::uint8_t h[kPageSize];
        readHeader(h);
        if (!headerChanged(h))
            return false;
        adoptHeader(h);
        return true;
    }

    void dropCache()
    {
        cache.clear();
        cached = 0;
        dirty.clear();
        modified = false;
        ++structure;
    }

    // --- locking ----------------------------------------------------------------
    void takeLock(bool write)
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + milliseconds(lockTimeoutMs);
        auto pause = microseconds(20);
        while (!lockRange(fd, kTreeLockOffset, 1, write, false)) {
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

    void releaseLock()
    {
        if (locked)
            unlockRange(fd, kTreeLockOffset, 1);
        locked = false;
        optimistic = false;
    }

    void beginOp(bool write, bool holdLock)
    {
        if (depth > 0) {
            if (write && !sectionWrite)
                throw Fault{QStringLiteral("Die Indexdatei %1 ist nur zum Lesen gesperrt.").arg(path)};
            ++depth;
            return;
        }
        if (write && readOnly)
            throw Fault{QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(path)};
        if (cached > kCacheLimit)
            dropCache();
        if (!exclusive) {
            if (!write && !holdLock) {
                // Most reads find the counter unchanged and need no page from
                // the file: they run on the cache without taking the lock.
                std::uint8_t h[kPageSize];
                readHeader(h);
                optimistic = !headerChanged(h);
            }
            if (!optimistic) {
                takeLock(write);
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

    // An unlocked read needs a page from the file: take the lock, and start
    // over when the tree changed meanwhile.
    void upgrade()
    {
        optimistic = false;
        takeLock(false);
        if (refreshLocked())
            throw Restart{};
    }

    void endOp()
    {
        if (depth == 1 && sectionWrite && modified)
            flush();
        release();
    }

    void release()
    {
        if (depth > 0 && --depth == 0) {
            releaseLock();
            sectionWrite = false;
        }
    }

    // Forgets the changes not written yet (after a failure).
    void discardChanges()
    {
        if (!modified && dirty.empty())
            return;
        root = get32(header + kHdrRoot);
        freeHead = get32(header + kHdrFree);
        fileSize = fileSizeOf(fd);
        grownFrom = 0;
        dropCache();
    }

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

    bool lockSection(bool write)
    {
        error.clear();
        try {
            beginOp(write, true);
            return true;
        } catch (const Fault &f) {
            error = f.message;
            return false;
        }
    }

    // Copies without allocating: the key buffers keep their size.
    void copyCursor(Cursor &to, const Cursor &from) const
    {
        to.state = from.state;
        to.path.assign(from.path.begin(), from.path.end());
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

    Page &install(std::uint32_t off)
    {
        const size_t n = off / kPageSize;
        if (n >= cache.size())
            cache.resize(std::max(n + 1, cache.size() * 2));
        if (!cache[n]) {
            cache[n] = std::make_unique<Page>();
            ++cached;
        }
        return *cache[n];
    }

    void readRaw(std::uint32_t off, std::uint8_t *raw)
    {
        if (optimistic)
            upgrade();
        errno = 0;
        if (!readFull(fd, raw, kPageSize, off))
            throw errno ? ioFault(errno) : damage(QStringLiteral("Seite %1 unvollständig").arg(off));
    }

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

    void decodePage(const std::uint8_t *raw, std::uint32_t off, Page &p) const
    {
        QString why;
        if (!layout.decode(raw, p, why))
            throw damage(QStringLiteral("Seite %1: %2").arg(off).arg(why));
        p.offset = off;
        if (!p.leaf) {
            for (int j = 0; j <= p.count; ++j) {
                const std::uint32_t c = get32(layout.slot(p, j));
                if (!validPage(c) || c == off)
                    throw damage(QStringLiteral("Seite %1: Verweis %2").arg(off).arg(c));
            }
        }
    }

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
    Page &newPage(bool leaf)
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
            if (usable && (link == 0 || (validPage(link) && link != freeHead))) {
                off = freeHead;
                freeHead = link;
            }
        }
        if (off == 0) {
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

    Page &resetPage(Page &p, bool leaf)
    {
        p.free = false;
        p.link = 0;
        p.count = 0;
        p.leaf = leaf;
        std::memset(p.data, 0, sizeof p.data);
        markDirty(p);
        return p;
    }

    void freePage(Page &p)
    {
        p.free = true;
        p.link = freeHead;
        freeHead = p.offset;
        markDirty(p);
    }

    void flush()
    {
        std::uint8_t h[kPageSize];
        std::memcpy(h, header, kPageSize);
        const std::uint64_t next = stamp + 1;
        put16(h + kHdrVersion, std::uint16_t(next));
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
        std::memcpy(header, h, kPageSize);
        stamp = next;
        modified = false;
    }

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

    void descendLeft(std::uint32_t off)
    {
        for (;;) {
            Page &p = page(off);
            pushStep(cur.path, off, 0);
            if (p.leaf)
                return;
            off = child(p, 0);
        }
    }

    void descendRight(std::uint32_t off)
    {
        for (;;) {
            Page &p = page(off);
            pushStep(cur.path, off, p.count);
            if (p.leaf)
                return;
            off = child(p, p.count);
        }
    }

    // The path ends in a gap; the entry after it is the current one.
    bool settleForward()
    {
        while (!cur.path.empty()) {
            const Step s = cur.path.back();
            Page &p = page(s.page);
            if (s.index < p.count) {
                setCurrent(p, s.index);
                return true;
            }
            cur.path.pop_back();
        }
        cur.state = State::Eof;
        return false;
    }

    // The path ends in a gap; the entry before it is the current one.
    bool settleBackward()
    {
        while (!cur.path.empty()) {
            Step &s = cur.path.back();
            if (s.index > 0) {
                --s.index;
                setCurrent(page(s.page), s.index);
                return true;
            }
            cur.path.pop_back();
        }
        cur.state = State::Bof;
        return false;
    }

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

    bool first()
    {
        cur.path.clear();
        descendLeft(root);
        return settleForward();
    }

    bool last()
    {
        cur.path.clear();
        descendRight(root);
        if (settleBackward())
            return true;
        cur.state = State::Eof;
        return false;
    }

    enum class Found { Same, Moved, Gone };
    // Finds the current entry again after the tree changed.
    Found reposition()
    {
        if (cur.state != State::Entry || cur.pathStructure == structure)
            return Found::Same;
        std::memcpy(keyBuf.data(), cur.key.constData(), size_t(layout.keyWidth));
        if (locate(keyBuf.constData(), cur.recNo))
            return Found::Same;
        return cur.state == State::Entry ? Found::Moved : Found::Gone;
    }

    bool standsOn(const char *key, std::uint32_t recNo) const
    {
        return cur.state == State::Entry && cur.recNo == recNo &&
               std::memcmp(cur.key.constData(), key, size_t(layout.keyWidth)) == 0;
    }

    // Positions on the entry (key, recNo); false when there is none. Equal
    // keys may stand in any record order (other writers keep them in the
    // order they were added): the search by key and record number finds the
    // entry at once in a run in record order, as this engine writes them;
    // else the run of equal keys is walked. Without the entry the cursor ends
    // where it would go by record number (or at eof).
    bool locate(const char *key, std::uint32_t recNo)
    {
        const auto byEntry = [&](const std::uint8_t *s) { return compareEntry(s, key, recNo) < 0; };
        if (lowerBound(byEntry) && standsOn(key, recNo))
            return true;
        const size_t n = size_t(layout.keyWidth);
        bool on = lowerBound([&](const std::uint8_t *s) { return std::memcmp(s + 8, key, n) < 0; });
        for (; on && std::memcmp(cur.key.constData(), key, n) == 0; on = advance())
            if (cur.recNo == recNo)
                return true;
        lowerBound(byEntry);
        return false;
    }

    // One entry on from the current one, whose path is up to date.
    bool advance()
    {
        Step &s = cur.path.back();
        Page &p = page(s.page);
        ++s.index;
        if (!p.leaf)
            descendLeft(child(p, s.index));
        return settleForward();
    }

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

    bool next()
    {
        switch (cur.state) {
        case State::None:
        case State::Bof:
            return first();
        case State::Eof:
            return false;
        case State::Entry:
            break;
        }
        switch (reposition()) {
        case Found::Moved:
            return true;
        case Found::Gone:
            return false;
        case Found::Same:
            break;
        }
        return advance();
    }

    bool prev()
    {
        switch (cur.state) {
        case State::None:
        case State::Eof:
            return last();
        case State::Bof:
            return false;
        case State::Entry:
            break;
        }
        if (reposition() == Found::Gone)
            return last();
        return prevFromHere();
    }

    const char *padKey(QByteArrayView key)
    {
        char *k = keyBuf.data();
        const size_t n = size_t(std::min<qsizetype>(key.size(), layout.keyWidth));
        std::memcpy(k, key.data(), n);
        std::memset(k + n, ' ', size_t(layout.keyWidth) - n);
        return k;
    }

    Seek seekPrefix(QByteArrayView key)
    {
        const size_t n = size_t(std::min<qsizetype>(key.size(), layout.keyWidth));
        const char *k = key.data();
        if (!lowerBound([&](const std::uint8_t *s) { return std::memcmp(s + 8, k, n) < 0; }))
            return Seek::Eof;
        return std::memcmp(cur.key.constData(), k, n) == 0 ? Seek::Found : Seek::After;
    }

    Seek seekLast(QByteArrayView key)
    {
        const size_t n = size_t(std::min<qsizetype>(key.size(), layout.keyWidth));
        const char *k = key.data();
        const bool after = lowerBound([&](const std::uint8_t *s) { return std::memcmp(s + 8, k, n) <= 0; });
        const bool back = after ? prevFromHere() : last();
        if (back && std::memcmp(cur.key.constData(), k, n) == 0)
            return Seek::Found;
        return seekPrefix(key);
    }

    bool prevFromHere()
    {
        const Step s = cur.path.back();
        Page &p = page(s.page);
        if (!p.leaf)
            descendRight(child(p, s.index));
        return settleBackward();
    }

    Seek seekEntry(QByteArrayView key, std::uint32_t recNo)
    {
        if (locate(padKey(key), recNo))
            return Seek::Found;
        return cur.state == State::Entry ? Seek::After : Seek::Eof;
    }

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

    bool containsKey(const char *key)
    {
        std::uint32_t off = root;
        for (int level = 0;; ++level) {
            if (level >= kMaxDepth)
                throw damage(QStringLiteral("Baum zu tief oder zyklisch"));
            Page &p = page(off);
            const int i = search(p, key, 0);
            if (i < p.count && std::memcmp(slot(p, i) + 8, key, size_t(layout.keyWidth)) == 0)
                return true;
            if (p.leaf)
                return false;
            off = child(p, i);
        }
    }

    void insertSlot(Page &p, int i, std::uint32_t left, std::uint32_t recNo, const char *key)
    {
        const int size = layout.itemSize;
        std::memmove(slot(p, i + 1), slot(p, i), size_t(p.count - i + 1) * size_t(size));
        std::uint8_t *s = slot(p, i);
        put32(s, left);
        put32(s + 4, recNo);
        std::memcpy(s + 8, key, size_t(layout.keyWidth));
        ++p.count;
        markDirty(p);
    }

    void removeSlot(Page &p, int i)
    {
        std::memmove(slot(p, i), slot(p, i + 1), size_t(p.count - i) * size_t(layout.itemSize));
        --p.count;
        markDirty(p);
    }

    void changed(int delta)
    {
        const bool countKnown = countValue >= 0 && countStructure == structure;
        ++structure;
        if (countKnown) {
            countValue += delta;
            countStructure = structure;
        }
    }

    bool insert(QByteArrayView keyView, std::uint32_t recNo)
    {
        if (recNo == 0)
            throw Fault{QStringLiteral("Satznummer 0 in der Indexdatei %1.").arg(path)};
        const char *key = padKey(keyView);
        if (unique && containsKey(key))
            return false;
        work.clear();
        std::uint32_t off = root;
        for (;;) {
            Page &p = page(off);
            const int i = search(p, key, recNo);
            if (i < p.count && compareEntry(slot(p, i), key, recNo) == 0)
                return false;
            pushStep(work, off, i);
            if (p.leaf)
                break;
            off = child(p, i);
        }
        insertSlot(page(work.back().page), work.back().index, 0, recNo, key);
        for (size_t level = work.size() - 1;; --level) {
            Page &p = page(work[level].page);
            if (p.count <= layout.maxItems)
                break;
            // Split around the middle item, which moves up.
            const int mid = p.count / 2;
            Page &right = newPage(p.leaf);
            right.count = std::uint16_t(p.count - mid - 1);
            std::memcpy(right.data, slot(p, mid + 1), size_t(right.count + 1) * size_t(layout.itemSize));
            std::memcpy(median.data(), slot(p, mid) + 4, size_t(layout.keyWidth) + 4);
            p.count = std::uint16_t(mid);
            markDirty(p);
            const std::uint32_t upRec = get32(reinterpret_cast<const std::uint8_t *>(median.constData()));
            const char *upKey = median.constData() + 4;
            if (level == 0) {
                Page &top = newPage(false);
                insertSlot(top, 0, p.offset, upRec, upKey);
                put32(slot(top, 1), right.offset);
                root = top.offset;
                break;
            }
            Page &parent = page(work[level - 1].page);
            const int ci = work[level - 1].index;
            insertSlot(parent, ci, p.offset, upRec, upKey);
            put32(slot(parent, ci + 1), right.offset);
        }
        changed(+1);
        return true;
    }

    bool remove(QByteArrayView keyView, std::uint32_t recNo)
    {
        const char *key = padKey(keyView);
        work.clear();
        std::uint32_t off = root;
        for (;;) {
            Page &p = page(off);
            const int i = search(p, key, recNo);
            pushStep(work, off, i);
            if (i < p.count && compareEntry(slot(p, i), key, recNo) == 0)
                break;
            if (p.leaf) {
                // Not where record order puts it: look through its run of
                // equal keys; the cursor's path has the form of ours.
                copyCursor(spare, cur);
                const bool found = locate(key, recNo);
                if (found)
                    work.assign(cur.path.begin(), cur.path.end());
                copyCursor(cur, spare);
                if (!found)
                    return false;
                break;
            }
            off = child(p, i);
        }
        Page &hit = page(work.back().page);
        const int i = work.back().index;
        if (hit.leaf) {
            removeSlot(hit, i);
        } else {
            // An interior entry gives way to its predecessor, the last entry
            // of the leaf at the right end of its left subtree.
            off = child(hit, i);
            for (;;) {
                Page &p = page(off);
                pushStep(work, off, p.count);
                if (p.leaf)
                    break;
                off = child(p, p.count);
            }
            Page &leaf = page(work.back().page);
            if (leaf.count == 0)
                throw damage(QStringLiteral("leere Seite %1").arg(leaf.offset));
            std::memcpy(slot(hit, i) + 4, slot(leaf, leaf.count - 1) + 4, size_t(layout.keyWidth) + 4);
            markDirty(hit);
            removeSlot(leaf, leaf.count - 1);
        }
        rebalance();
        changed(-1);
        return true;
    }

    // Brings pages on the work path that fell below the minimum back to it,
    // by merging with or borrowing from a sibling.
    void rebalance()
    {
        const size_t size = size_t(layout.itemSize);
        for (size_t level = work.size() - 1; level > 0; --level) {
            if (page(work[level].page).count >= minFill)
                break;
            Page &parent = page(work[level - 1].page);
            if (parent.count == 0)
                throw damage(QStringLiteral("leere Seite %1").arg(parent.offset));
            const int li = std::max(0, work[level - 1].index - 1);
            Page &left = page(child(parent, li));
            Page &right = page(child(parent, li + 1));
            if (left.leaf != right.leaf)
                throw damage(QStringLiteral("ungleich tiefe Zweige unter Seite %1").arg(parent.offset));
            // left's items, the separator over left's rightmost child, right's items
            std::uint8_t *seq = scratch.data();
            std::memcpy(seq, left.data, size_t(left.count) * size);
            std::uint8_t *sep = seq + size_t(left.count) * size;
            put32(sep, child(left, left.count));
            std::memcpy(sep + 4, slot(parent, li) + 4, size - 4);
            std::memcpy(sep + size, right.data, size_t(right.count + 1) * size);
            const int total = left.count + right.count + 1;
            if (total <= layout.maxItems) {
                std::memcpy(left.data, seq, size_t(total + 1) * size);
                left.count = std::uint16_t(total);
                markDirty(left);
                removeSlot(parent, li);
                put32(slot(parent, li), left.offset);
                freePage(right);
                continue;
            }
            const int nl = total / 2;
            std::memcpy(left.data, seq, size_t(nl + 1) * size);
            left.count = std::uint16_t(nl);
            std::memcpy(slot(parent, li) + 4, seq + size_t(nl) * size + 4, size - 4);
            right.count = std::uint16_t(total - nl - 1);
            std::memcpy(right.data, seq + size_t(nl + 1) * size, size_t(right.count + 1) * size);
            markDirty(left);
            markDirty(right);
            markDirty(parent);
            break;
        }
        Page &top = page(root);
        if (!top.leaf && top.count == 0) {
            root = child(top, 0);
            freePage(top);
        }
    }

    // --- whole-tree walks ---------------------------------------------------------
    // Checks every page once: order of all entries, equal depth of the leaves,
    // no page reached twice. Reads past the cache so a big file does not fill it.
    qint64 verify()
    {
        std::vector<Page> levels(kMaxDepth);
        std::vector<bool> seen(size_t(fileSize / kPageSize) + 1, false);
        QByteArray last(layout.keyWidth, '\0');
        bool any = false;
        int leafDepth = -1;
        qint64 total = 0;
        std::uint8_t raw[kPageSize];
        // Equal keys may stand in any record order.
        auto order = [&](Page &p, int i) {
            const std::uint8_t *s = slot(p, i);
            if (any && std::memcmp(s + 8, last.constData(), size_t(layout.keyWidth)) < 0)
                throw damage(QStringLiteral("Schlüsselreihenfolge auf Seite %1").arg(p.offset));
            std::memcpy(last.data(), s + 8, size_t(layout.keyWidth));
            any = true;
            ++total;
        };
        auto walk = [&](auto &self, std::uint32_t off, int d) -> void {
            if (d >= kMaxDepth)
                throw damage(QStringLiteral("Baum zu tief"));
            if (!validPage(off))
                throw damage(QStringLiteral("Seitenverweis %1 außerhalb der Datei").arg(off));
            if (seen[off / kPageSize])
                throw damage(QStringLiteral("Seite %1 mehrfach verwendet").arg(off));
            seen[off / kPageSize] = true;
            Page &p = levels[size_t(d)];
            readRaw(off, raw);
            decodePage(raw, off, p);
            if (p.count == 0 && (d > 0 || !p.leaf))
                throw damage(QStringLiteral("leere Seite %1").arg(off));
            if (p.leaf) {
                if (leafDepth < 0)
                    leafDepth = d;
                else if (leafDepth != d)
                    throw damage(QStringLiteral("ungleich tiefe Zweige"));
                for (int i = 0; i < p.count; ++i)
                    order(p, i);
                return;
            }
            for (int i = 0; i <= p.count; ++i) {
                self(self, child(p, i), d + 1);
                if (i < p.count)
                    order(p, i);
            }
        };
        walk(walk, root, 0);
        return total;
    }

    qint64 count()
    {
        if (countValue >= 0 && countStructure == structure)
            return countValue;
        qint64 total = 0;
        // A page reached twice (only in a file opened without the check)
        // would make the walk exponential.
        std::vector<bool> seen(size_t(fileSize / kPageSize) + 1, false);
        auto walk = [&](auto &self, std::uint32_t off, int d) -> void {
            if (d >= kMaxDepth)
                throw damage(QStringLiteral("Baum zu tief oder zyklisch"));
            Page &p = page(off);
            if (seen[off / kPageSize])
                throw damage(QStringLiteral("Seite %1 mehrfach verwendet").arg(off));
            seen[off / kPageSize] = true;
            total += p.count;
            if (!p.leaf)
                for (int i = 0; i <= p.count; ++i)
                    self(self, child(p, i), d + 1);
        };
        walk(walk, root, 0);
        countValue = total;
        countStructure = structure;
        return total;
    }

    // --- opening -------------------------------------------------------------------
    void takeHeader(const std::uint8_t *h, const HeaderInfo &info)
    {
        std::memcpy(header, h, kPageSize);
        signature = info.signature;
        decimals = info.decimals;
        unique = info.unique;
        expression = info.expression;
        setLayout(info.layout);
        stamp = stampOf(h);
        root = get32(h + kHdrRoot);
        freeHead = get32(h + kHdrFree);
    }
};

// ---------------------------------------------------------------------------

NtxIndex::NtxIndex(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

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
    const int fd = ::open(nativePath(resolved).constData(), (options.readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("Die Indexdatei %1 kann nicht geöffnet werden: %2")
                        .arg(resolved, QString::fromLocal8Bit(strerror(errno))));
    auto d = std::make_unique<Impl>();
    d->fd = fd;
    d->path = resolved;
    d->exclusive = options.exclusive;
    d->readOnly = options.readOnly;
    d->lockTimeoutMs = options.lockTimeoutMs;
    if (!holdInUse(fd, options.exclusive, resolved, !options.readOnly))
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
        if (options.expectedKeyWidth >= 0 && info.layout.keyWidth != options.expectedKeyWidth)
            throw Fault{QStringLiteral("Die Schlüssellänge der Indexdatei %1 (%2) passt nicht zum "
                                       "Schlüsselausdruck (%3).")
                            .arg(resolved)
                            .arg(info.layout.keyWidth)
                            .arg(options.expectedKeyWidth)};
        d->takeHeader(h, info);
        if (options.verify && !d->validPage(d->root))
            throw d->damage(QStringLiteral("Wurzel %1 außerhalb der Datei").arg(d->root));
        if (options.verify) {
            d->countValue = d->verify();
            d->countStructure = d->structure;
        }
        d->releaseLock();
    } catch (const Fault &f) {
        return fail(f.message);
    }
    return std::unique_ptr<NtxIndex>(new NtxIndex(std::move(d)));
}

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
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + QStringLiteral(".~%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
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
        const QString why = QString::fromLocal8Bit(strerror(errno));
        ::unlink(nativePath(temp).constData());
        return fail(QStringLiteral("Die Indexdatei %1 kann nicht geschrieben werden: %2").arg(target, why));
    }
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
    parseHeader(built.image.data(), info, why);
    d->takeHeader(built.image.data(), info);
    d->fileSize = off_t(built.image.size());
    d->countValue = built.count;
    d->countStructure = d->structure;
    return std::unique_ptr<NtxIndex>(new NtxIndex(std::move(d)));
}

const QString &NtxIndex::path() const
{
    return d->path;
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
    if (c.state != Impl::State::Entry || c.path.empty() || c.pathStructure != d->structure)
        return 0;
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
        at -= p->count;  // 0: the parent's entry
        s = &c.path[c.path.size() - 2];
        p = d->cachedPage(s->page);
        if (!p || p->free || p->leaf || s->index >= p->count)
            return 0;
        if (at == 0)
            return recNoAt(p, s->index);
    } else {
        at = distance;
    }
    std::uint32_t off = d->child(*p, s->index + 1);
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
