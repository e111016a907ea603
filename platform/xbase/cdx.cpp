#include "platform/xbase/cdx.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/cdx_node.h"
#include "platform/xbase/fileio.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::xbase {

namespace cdx_detail {

namespace {

constexpr int kMaxDepth = 40;
// Decoded pages kept before clean ones are dropped (about 4 MB of pages).
constexpr std::size_t kCacheLimit = 8192;
// Offsets are 32 bits wide in the format.
constexpr std::uint64_t kMaxFileSize = 0xFFFFF000u;

using KeyBuffer = std::array<std::uint8_t, kCdxMaxKeyWidth>;

void normalizeKey(QByteArrayView in, int width, std::uint8_t pad, std::uint8_t *out)
{
    const auto n = std::size_t(std::min<qsizetype>(in.size(), width));
    std::memcpy(out, in.data(), n);
    std::memset(out + n, pad, std::size_t(width) - n);
}

}  // namespace

struct Tree {
    std::uint32_t header = 0;
    std::uint32_t root = kNoPage;
    int width = 0;
    std::uint8_t pad = kPad;  // kBinaryPad: keys in binary form (the caller says so)
    std::uint8_t options = 0;
    bool descending = false;
    QByteArray raw;  // the header as read or made, patched when written
    QString name;    // upper case; empty for the directory
    QString keyExpr;
    QString forExpr;
    bool exists = true;
    bool headerDirty = false;
    std::uint64_t generation = 1;

    bool ascending() const { return !descending; }
    bool maintainable() const
    {
        return !descending && !(options & (kOptUnique | kOptFor | kOptCandidate)) && forExpr.isEmpty();
    }
};

struct Step {
    Node *node;
    int index;
};
using Path = std::vector<Step>;

struct Pos {
    Node *leaf = nullptr;
    int index = 0;
};

enum class Goal { First, Last, Entry, Prefix };

struct Target {
    Goal goal = Goal::First;
    const std::uint8_t *key = nullptr;
    int length = 0;
    std::uint32_t recno = 0;
};

class BagImpl {
public:
    CdxBag *owner = nullptr;
    QString path;
    int fd = -1;
    bool exclusive = false;
    bool readOnly = false;
    bool lockEveryRead = false;  // network file systems: unlocked reads may be stale
    Tree dir;
    std::uint32_t freeHead = kNoPage;
    std::uint32_t counter = 0;
    bool bagDirty = false;
    std::uint64_t fileSize = 0;  // bytes that can be read
    std::uint64_t fileEnd = 0;   // where new pages go
    std::unordered_map<std::uint32_t, std::unique_ptr<Node>> cache;
    // Counts the removals from the cache: a node pointer kept since it last
    // changed still points at its node.
    std::uint64_t cacheEpoch = 0;
    std::vector<std::uint32_t> dirtyPages;
    std::vector<std::unique_ptr<CdxTag>> tagObjects;
    int lockDepth = 0;
    bool writeLocked = false;
    bool optimistic = false;
    bool needLock = false;
    bool quiet = false;
    bool quietFailed = false;
    CdxError error;
    bool damaged = false;
    // Shared use on a local file system: the header mapped read-only, so the
    // change check before every unlocked read costs no system call. A bag is
    // only shortened when it is made anew, under the exclusive in-use lock.
    const std::uint8_t *mappedHead = nullptr;

    std::uint64_t reserved = 0;  // exclusive use: the file has blocks up to here

    ~BagImpl()
    {
        if (mappedHead)
            ::munmap(const_cast<std::uint8_t *>(mappedHead), kHeaderSize);
        if (fd >= 0) {
            // Truncating to the size gives back the blocks reserved past it.
            struct stat st;
            if (reserved != 0 && reserved != UINT64_MAX && ::fstat(fd, &st) == 0)
                while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
                }
            ::close(fd);
        }
    }

    // Exclusive use writes pages when the bag is flushed, later: the room for
    // the pages a split may add is reserved first, so that a full disk or the
    // file size limit fails the change, before anything changed, and not the
    // later write of many.
    bool reserveForInsert(std::size_t depth)
    {
        // A split may add two pages on each level and a new root.
        const std::uint64_t end = fileEnd + (2 * depth + 3) * kPage;
        if (!exclusive || end <= reserved)
            return true;
        const off_t got = reserveRoom(fd, off_t(end), off_t(end + 128 * kPage));
        if (got < 0) {
            error = {CdxFailure::Io, QStringLiteral("Die Indexdatei \"%1\" kann nicht geschrieben werden: %2.")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
            return false;
        }
        reserved = got == 0 ? UINT64_MAX : std::uint64_t(got);  // 0: the file system cannot reserve
        return true;
    }

    // ---- errors -------------------------------------------------------------

    bool refuse(const QString &why)
    {
        error = {CdxFailure::Refused, QStringLiteral("Indexdatei \"%1\": %2").arg(path, why)};
        return false;
    }

    // A fault of the file: sticky, the caller rebuilds the bag.
    bool damage(const QString &why)
    {
        if (quiet) {
            quietFailed = true;
            return false;
        }
        if (!damaged) {
            damaged = true;
            error = {CdxFailure::Damaged,
                     QStringLiteral("Die Indexdatei \"%1\" ist beschädigt (%2) und muss neu aufgebaut werden.")
                         .arg(path, why)};
        }
        return false;
    }

    // A failed read or write leaves the file in an unknown state: sticky too.
    bool ioFailure(const QString &what)
    {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (!damaged) {
            damaged = true;
            error = {CdxFailure::Io, QStringLiteral("Die Indexdatei \"%1\" kann nicht %2 werden: %3.")
                                         .arg(path, what, reason)};
        }
        return false;
    }

    // Forgets everything decoded and pending (after a fault or another handle's change).
    void dropState()
    {
        cache.clear();
        ++cacheEpoch;
        dirtyPages.clear();
        bagDirty = false;
        dir.headerDirty = false;
        ++dir.generation;
        for (auto &t : tagObjects) {
            t->tree_->headerDirty = false;
            ++t->tree_->generation;
        }
    }

    bool begin()
    {
        if (damaged)
            return false;
        error = {};
        return true;
    }

    // ---- file access --------------------------------------------------------

    bool readAt(std::uint64_t offset, void *buffer, std::size_t size)
    {
        auto *p = static_cast<char *>(buffer);
        while (size > 0) {
            const ssize_t n = ::pread(fd, p, size, off_t(offset));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return ioFailure(QStringLiteral("gelesen"));
            }
            if (n == 0)
                return damage(QStringLiteral("Datei endet bei %1").arg(offset));
            p += n;
            offset += std::uint64_t(n);
            size -= std::size_t(n);
        }
        return true;
    }

    bool writeVector(std::uint64_t offset, std::vector<iovec> &iov)
    {
        std::size_t first = 0;
        while (first < iov.size()) {
            const int count = int(std::min<std::size_t>(iov.size() - first, IOV_MAX));
            const ssize_t n = ::pwritev(fd, iov.data() + first, count, off_t(offset));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return ioFailure(QStringLiteral("geschrieben"));
            }
            offset += std::uint64_t(n);
            auto left = std::size_t(n);
            while (first < iov.size() && left >= iov[first].iov_len) {
                left -= iov[first].iov_len;
                ++first;
            }
            if (left > 0) {
                iov[first].iov_base = static_cast<char *>(iov[first].iov_base) + left;
                iov[first].iov_len -= left;
            }
        }
        return true;
    }

    bool pageInFile(std::uint32_t page) const
    {
        return page != kNoPage && page % kPage == 0 && page >= kHeaderSize && std::uint64_t(page) + kPage <= fileSize;
    }

    std::uint64_t maxHops() const { return std::max(fileSize, fileEnd) / kPage + 1; }

    // ---- the header and the directory ---------------------------------------

    bool headerMatches(const std::uint8_t *head) const
    {
        return getLE32(head) == dir.root && getLE32(head + 4) == freeHead && getLE32(head + 8) == counter;
    }

    // Reads the bag header; when another handle changed the bag, forgets what is cached.
    bool refresh()
    {
        std::uint8_t head[12];
        if (!readAt(0, head, sizeof head))
            return false;
        return headerMatches(head) || reload();
    }

    bool reload()
    {
        dropState();
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return ioFailure(QStringLiteral("gelesen"));
        fileSize = std::uint64_t(st.st_size);
        fileEnd = (fileSize + kPage - 1) / kPage * kPage;
        if (fileSize < kHeaderSize + kPage)
            return damage(QStringLiteral("Datei zu kurz"));
        if (fileSize > kMaxFileSize)
            return damage(QStringLiteral("Datei zu groß"));
        QByteArray raw(kHeaderSize, '\0');
        if (!readAt(0, raw.data(), kHeaderSize))
            return false;
        HeaderFields h;
        const QString why = parseHeader(reinterpret_cast<const std::uint8_t *>(raw.constData()), h);
        if (!why.isEmpty())
            return damage(QStringLiteral("Kopf: %1").arg(why));
        if ((h.options & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound))
            return damage(QStringLiteral("keine Verbundindexdatei"));
        if (h.descending)
            return damage(QStringLiteral("Verzeichnis absteigend"));
        dir.header = 0;
        dir.raw = raw;
        // A bag of an earlier version lacks the bag bit; its next write sets it.
        dir.raw[14] = char(h.options | kOptBag);
        dir.root = h.root;
        dir.width = h.width;
        dir.options = h.options;
        dir.descending = false;
        freeHead = h.freeHead;
        counter = h.counter;
        return loadDirectory();
    }

    bool loadDirectory()
    {
        struct Entry {
            QByteArray name;
            std::uint32_t header;
        };
        std::vector<Entry> entries;
        Pos p;
        if (!descend(dir, Target{}, nullptr, p))
            return false;
        std::uint64_t hops = 0;
        for (;;) {
            const int r = walk(dir, p, hops, true);
            if (r < 0)
                return false;
            if (r == 0)
                break;
            const auto *k = reinterpret_cast<const char *>(p.leaf->key(p.index));
            int len = dir.width;
            while (len > 0 && (k[len - 1] == ' ' || k[len - 1] == '\0'))
                --len;
            if (len == 0)
                return damage(QStringLiteral("Ordnung ohne Namen"));
            QByteArray name(k, len);
            if (!entries.empty() && entries.back().name == name)
                return damage(QStringLiteral("Ordnung %1 doppelt").arg(fromCp1252(name)));
            entries.push_back({name, p.leaf->recnos[std::size_t(p.index)]});
            ++p.index;
        }
        std::unordered_set<std::uint32_t> headers;
        std::vector<Tree> trees;
        for (const Entry &e : entries) {
            const QString name = fromCp1252(e.name);
            if (e.header % kPage != 0 || e.header < kHeaderSize || std::uint64_t(e.header) + kHeaderSize > fileSize ||
                !headers.insert(e.header).second)
                return damage(QStringLiteral("Kopf der Ordnung %1 bei %2").arg(name).arg(e.header));
            Tree t;
            t.raw = QByteArray(kHeaderSize, '\0');
            if (!readAt(e.header, t.raw.data(), kHeaderSize))
                return false;
            HeaderFields h;
            const QString why = parseHeader(reinterpret_cast<const std::uint8_t *>(t.raw.constData()), h);
            if (!why.isEmpty())
                return damage(QStringLiteral("Ordnung %1: %2").arg(name, why));
            t.header = e.header;
            t.root = h.root;
            t.width = h.width;
            t.options = h.options;
            t.descending = h.descending;
            t.name = upperCp1252(name);
            t.keyExpr = fromCp1252(h.keyExpr);
            t.forExpr = fromCp1252(h.forExpr);
            trees.push_back(std::move(t));
        }
        for (auto &object : tagObjects)
            object->tree_->exists = false;
        for (Tree &t : trees) {
            CdxTag *object = findObject(t.name);
            if (!object) {
                tagObjects.emplace_back(new CdxTag(this));
                object = tagObjects.back().get();
            }
            t.generation = object->tree_->generation + 1;
            // The key form is the caller's knowledge: it stays while the tag does.
            if (object->tree_->keyExpr == t.keyExpr && object->tree_->width == t.width)
                t.pad = object->tree_->pad;
            *object->tree_ = std::move(t);
        }
        // The roots are read at once, so a tag that leads nowhere shows on opening.
        for (const auto &object : tagObjects)
            if (object->tree_->exists && !rootReadable(*object->tree_))
                return false;
        return true;
    }

    // A tag's root read on opening. Which pad its leaves leave out the caller
    // says only after opening (setBinaryKeys): a root leaf that decodes with
    // the other pad alone is fine for now and is not kept.
    bool rootReadable(Tree &t)
    {
        if (t.width == kCdxBinaryKeyWidth && pageInFile(t.root) && cache.find(t.root) == cache.end()) {
            std::uint8_t buffer[kPage];
            if (!readAt(t.root, buffer, kPage))
                return false;
            QString why;
            if (cacheDecoded(t, t.root, buffer, why))
                return true;
            Node probe;
            probe.pad = t.pad == kPad ? kBinaryPad : kPad;
            if (decodeNode(buffer, t.root, t.width, t.ascending(), probe).isEmpty())
                return true;
            damage(why);
            return false;
        }
        return node(t, t.root) != nullptr;
    }

    CdxTag *findObject(const QString &upperName) const
    {
        for (const auto &object : tagObjects)
            if (object->tree_->name == upperName)
                return object.get();
        return nullptr;
    }

    CdxTag *findTag(const QString &name) const
    {
        CdxTag *object = findObject(upperCp1252(name));
        return object && object->tree_->exists ? object : nullptr;
    }

    // ---- locks and operations -----------------------------------------------

    // Drops clean pages when the cache has grown (only between operations).
    bool trim()
    {
        if (cache.size() <= kCacheLimit)
            return true;
        if (!dirtyPages.empty() && !flushAll())
            return false;
        for (auto it = cache.begin(); it != cache.end();)
            it = it->second->dirty ? std::next(it) : cache.erase(it);
        ++cacheEpoch;
        return true;
    }

    bool acquire(bool write)
    {
        if (lockDepth > 0) {
            if (write && !writeLocked && !exclusive)
                return refuse(QStringLiteral("eine Lesesperre kann nicht zur Schreibsperre werden"));
            ++lockDepth;
            return true;
        }
        if (!exclusive && !lockRangeWaiting(fd, kCdxLockOffset, 1, write)) {
            error = {CdxFailure::Io, QStringLiteral("Die Indexdatei \"%1\" kann nicht gesperrt werden: %2.")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
            return false;
        }
        lockDepth = 1;
        writeLocked = write;
        if (!trim() || (!exclusive && !refresh())) {
            release();
            return false;
        }
        return true;
    }

    bool release()
    {
        if (lockDepth == 0)
            return true;
        if (--lockDepth > 0)
            return true;
        bool ok = !damaged;
        if (ok && (writeLocked && !exclusive))
            ok = flushAll();
        if (ok && exclusive && cache.size() > kCacheLimit)
            ok = trim();
        if (!exclusive)
            unlockRange(fd, kCdxLockOffset, 1);
        writeLocked = false;
        if (damaged)
            dropState();
        return ok;
    }

    template <class F>
    CdxStatus readOp(F &&f)
    {
        if (!begin())
            return CdxStatus::Failed;
        if (!exclusive && lockDepth == 0 && !lockEveryRead) {
            // A cache that still matches the counter is a committed state: no lock needed.
            std::uint8_t head[12];
            if (mappedHead)
                std::memcpy(head, mappedHead, sizeof head);
            else if (!readAt(0, head, sizeof head))
                return CdxStatus::Failed;
            if (headerMatches(head)) {
                optimistic = true;
                needLock = false;
                const CdxStatus st = f();
                optimistic = false;
                if (damaged) {
                    dropState();
                    return CdxStatus::Failed;
                }
                if (!needLock)
                    return st;
                error = {};
            }
        }
        if (!acquire(false))
            return CdxStatus::Failed;
        const CdxStatus st = f();
        const bool ok = release();
        return ok ? st : CdxStatus::Failed;
    }

    template <class F>
    CdxStatus writeOp(F &&f)
    {
        if (!begin())
            return CdxStatus::Failed;
        if (readOnly) {
            refuse(QStringLiteral("nur zum Lesen geöffnet"));
            return CdxStatus::Failed;
        }
        if (!acquire(true))
            return CdxStatus::Failed;
        const CdxStatus st = f();
        const bool ok = release();
        return ok && !damaged ? st : CdxStatus::Failed;
    }

    // ---- pages --------------------------------------------------------------

    void markDirty(Node *n)
    {
        if (!n->dirty) {
            n->dirty = true;
            dirtyPages.push_back(n->page);
        }
    }

    Node *node(Tree &t, std::uint32_t page)
    {
        if (const auto it = cache.find(page); it != cache.end()) {
            Node *n = it->second.get();
            if (n->kind == Kind::Free || n->width != t.width || n->pad != t.pad) {
                damage(QStringLiteral("Seite %1 mehrfach verwendet").arg(page));
                return nullptr;
            }
            return n;
        }
        if (optimistic) {
            needLock = true;
            return nullptr;
        }
        if (!pageInFile(page)) {
            damage(QStringLiteral("Verweis auf Seite %1 außerhalb der Datei").arg(page));
            return nullptr;
        }
        std::uint8_t buffer[kPage];
        if (!readAt(page, buffer, kPage))
            return nullptr;
        QString why;
        Node *n = cacheDecoded(t, page, buffer, why);
        if (!n)
            damage(why);
        return n;
    }

    // Decodes a page read from the file and keeps it; on failure says why.
    Node *cacheDecoded(Tree &t, std::uint32_t page, const std::uint8_t *buffer, QString &why)
    {
        auto n = std::make_unique<Node>();
        n->pad = t.pad;
        why = decodeNode(buffer, page, t.width, t.ascending(), *n);
        if (!why.isEmpty())
            return nullptr;
        n->root = page == t.root;
        Node *result = n.get();
        cache.emplace(page, std::move(n));
        return result;
    }

    bool grow(std::uint64_t bytes, std::uint32_t &offset)
    {
        if (fileEnd + bytes > kMaxFileSize) {
            if (!damaged) {
                damaged = true;
                error = {CdxFailure::Io, QStringLiteral("Die Indexdatei \"%1\" würde zu groß.").arg(path)};
            }
            return false;
        }
        offset = std::uint32_t(fileEnd);
        fileEnd += bytes;
        return true;
    }

    // The next pointer of a page on the free list; false when the page is
    // not a free page (the list is then broken).
    bool freeNext(std::uint32_t page, std::uint32_t &next, bool &failed)
    {
        failed = false;
        if (page == kNoPage || page == 0)
            return false;
        if (const auto it = cache.find(page); it != cache.end()) {
            next = it->second->nextFree;
            return it->second->kind == Kind::Free;
        }
        if (!pageInFile(page))
            return false;
        std::uint8_t buffer[kPage];
        if (!readAt(page, buffer, kPage)) {
            failed = true;
            return false;
        }
        next = getLE32(buffer);
        return isFreePage(buffer);
    }

    // A page from the free list, else from the end of the file. A list that
    // runs into a page in use is dropped (its pages are lost, nothing breaks).
    bool allocPage(std::uint32_t &page)
    {
        std::uint32_t next;
        bool failed;
        if (freeNext(freeHead, next, failed)) {
            page = freeHead;
            freeHead = next;
            bagDirty = true;
            return true;
        }
        if (failed)
            return false;
        if (freeHead != kNoPage) {
            freeHead = kNoPage;
            bagDirty = true;
        }
        return grow(kPage, page);
    }

    // Two adjacent pages for a tag header: the top of the free list when a
    // removed tag left its header there, else the end of the file.
    bool allocHeader(std::uint32_t &offset)
    {
        std::uint32_t second;
        std::uint32_t third;
        bool failed;
        const std::uint32_t first = freeHead;
        if (freeNext(first, second, failed) && (second + kPage == first || first + kPage == second) &&
            freeNext(second, third, failed)) {
            freeHead = third;
            bagDirty = true;
            offset = std::min(first, second);
            // Headers are written from their tag, never as pages of the cache.
            cache.erase(first);
            cache.erase(second);
            ++cacheEpoch;
            return true;
        }
        return !failed && grow(kHeaderSize, offset);
    }

    Node *newNode(Tree &t, Kind kind)
    {
        std::uint32_t page;
        if (!allocPage(page))
            return nullptr;
        auto &slot = cache[page];
        if (!slot)
            slot = std::make_unique<Node>();
        slot->reset(kind, t.width);
        slot->pad = t.pad;
        slot->page = page;
        markDirty(slot.get());
        return slot.get();
    }

    // Turns the node into a free page in place, so pointers to it stay valid.
    void freeNode(Node *n)
    {
        n->reset(Kind::Free, n->width);
        n->nextFree = freeHead;
        freeHead = n->page;
        bagDirty = true;
        markDirty(n);
    }

    void freeRawPage(std::uint32_t page)
    {
        auto &slot = cache[page];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->page = page;
        }
        freeNode(slot.get());
    }

    void setRoot(Tree &t, Node *root)
    {
        root->root = true;
        markDirty(root);
        t.root = root->page;
        if (&t == &dir)
            bagDirty = true;
        else
            t.headerDirty = true;
    }

    // Writes every pending page, the changed tag headers and last the bag
    // header with the incremented change counter.
    bool flushAll()
    {
        bool headers = false;
        for (const auto &object : tagObjects)
            headers = headers || (object->tree_->exists && object->tree_->headerDirty);
        if (dirtyPages.empty() && !bagDirty && !headers)
            return true;
        if (damaged)
            return false;
        ++counter;
        struct Piece {
            std::uint32_t offset;
            char *data;
            std::size_t size;
        };
        std::vector<char> buffer(dirtyPages.size() * kPage);
        std::vector<Piece> pieces;
        pieces.reserve(dirtyPages.size() + tagObjects.size());
        for (std::size_t i = 0; i < dirtyPages.size(); ++i) {
            const auto it = cache.find(dirtyPages[i]);
            if (it == cache.end())
                continue;  // became part of a tag header
            Node *n = it->second.get();
            char *slot = buffer.data() + i * kPage;
            encodeNode(*n, reinterpret_cast<std::uint8_t *>(slot));
            n->dirty = false;
            pieces.push_back({n->page, slot, kPage});
        }
        for (const auto &object : tagObjects) {
            Tree &t = *object->tree_;
            if (t.exists && t.headerDirty) {
                putLE32(reinterpret_cast<std::uint8_t *>(t.raw.data()), t.root);
                pieces.push_back({t.header, t.raw.data(), kHeaderSize});
                t.headerDirty = false;
            }
        }
        dirtyPages.clear();
        // New pages at the end first: when one cannot be written (a full
        // disk, a file size limit) no page in place has changed yet, and the
        // file is cut back to what its header describes.
        const std::uint64_t grownFrom = fileSize;
        std::sort(pieces.begin(), pieces.end(), [grownFrom](const Piece &a, const Piece &b) {
            const bool aNew = a.offset >= grownFrom;
            const bool bNew = b.offset >= grownFrom;
            return aNew != bNew ? aNew : a.offset < b.offset;
        });
        for (std::size_t i = 0; i < pieces.size();) {
            std::vector<iovec> iov;
            const std::uint64_t start = pieces[i].offset;
            std::uint64_t end = start;
            while (i < pieces.size() && pieces[i].offset == end) {
                iov.push_back({pieces[i].data, pieces[i].size});
                end += pieces[i].size;
                ++i;
            }
            if (!writeVector(start, iov)) {
                if (start >= grownFrom)
                    while (::ftruncate(fd, off_t(grownFrom)) != 0 && errno == EINTR) {
                    }
                return false;
            }
        }
        auto *head = reinterpret_cast<std::uint8_t *>(dir.raw.data());
        putLE32(head, dir.root);
        putLE32(head + 4, freeHead);
        putLE32(head + 8, counter);
        std::vector<iovec> iov{{dir.raw.data(), 16}};
        if (!writeVector(0, iov))
            return false;
        bagDirty = false;
        fileSize = std::max(fileSize, fileEnd);
        return true;
    }

    // ---- searching ----------------------------------------------------------

    static int pick(const Target &g, const Node &n)
    {
        const int count = n.count();
        const bool leaf = n.kind == Kind::Leaf;
        int i = 0;
        switch (g.goal) {
        case Goal::First:
            i = 0;
            break;
        case Goal::Last:
            i = leaf ? count : count - 1;
            break;
        case Goal::Entry:
        case Goal::Prefix: {
            int lo = 0;
            int hi = count;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                const bool less =
                    g.goal == Goal::Entry
                        ? compareEntry(n.key(mid), n.recnos[std::size_t(mid)], g.key, g.recno, n.width) < 0
                        : std::memcmp(n.key(mid), g.key, std::size_t(g.length)) < 0;
                if (less)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            i = lo;
            break;
        }
        }
        if (!leaf && i >= count)
            i = count - 1;
        return i;
    }

    // Walks from the root to the leaf where the target is or would be. An
    // interior entry holds its child's largest key, so the first entry not
    // below the target leads to it.
    bool descend(Tree &t, const Target &g, Path *path, Pos &out)
    {
        if (path)
            path->clear();
        std::uint32_t page = t.root;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            Node *n = node(t, page);
            if (!n)
                return false;
            if (n->kind == Kind::Leaf) {
                out = {n, pick(g, *n)};
                return true;
            }
            const int i = pick(g, *n);
            if (path)
                path->push_back({n, i});
            page = n->children[std::size_t(i)];
        }
        return damage(QStringLiteral("Baum tiefer als %1 Ebenen").arg(kMaxDepth));
    }

    int failStep(const QString &why)
    {
        damage(why);
        return -1;
    }

    // Moves p ahead to the first entry at or after it, or back to the entry
    // before it: 1 on an entry, 0 past the end (before the beginning), -1 on failure.
    int walk(Tree &t, Pos &p, std::uint64_t &hops, bool ahead)
    {
        while (ahead ? p.index >= p.leaf->count() : p.index <= 0) {
            const std::uint32_t next = ahead ? p.leaf->right : p.leaf->left;
            if (next == kNoPage)
                return 0;
            if (++hops > maxHops())
                return failStep(QStringLiteral("Zyklus in der Blattkette"));
            Node *n = node(t, next);
            if (!n)
                return -1;
            if (n->kind != Kind::Leaf)
                return failStep(QStringLiteral("Blattkette führt zu Seite %1").arg(next));
            p = {n, ahead ? 0 : n->count()};
        }
        if (!ahead)
            --p.index;
        return 1;
    }

    // ---- changing a tree ----------------------------------------------------

    // After child's largest entry changed: the separators above it follow.
    void fixUp(Path &path, std::size_t levels, Node *child)
    {
        const int width = child->width;
        for (std::size_t k = levels; k-- > 0;) {
            const int last = child->count() - 1;
            if (last < 0)
                return;
            Step &s = path[k];
            if (compareEntry(s.node->key(s.index), s.node->recnos[std::size_t(s.index)], child->key(last),
                             child->recnos[std::size_t(last)], width) == 0)
                return;
            innerSet(*s.node, s.index, child->key(last), child->recnos[std::size_t(last)]);
            markDirty(s.node);
            if (s.index != s.node->count() - 1)
                return;
            child = s.node;
        }
    }

    // Where to cut an overfull leaf: an entry appended at either end opens a
    // page of its own (sequential inserts keep full pages), else the bytes are
    // halved; pages of very long keys may need three.
    static std::vector<int> leafCuts(const Node &n, int at)
    {
        const int m = n.count();
        if (at == m - 1 && leafRangeSize(n, 0, m - 1) <= kLeafSpace)
            return {m - 1};
        if (at == 0 && leafRangeSize(n, 1, m) <= kLeafSpace)
            return {1};
        int best = -1;
        int bestDiff = INT_MAX;
        for (int s = 1; s < m; ++s) {
            const int a = leafRangeSize(n, 0, s);
            const int b = leafRangeSize(n, s, m);
            if (a <= kLeafSpace && b <= kLeafSpace && std::abs(a - b) < bestDiff) {
                best = s;
                bestDiff = std::abs(a - b);
            }
        }
        if (best > 0)
            return {best};
        std::vector<int> cuts;
        for (int from = 0; from < m;) {
            int to = from + 1;
            while (to < m && leafRangeSize(n, from, to + 1) <= kLeafSpace)
                ++to;
            if (from > 0)
                cuts.push_back(from);
            from = to;
        }
        return cuts;
    }

    static std::vector<int> innerCuts(const Node &n, int at)
    {
        const int m = n.count();
        const int cap = innerCapacity(n.width);
        if (at == m - 1 && m - 1 <= cap)
            return {m - 1};
        if (at == 0 && m - 1 <= cap)
            return {1};
        if (m <= 2 * cap)
            return {m / 2};
        std::vector<int> cuts;
        for (int from = cap; from < m; from += cap)
            cuts.push_back(from);
        return cuts;
    }

    // Splits the overfull node n (ancestors path[0..level)) and carries the new
    // pages up, splitting further or growing a new root.
    bool split(Tree &t, Path &path, std::size_t level, Node *n, int insertedAt)
    {
        for (;;) {
            const bool leaf = n->kind == Kind::Leaf;
            const std::vector<int> cuts = leaf ? leafCuts(*n, insertedAt) : innerCuts(*n, insertedAt);
            Node *right = nullptr;
            if (n->right != kNoPage) {
                right = node(t, n->right);
                if (!right)
                    return false;
                if (right->kind != n->kind)
                    return damage(QStringLiteral("Nachbar von Seite %1 auf anderer Ebene").arg(n->page));
            }
            std::vector<Node *> pieces{n};
            for (std::size_t j = 0; j < cuts.size(); ++j) {
                Node *m = newNode(t, n->kind);
                if (!m)
                    return false;
                pieces.push_back(m);
            }
            for (std::size_t j = cuts.size(); j-- > 0;) {
                if (leaf)
                    leafMoveTail(*n, cuts[j], *pieces[j + 1]);
                else
                    innerMoveTail(*n, cuts[j], *pieces[j + 1]);
            }
            const std::uint32_t oldRight = n->right;
            for (std::size_t j = 0; j + 1 < pieces.size(); ++j) {
                pieces[j]->right = pieces[j + 1]->page;
                pieces[j + 1]->left = pieces[j]->page;
            }
            pieces.back()->right = oldRight;
            if (right) {
                right->left = pieces.back()->page;
                markDirty(right);
            }
            for (Node *piece : pieces)
                markDirty(piece);

            if (level == 0) {
                Node *root = newNode(t, Kind::Inner);
                if (!root)
                    return false;
                for (Node *piece : pieces) {
                    const int last = piece->count() - 1;
                    innerInsert(*root, root->count(), piece->key(last), piece->recnos[std::size_t(last)], piece->page);
                }
                n->root = false;
                setRoot(t, root);
                return true;
            }
            Step &s = path[level - 1];
            Node *parent = s.node;
            const int last = n->count() - 1;
            innerSet(*parent, s.index, n->key(last), n->recnos[std::size_t(last)]);
            for (std::size_t j = 1; j < pieces.size(); ++j) {
                const Node *piece = pieces[j];
                const int pl = piece->count() - 1;
                innerInsert(*parent, s.index + int(j), piece->key(pl), piece->recnos[std::size_t(pl)], piece->page);
            }
            markDirty(parent);
            const int lastInserted = s.index + int(pieces.size()) - 1;
            if (parent->count() <= innerCapacity(t.width)) {
                if (lastInserted == parent->count() - 1)
                    fixUp(path, level - 1, parent);
                return true;
            }
            n = parent;
            insertedAt = lastInserted;
            --level;
        }
    }

    // Takes an emptied node out of its level and its parent, upward while
    // parents empty too.
    bool unlinkEmpty(Tree &t, Path &path, std::size_t level, Node *n)
    {
        for (;;) {
            Node *left = nullptr;
            Node *right = nullptr;
            if (n->left != kNoPage && !(left = node(t, n->left)))
                return false;
            if (n->right != kNoPage && !(right = node(t, n->right)))
                return false;
            if (left) {
                left->right = n->right;
                markDirty(left);
            }
            if (right) {
                right->left = n->left;
                markDirty(right);
            }
            freeNode(n);
            Step &s = path[level - 1];
            Node *parent = s.node;
            const bool wasLast = s.index == parent->count() - 1;
            innerErase(*parent, s.index);
            markDirty(parent);
            if (parent->count() == 0) {
                if (level == 1) {
                    // The tree is empty: its root becomes an empty leaf.
                    parent->reset(Kind::Leaf, t.width);
                    parent->root = true;
                    return true;
                }
                n = parent;
                --level;
                continue;
            }
            if (wasLast)
                fixUp(path, level - 1, parent);
            return rebalance(t, path, level - 1, parent);
        }
    }

    // A node that has become small is merged with a neighbour under the same
    // parent when both fit one page; a root with a single child gives way to it.
    bool rebalance(Tree &t, Path &path, std::size_t level, Node *n)
    {
        for (;;) {
            if (level == 0)
                return collapseRoot(t, n);
            const bool leaf = n->kind == Kind::Leaf;
            const int cap = innerCapacity(t.width);
            const bool small = leaf ? leafSize(*n) < kLeafSpace / 2 : 2 * n->count() <= cap;
            if (!small)
                return true;
            Step &s = path[level - 1];
            Node *parent = s.node;
            int a;
            if (s.index + 1 < parent->count())
                a = s.index;
            else if (s.index > 0)
                a = s.index - 1;
            else {
                n = parent;
                --level;
                continue;
            }
            Node *left = node(t, parent->children[std::size_t(a)]);
            if (!left)
                return false;
            Node *right = node(t, parent->children[std::size_t(a + 1)]);
            if (!right)
                return false;
            if (left->kind != right->kind || left->right != right->page || right->left != left->page)
                return true;  // siblings not linked as expected: leave them
            const bool fits = leaf ? leafMergedSize(*left, *right) <= kLeafSpace : left->count() + right->count() <= cap;
            if (!fits)
                return true;
            Node *far = nullptr;
            if (right->right != kNoPage && !(far = node(t, right->right)))
                return false;
            if (leaf)
                leafMoveTail(*right, 0, *left);
            else
                innerMoveTail(*right, 0, *left);
            left->right = right->right;
            if (far) {
                far->left = left->page;
                markDirty(far);
            }
            markDirty(left);
            freeNode(right);
            innerSet(*parent, a, parent->key(a + 1), parent->recnos[std::size_t(a + 1)]);
            innerErase(*parent, a + 1);
            markDirty(parent);
            n = parent;
            --level;
        }
    }

    bool collapseRoot(Tree &t, Node *root)
    {
        for (int guard = 0; root->kind == Kind::Inner && root->count() == 1; ++guard) {
            if (guard > kMaxDepth)
                return damage(QStringLiteral("Baum tiefer als %1 Ebenen").arg(kMaxDepth));
            Node *child = node(t, root->children[0]);
            if (!child)
                return false;
            freeNode(root);
            child->left = child->right = kNoPage;
            setRoot(t, child);
            root = child;
        }
        return true;
    }

    CdxStatus treeInsert(Tree &t, const std::uint8_t *key, std::uint32_t recno)
    {
        Path path;
        Pos p;
        const Target g{Goal::Entry, key, t.width, recno};
        if (!descend(t, g, &path, p))
            return CdxStatus::Failed;
        Node *leaf = p.leaf;
        if (p.index < leaf->count() &&
            compareEntry(leaf->key(p.index), leaf->recnos[std::size_t(p.index)], key, recno, t.width) == 0)
            return CdxStatus::Ok;
        ++t.generation;
        leafInsert(*leaf, p.index, key, recno);
        if (!leafFits(*leaf) && !reserveForInsert(path.size())) {
            leafErase(*leaf, p.index);  // nothing changed
            return CdxStatus::Failed;
        }
        markDirty(leaf);
        if (leafFits(*leaf)) {
            if (p.index == leaf->count() - 1)
                fixUp(path, path.size(), leaf);
            return CdxStatus::Ok;
        }
        return split(t, path, path.size(), leaf, p.index) ? CdxStatus::Ok : CdxStatus::Failed;
    }

    CdxStatus treeRemove(Tree &t, const std::uint8_t *key, std::uint32_t recno)
    {
        Path path;
        Pos p;
        const Target g{Goal::Entry, key, t.width, recno};
        if (!descend(t, g, &path, p))
            return CdxStatus::Failed;
        Node *leaf = p.leaf;
        if (p.index >= leaf->count() ||
            compareEntry(leaf->key(p.index), leaf->recnos[std::size_t(p.index)], key, recno, t.width) != 0)
            return CdxStatus::NotFound;
        ++t.generation;
        const bool wasLast = p.index == leaf->count() - 1;
        leafErase(*leaf, p.index);
        // The key after the removed one may now share less with its
        // predecessor and take more bytes than the removal freed.
        if (!leafFits(*leaf) && !reserveForInsert(path.size())) {
            leafInsert(*leaf, p.index, key, recno);  // nothing changed
            return CdxStatus::Failed;
        }
        markDirty(leaf);
        if (!leafFits(*leaf))
            return split(t, path, path.size(), leaf, p.index) ? CdxStatus::Ok : CdxStatus::Failed;
        if (path.empty())
            return CdxStatus::Ok;
        bool ok;
        if (leaf->count() == 0) {
            ok = unlinkEmpty(t, path, path.size(), leaf);
        } else {
            if (wasLast)
                fixUp(path, path.size(), leaf);
            ok = rebalance(t, path, path.size(), leaf);
        }
        return ok ? CdxStatus::Ok : CdxStatus::Failed;
    }

    // ---- whole tags ---------------------------------------------------------

    // Builds a tree from the bottom: full leaves, then interior levels with
    // the children spread evenly.
    bool build(Tree &t, const CdxKeyList &list, const std::vector<std::uint32_t> &order)
    {
        Node *leaf = newNode(t, Kind::Leaf);
        if (!leaf)
            return false;
        std::vector<Node *> level{leaf};
        for (std::size_t at = leafAppendSorted(*leaf, list, order.data(), order.size()); at < order.size();
             at += leafAppendSorted(*leaf, list, order.data() + at, order.size() - at)) {
            Node *next = newNode(t, Kind::Leaf);
            if (!next)
                return false;
            leaf->right = next->page;
            next->left = leaf->page;
            leaf = next;
            level.push_back(leaf);
        }
        const int cap = innerCapacity(t.width);
        while (level.size() > 1) {
            const std::size_t count = level.size();
            const std::size_t groups = (count + std::size_t(cap) - 1) / std::size_t(cap);
            std::vector<Node *> upper;
            std::size_t at = 0;
            for (std::size_t g = 0; g < groups; ++g) {
                const std::size_t take = count / groups + (g < count % groups ? 1 : 0);
                Node *inner = newNode(t, Kind::Inner);
                if (!inner)
                    return false;
                if (!upper.empty()) {
                    upper.back()->right = inner->page;
                    inner->left = upper.back()->page;
                }
                for (std::size_t k = 0; k < take; ++k) {
                    const Node *child = level[at++];
                    const int last = child->count() - 1;
                    innerInsert(*inner, inner->count(), child->key(last), child->recnos[std::size_t(last)],
                                child->page);
                }
                upper.push_back(inner);
            }
            level = std::move(upper);
        }
        setRoot(t, level.front());
        return true;
    }

    // Returns a tag's pages (and its header) to the free list. Pages of a
    // tree that cannot be read completely are left alone rather than freed half.
    void freeTag(Tree &t, bool withHeader)
    {
        std::vector<std::uint32_t> pages;
        std::unordered_set<std::uint32_t> seen;
        std::vector<std::pair<std::uint32_t, int>> stack{{t.root, 0}};
        quiet = true;
        quietFailed = false;
        while (!stack.empty() && !quietFailed) {
            const auto [page, depth] = stack.back();
            stack.pop_back();
            if (depth > kMaxDepth || !seen.insert(page).second)
                continue;
            Node *n = node(t, page);
            if (!n)
                break;
            pages.push_back(page);
            if (n->kind == Kind::Inner)
                for (const std::uint32_t child : n->children)
                    stack.push_back({child, depth + 1});
        }
        quiet = false;
        if (!quietFailed)
            for (const std::uint32_t page : pages)
                freeNode(cache.at(page).get());
        quietFailed = false;
        if (withHeader) {
            freeRawPage(t.header);
            freeRawPage(t.header + kPage);
        }
    }

    QByteArray directoryKey(const QByteArray &name) const
    {
        QByteArray key = name.left(dir.width);
        key.append(QByteArray(dir.width - key.size(), ' '));
        return key;
    }

    CdxStatus addTag(const QString &name, const QString &keyExpression, const CdxKeyList &list, bool binary,
                     CdxTag **created)
    {
        if (created)
            *created = nullptr;
        if (!begin())
            return CdxStatus::Failed;
        const QString upper = upperCp1252(name);
        const std::optional<QByteArray> nameBytes = toCp1252(upper);
        if (!nameBytes || nameBytes->isEmpty() || nameBytes->size() > kCdxMaxTagName ||
            std::any_of(nameBytes->begin(), nameBytes->end(), [](char c) { return std::uint8_t(c) <= ' '; })) {
            refuse(QStringLiteral("ungültiger Ordnungsname \"%1\"").arg(name));
            return CdxStatus::Failed;
        }
        const int width = list.keyWidth();
        if (width < 1 || width > kCdxMaxKeyWidth || (binary && width != kCdxBinaryKeyWidth)) {
            refuse(QStringLiteral("Schlüssellänge %1 nicht möglich").arg(width));
            return CdxStatus::Failed;
        }
        const std::optional<QByteArray> expr = toCp1252(keyExpression);
        if (!expr || expr->isEmpty() || expr->size() + 2 > qsizetype(kHeaderSize - kPage)) {
            refuse(QStringLiteral("ungültiger Schlüsselausdruck \"%1\"").arg(keyExpression));
            return CdxStatus::Failed;
        }
        const std::vector<std::uint32_t> order = list.sortedOrder();
        return writeOp([&] {
            if (nameBytes->size() > dir.width) {
                refuse(QStringLiteral("Ordnungsname \"%1\" zu lang für diese Datei").arg(name));
                return CdxStatus::Failed;
            }
            // A tag that is replaced keeps its header and its place among the
            // tags; its pages are freed first so that the new tree takes them.
            CdxTag *existing = findTag(upper);
            Tree fresh;
            if (existing) {
                fresh.header = existing->tree_->header;
                freeTag(*existing->tree_, false);
            } else if (!allocHeader(fresh.header)) {
                return CdxStatus::Failed;
            }
            fresh.width = width;
            fresh.pad = binary ? kBinaryPad : kPad;
            fresh.options = kOptCompact | kOptCompound;
            fresh.name = upper;
            fresh.keyExpr = keyExpression;
            fresh.headerDirty = true;
            if (!build(fresh, list, order))
                return CdxStatus::Failed;
            fresh.raw = makeHeader(fresh.root, width, fresh.options, *expr, {});
            if (!existing) {
                const QByteArray dkey = directoryKey(*nameBytes);
                if (treeInsert(dir, reinterpret_cast<const std::uint8_t *>(dkey.constData()), fresh.header) !=
                    CdxStatus::Ok)
                    return CdxStatus::Failed;
            }
            CdxTag *object = existing ? existing : findObject(upper);
            if (!object) {
                tagObjects.emplace_back(new CdxTag(this));
                object = tagObjects.back().get();
            }
            fresh.generation = object->tree_->generation + 1;
            *object->tree_ = std::move(fresh);
            if (created)
                *created = object;
            return CdxStatus::Ok;
        });
    }

    // The pages of binary key width decoded so far may have used the old pad:
    // they are read again (no other width ever has another pad). Only before
    // changes are pending, as a tag is opened.
    CdxStatus setPad(Tree &t, std::uint8_t pad)
    {
        if (t.pad == pad)
            return CdxStatus::Ok;
        if (t.width != kCdxBinaryKeyWidth || !dirtyPages.empty()) {
            refuse(QStringLiteral("die Ordnung %1 kann keine binären Schlüssel haben").arg(t.name));
            return CdxStatus::Failed;
        }
        t.pad = pad;
        std::erase_if(cache, [](const auto &entry) { return entry.second->width == kCdxBinaryKeyWidth; });
        ++cacheEpoch;
        ++t.generation;
        return CdxStatus::Ok;
    }

    CdxStatus removeTag(const QString &name)
    {
        return writeOp([&] {
            CdxTag *tag = findTag(name);
            if (!tag)
                return CdxStatus::NotFound;
            Tree &t = *tag->tree_;
            const QByteArray dkey = directoryKey(*toCp1252(t.name));
            const CdxStatus st = treeRemove(dir, reinterpret_cast<const std::uint8_t *>(dkey.constData()), t.header);
            if (st == CdxStatus::NotFound)
                damage(QStringLiteral("Verzeichnis ohne %1").arg(t.name));
            if (st != CdxStatus::Ok)
                return CdxStatus::Failed;
            freeTag(t, true);
            t.exists = false;
            t.headerDirty = false;
            ++t.generation;
            return CdxStatus::Ok;
        });
    }

    // ---- cursors and tag operations -----------------------------------------

    Tree *liveTree(CdxTag *tag)
    {
        if (!tag) {
            refuse(QStringLiteral("Zeiger ohne Ordnung"));
            return nullptr;
        }
        if (!tag->tree_->exists) {
            refuse(QStringLiteral("die Ordnung %1 gibt es nicht mehr").arg(tag->tree_->name));
            return nullptr;
        }
        return tag->tree_.get();
    }

    void place(CdxCursor &c, const Tree &t, const Pos &p, std::int64_t hops) const
    {
        c.leaf_ = p.leaf;
        c.cacheEpoch_ = cacheEpoch;
        c.state_ = CdxCursor::State::On;
        c.key_.assign(reinterpret_cast<const char *>(p.leaf->key(p.index)), std::size_t(t.width));
        c.recno_ = p.leaf->recnos[std::size_t(p.index)];
        c.page_ = p.leaf->page;
        c.index_ = p.index;
        c.generation_ = t.generation;
        c.hops_ = hops;
    }

    static void park(CdxCursor &c, CdxCursor::State state)
    {
        c.state_ = state;
        c.hops_ = 0;
    }

    // Finds the cursor's entry again: exact, or p where it would be.
    bool resolve(const CdxCursor &c, Tree &t, Pos &p, bool &exact)
    {
        if (c.generation_ == t.generation) {
            Node *n = node(t, c.page_);
            if (!n)
                return false;
            if (n->kind == Kind::Leaf && c.index_ < n->count() && n->recnos[std::size_t(c.index_)] == c.recno_ &&
                int(c.key_.size()) == t.width && std::memcmp(n->key(c.index_), c.key_.data(), c.key_.size()) == 0) {
                p = {n, c.index_};
                exact = true;
                return true;
            }
        }
        if (t.descending)
            return refuse(QStringLiteral("Position in absteigender Ordnung %1 verloren").arg(t.name));
        KeyBuffer key;
        normalizeKey(QByteArrayView(c.key_.data(), qsizetype(c.key_.size())), t.width, t.pad, key.data());
        if (!descend(t, Target{Goal::Entry, key.data(), t.width, c.recno_}, nullptr, p))
            return false;
        exact = p.index < p.leaf->count() &&
                compareEntry(p.leaf->key(p.index), p.leaf->recnos[std::size_t(p.index)], key.data(), c.recno_,
                             t.width) == 0;
        return true;
    }

    // The first (front) or the last entry.
    CdxStatus toEnd(CdxCursor &c, Tree &t, bool front)
    {
        Pos p;
        if (!descend(t, Target{front ? Goal::First : Goal::Last}, nullptr, p))
            return CdxStatus::Failed;
        std::uint64_t hops = 0;
        const int r = walk(t, p, hops, front);
        if (r < 0)
            return CdxStatus::Failed;
        if (r == 0) {
            park(c, front ? CdxCursor::State::After : CdxCursor::State::Before);
            return CdxStatus::NotFound;
        }
        place(c, t, p, 0);
        return CdxStatus::Ok;
    }

    CdxStatus first(CdxCursor &c)
    {
        return readOp([&] {
            Tree *t = liveTree(c.tag_);
            return t ? toEnd(c, *t, true) : CdxStatus::Failed;
        });
    }

    CdxStatus last(CdxCursor &c)
    {
        return readOp([&] {
            Tree *t = liveTree(c.tag_);
            return t ? toEnd(c, *t, false) : CdxStatus::Failed;
        });
    }

    CdxStatus seek(CdxCursor &c, QByteArrayView prefix, bool entry, std::uint32_t recno)
    {
        return readOp([&] {
            Tree *t = liveTree(c.tag_);
            if (!t)
                return CdxStatus::Failed;
            if (t->descending) {
                refuse(QStringLiteral("Suche in absteigender Ordnung %1").arg(t->name));
                return CdxStatus::Failed;
            }
            KeyBuffer key;
            const int length = entry ? t->width : int(std::min<qsizetype>(prefix.size(), t->width));
            normalizeKey(prefix, t->width, t->pad, key.data());
            const Target g = entry ? Target{Goal::Entry, key.data(), t->width, recno}
                                   : Target{Goal::Prefix, key.data(), length, 0};
            Pos p;
            if (!descend(*t, g, nullptr, p))
                return CdxStatus::Failed;
            std::uint64_t hops = 0;
            const int r = walk(*t, p, hops, true);
            if (r < 0)
                return CdxStatus::Failed;
            if (r == 0) {
                park(c, CdxCursor::State::After);
                return CdxStatus::NotFound;
            }
            place(c, *t, p, 0);
            const bool found = std::memcmp(p.leaf->key(p.index), key.data(), std::size_t(length)) == 0 &&
                               (!entry || p.leaf->recnos[std::size_t(p.index)] == recno);
            return found ? CdxStatus::Ok : CdxStatus::NotFound;
        });
    }

    // The record number distance entries on from the cursor in its leaf, when
    // that leaf is cached and unchanged; 0 otherwise. Reads nothing.
    std::uint32_t recnoAhead(const CdxCursor &c, int distance) const
    {
        if (c.generation_ != c.tag_->tree_->generation)
            return 0;
        const Node *leaf = c.leaf_;
        if (!leaf || c.cacheEpoch_ != cacheEpoch) {
            const auto it = cache.find(c.page_);
            if (it == cache.end())
                return 0;
            leaf = it->second.get();
        }
        const Node &n = *leaf;
        if (n.kind != Kind::Leaf || n.page != c.page_)
            return 0;
        const int at = c.index_ + distance;
        return at >= 0 && at < n.count() ? n.recnos[std::size_t(at)] : 0;
    }

    // One step inside the cursor's leaf where nothing can have changed it
    // (exclusive use, or under this handle's lock): no lock, no header check,
    // no search. False leaves everything to step().
    bool stepInLeaf(CdxCursor &c, bool ahead)
    {
        using State = CdxCursor::State;
        if ((!exclusive && lockDepth == 0) || damaged || c.state_ != State::On || !c.tag_->tree_->exists)
            return false;
        const Tree &t = *c.tag_->tree_;
        if (c.generation_ != t.generation || int(c.key_.size()) != t.width)
            return false;
        // The leaf kept by the cursor is unchanged while the tree's generation
        // is; one found in the cache again must still hold the entry.
        const Node *leaf = c.leaf_;
        const bool kept = leaf && c.cacheEpoch_ == cacheEpoch;
        if (!kept) {
            const auto it = cache.find(c.page_);
            if (it == cache.end())
                return false;
            leaf = it->second.get();
        }
        const Node &n = *leaf;
        const int to = c.index_ + (ahead ? 1 : -1);
        if (n.page != c.page_ || n.kind != Kind::Leaf || n.width != t.width || n.pad != t.pad ||
            c.index_ >= n.count() || to < 0 || to >= n.count() || n.recnos[std::size_t(c.index_)] != c.recno_ ||
            (!kept && std::memcmp(n.key(c.index_), c.key_.data(), c.key_.size()) != 0))
            return false;
        // The entries of one leaf were checked in order when it was read
        // (decodeNode) or are in order by construction.
        if (!error.ok())
            error = {};
        std::memcpy(c.key_.data(), n.key(to), c.key_.size());
        c.recno_ = n.recnos[std::size_t(to)];
        c.index_ = to;
        c.hops_ = ahead ? std::max<std::int64_t>(c.hops_, 0) : std::min<std::int64_t>(c.hops_, 0);
        return true;
    }

    CdxStatus step(CdxCursor &c, bool ahead)
    {
        return readOp([&] {
            Tree *t = liveTree(c.tag_);
            if (!t)
                return CdxStatus::Failed;
            using State = CdxCursor::State;
            if (c.state_ == State::Unset || c.state_ == (ahead ? State::Before : State::After))
                return toEnd(c, *t, ahead);
            if (c.state_ != State::On)
                return CdxStatus::NotFound;
            Pos p;
            bool exact = false;
            if (!resolve(c, *t, p, exact))
                return CdxStatus::Failed;
            // Leaves crossed in one direction: a walk cannot cross more than the file has pages.
            std::uint64_t hops = std::uint64_t(ahead ? std::max<std::int64_t>(c.hops_, 0)
                                                     : std::max<std::int64_t>(-c.hops_, 0));
            if (ahead && exact)
                ++p.index;
            const int r = walk(*t, p, hops, ahead);
            if (r < 0)
                return CdxStatus::Failed;
            if (r == 0) {
                park(c, ahead ? State::After : State::Before);
                return CdxStatus::NotFound;
            }
            if (t->ascending()) {
                const int order = compareEntry(p.leaf->key(p.index), p.leaf->recnos[std::size_t(p.index)],
                                               reinterpret_cast<const std::uint8_t *>(c.key_.data()), c.recno_,
                                               std::min(t->width, int(c.key_.size())));
                if (int(c.key_.size()) == t->width && (ahead ? order <= 0 : order >= 0)) {
                    damage(QStringLiteral("Ordnung %1 nicht sortiert").arg(t->name));
                    return CdxStatus::Failed;
                }
            }
            place(c, *t, p, ahead ? std::int64_t(hops) : -std::int64_t(hops));
            return CdxStatus::Ok;
        });
    }

    CdxStatus change(CdxTag *tag, QByteArrayView key, std::uint32_t recno, bool add)
    {
        return writeOp([&] {
            Tree *t = liveTree(tag);
            if (!t)
                return CdxStatus::Failed;
            if (!t->maintainable()) {
                refuse(QStringLiteral("die Ordnung %1 kann nicht gepflegt werden").arg(t->name));
                return CdxStatus::Failed;
            }
            KeyBuffer k;
            normalizeKey(key, t->width, t->pad, k.data());
            return add ? treeInsert(*t, k.data(), recno) : treeRemove(*t, k.data(), recno);
        });
    }

    CdxStatus count(CdxTag *tag, std::int64_t *result)
    {
        std::int64_t total = 0;
        const CdxStatus st = readOp([&] {
            Tree *t = liveTree(tag);
            if (!t)
                return CdxStatus::Failed;
            Pos p;
            if (!descend(*t, Target{}, nullptr, p))
                return CdxStatus::Failed;
            std::int64_t sum = 0;
            std::uint64_t hops = 0;
            for (;;) {
                sum += p.leaf->count();
                p.index = p.leaf->count();
                const int r = walk(*t, p, hops, true);
                if (r < 0)
                    return CdxStatus::Failed;
                if (r == 0)
                    break;
            }
            total = sum;
            return CdxStatus::Ok;
        });
        if (result)
            *result = st == CdxStatus::Ok ? total : 0;
        return st;
    }

    // ---- checking -----------------------------------------------------------

    struct Bound {
        const std::uint8_t *key = nullptr;
        std::uint32_t recno = 0;
    };

    bool verifyNode(Tree &t, std::uint32_t page, int depth, Bound low, Bound high, int &leafDepth,
                    std::vector<std::vector<Node *>> &levels, std::unordered_set<std::uint32_t> &used)
    {
        if (depth >= kMaxDepth)
            return damage(QStringLiteral("Baum tiefer als %1 Ebenen").arg(kMaxDepth));
        if (!used.insert(page).second)
            return damage(QStringLiteral("Seite %1 mehrfach verwendet").arg(page));
        Node *n = node(t, page);
        if (!n)
            return false;
        if (levels.size() <= std::size_t(depth))
            levels.resize(std::size_t(depth) + 1);
        levels[std::size_t(depth)].push_back(n);
        const int count = n->count();
        const auto where = [&](const QString &what) {
            return damage(QStringLiteral("Ordnung %1, Seite %2: %3").arg(t.name).arg(page).arg(what));
        };
        if (n->kind == Kind::Leaf) {
            if (leafDepth < 0)
                leafDepth = depth;
            else if (leafDepth != depth)
                return where(QStringLiteral("Blätter auf verschiedenen Ebenen"));
            if (count == 0 && depth > 0)
                return where(QStringLiteral("leeres Blatt"));
        }
        if (t.ascending() && count > 0) {
            if (low.key && compareEntry(n->key(0), n->recnos[0], low.key, low.recno, t.width) <= 0)
                return where(QStringLiteral("Schlüssel unter der Grenze"));
            if (high.key &&
                compareEntry(n->key(count - 1), n->recnos[std::size_t(count - 1)], high.key, high.recno, t.width) != 0)
                return where(QStringLiteral("Trennschlüssel stimmt nicht"));
        }
        if (n->kind == Kind::Inner) {
            for (int i = 0; i < count; ++i) {
                const Bound lo = i == 0 ? low : Bound{n->key(i - 1), n->recnos[std::size_t(i - 1)]};
                const Bound hi{n->key(i), n->recnos[std::size_t(i)]};
                if (!verifyNode(t, n->children[std::size_t(i)], depth + 1, lo, hi, leafDepth, levels, used))
                    return false;
            }
        }
        return true;
    }

    bool verifyTree(Tree &t, std::unordered_set<std::uint32_t> &used)
    {
        std::vector<std::vector<Node *>> levels;
        int leafDepth = -1;
        if (!verifyNode(t, t.root, 0, {}, {}, leafDepth, levels, used))
            return false;
        for (std::size_t d = 0; d < levels.size(); ++d) {
            const std::vector<Node *> &row = levels[d];
            const bool leaves = row.front()->kind == Kind::Leaf;
            bool unlinked = !leaves;
            for (const Node *n : row)
                unlinked = unlinked && n->left == kNoPage && n->right == kNoPage;
            if (unlinked)
                continue;  // interior levels without sibling links are allowed
            for (std::size_t i = 0; i < row.size(); ++i) {
                const std::uint32_t left = i > 0 ? row[i - 1]->page : kNoPage;
                const std::uint32_t right = i + 1 < row.size() ? row[i + 1]->page : kNoPage;
                if (row[i]->left != left || row[i]->right != right)
                    return damage(
                        QStringLiteral("Ordnung %1: Geschwisterverweise von Seite %2").arg(t.name).arg(row[i]->page));
            }
        }
        return true;
    }

    CdxStatus verify()
    {
        return readOp([&] {
            std::unordered_set<std::uint32_t> used{0, kPage};
            for (const auto &object : tagObjects) {
                const Tree &t = *object->tree_;
                if (t.exists) {
                    used.insert(t.header);
                    used.insert(t.header + kPage);
                }
            }
            dir.name = QStringLiteral("(Verzeichnis)");
            if (!verifyTree(dir, used))
                return CdxStatus::Failed;
            for (const auto &object : tagObjects)
                if (object->tree_->exists && !verifyTree(*object->tree_, used))
                    return CdxStatus::Failed;
            // The free list: pages nobody uses, no cycle.
            const auto broken = [&](std::uint32_t at) {
                damage(QStringLiteral("Freiliste führt zu Seite %1").arg(at));
                return CdxStatus::Failed;
            };
            std::uint32_t page = freeHead;
            for (std::uint64_t steps = 0; page != kNoPage && page != 0; ++steps) {
                if (steps > maxHops() || !used.insert(page).second)
                    return broken(page);
                if (const auto it = cache.find(page); it != cache.end()) {
                    if (it->second->kind != Kind::Free)
                        return broken(page);
                    page = it->second->nextFree;
                    continue;
                }
                if (optimistic) {
                    needLock = true;
                    return CdxStatus::Failed;
                }
                std::uint8_t buffer[kPage];
                if (!pageInFile(page))
                    return broken(page);
                if (!readAt(page, buffer, kPage))
                    return CdxStatus::Failed;
                if (!isFreePage(buffer))
                    return broken(page);
                page = getLE32(buffer);
            }
            return CdxStatus::Ok;
        });
    }

    // ---- opening ------------------------------------------------------------

    bool initialLoad()
    {
        lockEveryRead = !exclusive && onNetworkFileSystem(fd);  // clients may read stale pages unless they lock
        if (exclusive)
            return reload();
        if (!lockEveryRead && !mappedHead) {
            void *m = ::mmap(nullptr, kHeaderSize, PROT_READ, MAP_SHARED, fd, 0);
            if (m != MAP_FAILED)
                mappedHead = static_cast<const std::uint8_t *>(m);
        }
        if (!lockRangeWaiting(fd, kCdxLockOffset, 1, false))
            return ioFailure(QStringLiteral("gesperrt"));
        const bool ok = reload();
        unlockRange(fd, kCdxLockOffset, 1);
        return ok;
    }
};

}  // namespace cdx_detail

using namespace cdx_detail;

// ---- CdxTag -------------------------------------------------------------------

CdxTag::CdxTag(BagImpl *bag) : bag_(bag), tree_(std::make_unique<Tree>()) {}
CdxTag::~CdxTag() = default;

QString CdxTag::name() const
{
    return tree_->name;
}
QString CdxTag::keyExpression() const
{
    return tree_->keyExpr;
}
QString CdxTag::forExpression() const
{
    return tree_->forExpr;
}
int CdxTag::keyWidth() const
{
    return tree_->width;
}
bool CdxTag::isUnique() const
{
    return (tree_->options & (kOptUnique | kOptCandidate)) != 0;
}
bool CdxTag::isDescending() const
{
    return tree_->descending;
}
bool CdxTag::isMaintainable() const
{
    return tree_->maintainable();
}
bool CdxTag::exists() const
{
    return tree_->exists;
}
bool CdxTag::hasBinaryKeys() const
{
    return tree_->pad == cdx_detail::kBinaryPad;
}
CdxStatus CdxTag::setBinaryKeys(bool binary)
{
    return bag_->setPad(*tree_, binary ? cdx_detail::kBinaryPad : cdx_detail::kPad);
}

void cdxBinaryKey(double value, char *out)
{
    if (value == 0)
        value = 0;  // -0 sorts as 0
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
    for (int i = 0; i < 8; ++i)
        out[i] = char(std::uint8_t(bits >> (56 - 8 * i)));
}
CdxStatus CdxTag::insert(QByteArrayView key, std::uint32_t recno)
{
    return bag_->change(this, key, recno, true);
}
CdxStatus CdxTag::remove(QByteArrayView key, std::uint32_t recno)
{
    return bag_->change(this, key, recno, false);
}
CdxStatus CdxTag::count(std::int64_t *result)
{
    return bag_->count(this, result);
}
CdxBag &CdxTag::bag() const
{
    return *bag_->owner;
}

// ---- CdxCursor ----------------------------------------------------------------

CdxCursor::CdxCursor(CdxTag *tag) : tag_(tag) {}

CdxStatus CdxCursor::seek(QByteArrayView prefix)
{
    return tag_ ? tag_->bag_->seek(*this, prefix, false, 0) : CdxStatus::Failed;
}
CdxStatus CdxCursor::seekEntry(QByteArrayView key, std::uint32_t recno)
{
    return tag_ ? tag_->bag_->seek(*this, key, true, recno) : CdxStatus::Failed;
}
CdxStatus CdxCursor::first()
{
    return tag_ ? tag_->bag_->first(*this) : CdxStatus::Failed;
}
CdxStatus CdxCursor::last()
{
    return tag_ ? tag_->bag_->last(*this) : CdxStatus::Failed;
}
std::uint32_t CdxCursor::recnoAhead(int distance) const
{
    return tag_ && state_ == State::On ? tag_->bag_->recnoAhead(*this, distance) : 0;
}

CdxStatus CdxCursor::next()
{
    if (!tag_)
        return CdxStatus::Failed;
    return tag_->bag_->stepInLeaf(*this, true) ? CdxStatus::Ok : tag_->bag_->step(*this, true);
}
CdxStatus CdxCursor::prev()
{
    if (!tag_)
        return CdxStatus::Failed;
    return tag_->bag_->stepInLeaf(*this, false) ? CdxStatus::Ok : tag_->bag_->step(*this, false);
}

// ---- CdxBag -------------------------------------------------------------------

CdxBag::CdxBag() : d(std::make_unique<BagImpl>())
{
    d->owner = this;
}

CdxBag::~CdxBag()
{
    while (d->lockDepth > 0)
        d->release();
    if (d->exclusive && !d->damaged)
        d->flushAll();
}

namespace {

void report(CdxError *error, CdxFailure kind, const QString &message)
{
    if (error)
        *error = {kind, message};
}

}  // namespace

std::unique_ptr<CdxBag> CdxBag::open(const QString &path, CdxShare share, CdxError *error, bool readOnly)
{
    report(error, CdxFailure::None, {});
    const QString resolved = findExisting(path);
    if (resolved.isEmpty()) {
        report(error, CdxFailure::NotFound, QStringLiteral("Die Indexdatei \"%1\" gibt es nicht.").arg(path));
        return nullptr;
    }
    std::unique_ptr<CdxBag> bag(new CdxBag);
    BagImpl &b = *bag->d;
    b.path = resolved;
    b.exclusive = share == CdxShare::Exclusive;
    b.readOnly = readOnly;
    b.fd = ::open(nativePath(resolved).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (b.fd < 0) {
        report(error, errno == ENOENT ? CdxFailure::NotFound : CdxFailure::Io,
               QStringLiteral("Die Indexdatei \"%1\" kann nicht geöffnet werden: %2.")
                   .arg(resolved, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    if (!holdInUse(b.fd, b.exclusive, resolved, !readOnly)) {
        report(error, CdxFailure::InUse,
               QStringLiteral("Die Indexdatei \"%1\" wird von einem anderen Programm benutzt.").arg(resolved));
        return nullptr;
    }
    if (!b.initialLoad()) {
        if (error)
            *error = b.error;
        return nullptr;
    }
    return bag;
}

std::unique_ptr<CdxBag> CdxBag::create(const QString &path, CdxShare share, CdxError *error)
{
    report(error, CdxFailure::None, {});
    const QString target = resolvePath(path);
    std::unique_ptr<CdxBag> bag(new CdxBag);
    BagImpl &b = *bag->d;
    b.path = target;
    b.exclusive = share == CdxShare::Exclusive;
    b.fd = ::open(nativePath(target).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (b.fd < 0) {
        report(error, CdxFailure::Io, QStringLiteral("Die Indexdatei \"%1\" kann nicht angelegt werden: %2.")
                                          .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    if (!holdInUse(b.fd, true)) {
        report(error, CdxFailure::InUse, QStringLiteral("Die Indexdatei \"%1\" wird von einem anderen Programm benutzt.")
                                             .arg(target));
        return nullptr;
    }
    // An empty bag: the directory header and its empty root leaf.
    QByteArray image = makeHeader(kHeaderSize, kDirKeyWidth, kOptBag, {}, {});
    Node root;
    root.reset(Kind::Leaf, kDirKeyWidth);
    root.root = true;
    std::uint8_t page[kPage];
    encodeNode(root, page);
    image.append(reinterpret_cast<const char *>(page), kPage);
    std::vector<iovec> iov{{image.data(), std::size_t(image.size())}};
    b.fileSize = std::uint64_t(image.size());
    if (::ftruncate(b.fd, 0) != 0 || !b.writeVector(0, iov)) {
        if (!b.damaged)
            b.ioFailure(QStringLiteral("angelegt"));
        if (error)
            *error = b.error;
        return nullptr;
    }
    if (!b.exclusive)
        holdInUse(b.fd, false);
    if (!b.initialLoad()) {
        if (error)
            *error = b.error;
        return nullptr;
    }
    return bag;
}

const QString &CdxBag::path() const
{
    return d->path;
}
bool CdxBag::isExclusive() const
{
    return d->exclusive;
}
bool CdxBag::isReadOnly() const
{
    return d->readOnly;
}

std::vector<CdxTag *> CdxBag::tags()
{
    std::vector<CdxTag *> result;
    d->readOp([&] {
        result.clear();
        for (const auto &object : d->tagObjects)
            if (object->tree_->exists)
                result.push_back(object.get());
        std::sort(result.begin(), result.end(),
                  [](const CdxTag *a, const CdxTag *b) { return a->tree_->header < b->tree_->header; });
        return CdxStatus::Ok;
    });
    return result;
}

CdxTag *CdxBag::tag(const QString &name)
{
    CdxTag *found = nullptr;
    d->readOp([&] {
        found = d->findTag(name);
        return CdxStatus::Ok;
    });
    return found;
}

CdxStatus CdxBag::addTag(const QString &name, const QString &keyExpression, const CdxKeyList &entries,
                         CdxTag **created, bool binaryKeys)
{
    return d->addTag(name, keyExpression, entries, binaryKeys, created);
}

CdxStatus CdxBag::removeTag(const QString &name)
{
    return d->removeTag(name);
}

CdxStatus CdxBag::lock(bool write)
{
    if (!d->begin())
        return CdxStatus::Failed;
    if (write && d->readOnly) {
        d->refuse(QStringLiteral("nur zum Lesen geöffnet"));
        return CdxStatus::Failed;
    }
    return d->acquire(write) ? CdxStatus::Ok : CdxStatus::Failed;
}

CdxStatus CdxBag::unlock()
{
    return d->release() ? CdxStatus::Ok : CdxStatus::Failed;
}

CdxStatus CdxBag::flush()
{
    if (!d->begin())
        return CdxStatus::Failed;
    if (!d->exclusive)
        return CdxStatus::Ok;  // shared handles write when they unlock
    const bool ok = d->flushAll();
    if (!ok)
        d->dropState();
    return ok ? CdxStatus::Ok : CdxStatus::Failed;
}

CdxStatus CdxBag::verify()
{
    return d->verify();
}

const CdxError &CdxBag::error() const
{
    return d->error;
}

bool CdxBag::isDamaged() const
{
    return d->damaged;
}

}  // namespace platform::xbase
