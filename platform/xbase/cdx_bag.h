#pragma once
// The inside of a CDX bag, shared by the files that implement it: the page
// cache, page allocation and flush (cdx_pages.cpp), changing a tree
// (cdx_tree.cpp), the header, tag directory, locks and whole tags
// (cdx_directory.cpp), searching and cursors (cdx_cursor.cpp) and the check
// (cdx_verify.cpp). What every operation or step runs stays inline here.
// Only the engine includes it.

#include "platform/xbase/cdx.h"
#include "platform/xbase/cdx_node.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::xbase {

namespace cdx_detail {

inline constexpr int kMaxDepth = 40;
// Decoded pages kept before clean ones are dropped (about 4 MB of pages).
inline constexpr std::size_t kCacheLimit = 8192;
// Offsets are 32 bits wide in the format.
inline constexpr std::uint64_t kMaxFileSize = 0xFFFFF000u;

using KeyBuffer = std::array<std::uint8_t, kCdxMaxKeyWidth>;

inline void normalizeKey(QByteArrayView in, int width, std::uint8_t pad, std::uint8_t *out)
{
    const auto n = std::size_t(std::min<qsizetype>(in.size(), width));
    std::memcpy(out, in.data(), n);
    std::memset(out + n, pad, std::size_t(width) - n);
}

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
    bool reserveForInsert(std::size_t depth);

    // ---- errors -------------------------------------------------------------

    bool refuse(const QString &why);

    // A fault of the file: sticky, the caller rebuilds the bag.
    bool damage(const QString &why);

    // A failed read or write leaves the file in an unknown state: sticky too.
    bool ioFailure(const QString &what);

    // Forgets everything decoded and pending (after a fault or another handle's change).
    void dropState();

    bool begin()
    {
        if (damaged)
            return false;
        error = {};
        return true;
    }

    // ---- file access --------------------------------------------------------

    bool readAt(std::uint64_t offset, void *buffer, std::size_t size);

    bool writeVector(std::uint64_t offset, std::vector<iovec> &iov);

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
    bool refresh();

    bool reload();

    bool loadDirectory();

    // A tag's root read on opening. Which pad its leaves leave out the caller
    // says only after opening (setBinaryKeys): a root leaf that decodes with
    // the other pad alone is fine for now and is not kept.
    bool rootReadable(Tree &t);

    CdxTag *findObject(const QString &upperName) const;

    CdxTag *findTag(const QString &name) const;

    // ---- locks and operations -----------------------------------------------

    // Drops clean pages when the cache has grown (only between operations).
    bool trim();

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
    Node *cacheDecoded(Tree &t, std::uint32_t page, const std::uint8_t *buffer, QString &why);

    bool grow(std::uint64_t bytes, std::uint32_t &offset);

    // The next pointer of a page on the free list; false when the page is
    // not a free page (the list is then broken).
    bool freeNext(std::uint32_t page, std::uint32_t &next, bool &failed);

    // A page from the free list, else from the end of the file. A list that
    // runs into a page in use is dropped (its pages are lost, nothing breaks).
    bool allocPage(std::uint32_t &page);

    // Two adjacent pages for a tag header: the top of the free list when a
    // removed tag left its header there, else the end of the file.
    bool allocHeader(std::uint32_t &offset);

    Node *newNode(Tree &t, Kind kind);

    // Turns the node into a free page in place, so pointers to it stay valid.
    void freeNode(Node *n);

    void freeRawPage(std::uint32_t page);

    void setRoot(Tree &t, Node *root);

    // Writes every pending page, the changed tag headers and last the bag
    // header with the incremented change counter.
    bool flushAll();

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
    bool descend(Tree &t, const Target &g, Path *path, Pos &out);

    int failStep(const QString &why);

    // Moves p ahead to the first entry at or after it, or back to the entry
    // before it: 1 on an entry, 0 past the end (before the beginning), -1 on failure.
    int walk(Tree &t, Pos &p, std::uint64_t &hops, bool ahead);

    // ---- changing a tree ----------------------------------------------------

    // After child's largest entry changed: the separators above it follow.
    void fixUp(Path &path, std::size_t levels, Node *child);

    // Where to cut an overfull leaf: an entry appended at either end opens a
    // page of its own (sequential inserts keep full pages), else the bytes are
    // halved; pages of very long keys may need three.
    static std::vector<int> leafCuts(const Node &n, int at);

    static std::vector<int> innerCuts(const Node &n, int at);

    // Splits the overfull node n (ancestors path[0..level)) and carries the new
    // pages up, splitting further or growing a new root.
    bool split(Tree &t, Path &path, std::size_t level, Node *n, int insertedAt);

    // Takes an emptied node out of its level and its parent, upward while
    // parents empty too.
    bool unlinkEmpty(Tree &t, Path &path, std::size_t level, Node *n);

    // A node that has become small is merged with a neighbour under the same
    // parent when both fit one page; a root with a single child gives way to it.
    bool rebalance(Tree &t, Path &path, std::size_t level, Node *n);

    bool collapseRoot(Tree &t, Node *root);

    CdxStatus treeInsert(Tree &t, const std::uint8_t *key, std::uint32_t recno);

    CdxStatus treeRemove(Tree &t, const std::uint8_t *key, std::uint32_t recno);

    // ---- whole tags ---------------------------------------------------------

    // Builds a tree from the bottom: full leaves, then interior levels with
    // the children spread evenly.
    bool build(Tree &t, const CdxKeyList &list, const std::vector<std::uint32_t> &order);

    // Returns a tag's pages (and its header) to the free list. Pages of a
    // tree that cannot be read completely are left alone rather than freed half.
    void freeTag(Tree &t, bool withHeader);

    QByteArray directoryKey(const QByteArray &name) const;

    CdxStatus addTag(const QString &name, const QString &keyExpression, const CdxKeyList &list, bool binary,
                     CdxTag **created);

    // The pages of binary key width decoded so far may have used the old pad:
    // they are read again (no other width ever has another pad). Only before
    // changes are pending, as a tag is opened.
    CdxStatus setPad(Tree &t, std::uint8_t pad);

    CdxStatus removeTag(const QString &name);

    // ---- cursors and tag operations -----------------------------------------

    Tree *liveTree(CdxTag *tag);

    void place(CdxCursor &c, const Tree &t, const Pos &p, std::int64_t hops) const;

    static void park(CdxCursor &c, CdxCursor::State state);

    // Finds the cursor's entry again: exact, or p where it would be.
    bool resolve(const CdxCursor &c, Tree &t, Pos &p, bool &exact);

    // The first (front) or the last entry.
    CdxStatus toEnd(CdxCursor &c, Tree &t, bool front);

    CdxStatus first(CdxCursor &c);

    CdxStatus last(CdxCursor &c);

    CdxStatus seek(CdxCursor &c, QByteArrayView prefix, bool entry, std::uint32_t recno);

    // The record number distance entries on from the cursor in its leaf, when
    // that leaf is cached and unchanged; 0 otherwise. Reads nothing.
    std::uint32_t recnoAhead(const CdxCursor &c, int distance) const;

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

    CdxStatus step(CdxCursor &c, bool ahead);

    CdxStatus change(CdxTag *tag, QByteArrayView key, std::uint32_t recno, bool add);

    CdxStatus count(CdxTag *tag, std::int64_t *result);

    // ---- checking -----------------------------------------------------------

    struct Bound {
        const std::uint8_t *key = nullptr;
        std::uint32_t recno = 0;
    };

    bool verifyNode(Tree &t, std::uint32_t page, int depth, Bound low, Bound high, int &leafDepth,
                    std::vector<std::vector<Node *>> &levels, std::unordered_set<std::uint32_t> &used);

    bool verifyTree(Tree &t, std::unordered_set<std::uint32_t> &used);

    CdxStatus verify();

    // ---- opening ------------------------------------------------------------

    bool initialLoad();
};

}  // namespace cdx_detail

}  // namespace platform::xbase
