/*
 * Loads the index file's directory tree, which maps tag names to tag header offsets, and keeps one
 * CdxTag object per name in step with it. refresh compares the cached header and calls reload only
 * when it differs. reload checks the file header and then runs loadDirectory, which reads every
 * tag header and overwrites the matching CdxTag's tree in place with a higher generation, so older
 * cursor positions fail resolve's fast path. addTag builds a tree bottom up from sorted keys and
 * links it into the directory; removeTag unlinks it and frees its pages. trim and setPad discard
 * cached nodes and bump cacheEpoch so cursors stop using saved leaf pointers.
 */
#include "platform/xbase/cdx_bag.h"

#include "platform/core/cp1252.h"
#include "platform/core/filelocks.h"
#include "platform/xbase/fileio.h"

namespace platform::xbase {

namespace cdx_detail {

bool BagImpl::refresh()
{
    std::uint8_t head[12];
    // The first 12 bytes hold the root, free-list head and counter (the offsets parseHeader
    // reads), so reading them is enough to tell whether another writer changed the file.
    if (!readAt(0, head, sizeof head))
        return false;
    return headerMatches(head) || reload();
}

// fileEnd is the size rounded up to whole pages; with a 512-byte page, a 1000-byte file gives
// 1024. The file must hold at least a header and one page, which is where the directory root would
// be.
bool BagImpl::reload()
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
    // Both the compact and the compound option bits must be set; either one alone is rejected.
    if ((h.options & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound))
        return damage(QStringLiteral("keine Verbundindexdatei"));
    if (h.descending)
        return damage(QStringLiteral("Verzeichnis absteigend"));
    // The directory tree's header is the file header itself, at offset 0.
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

// First pass: walks the directory leaves in order and collects each name (trailing blanks and NULs
// trimmed) with its header offset, which is stored as the entry's recno. Only neighbouring
// duplicates are compared. Second pass: checks each offset and reads that tag's header. A header
// must be page-aligned, lie after the file header, fit inside the file and be used only once. Any
// bad entry fails the whole load, so the old tag objects are changed only after everything has
// been read.
bool BagImpl::loadDirectory()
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
        // Advancing past the entry lets the next walk move to the following leaf once the index
        // reaches count().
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
    // Tags missing from the directory keep exists false, so findTag and liveTree reject them.
    // Their CdxTag objects are not freed, so pointers callers hold stay valid.
    for (auto &object : tagObjects)
        object->tree_->exists = false;
    for (Tree &t : trees) {
        CdxTag *object = findObject(t.name);
        if (!object) {
            tagObjects.emplace_back(new CdxTag(this));
            object = tagObjects.back().get();
        }
        // A higher generation makes every saved cursor position in this tag take the slow descend
        // path in resolve.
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

// For binary-width tags, the root is decoded first with the tag's current pad. The pad fills each
// key's trailing bytes, so the order check can fail under the wrong pad. If the root decodes under
// the other pad, it is accepted, since setPad can switch later; only failure under both pads
// reports the first error. Other tags just load the root through node().
bool BagImpl::rootReadable(Tree &t)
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

// Compares the uppercased name and also matches tags that no longer exist, so a re-created tag
// reuses its old object.
CdxTag *BagImpl::findObject(const QString &upperName) const
{
    for (const auto &object : tagObjects)
        if (object->tree_->name == upperName)
            return object.get();
    return nullptr;
}

// Case-insensitive through upperCp1252, and finds only tags that still exist.
CdxTag *BagImpl::findTag(const QString &name) const
{
    CdxTag *object = findObject(upperCp1252(name));
    return object && object->tree_->exists ? object : nullptr;
}

// Below kCacheLimit nothing happens. Above it, pending pages are flushed and then only clean
// entries are erased; if the flush fails, nothing is erased. Bumping cacheEpoch makes cursors look
// their leaf up again instead of using a pointer that may be gone.
bool BagImpl::trim()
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

// Fills chained leaves in key order, then builds each inner level over the one below until a
// single node remains, and that node becomes the root. Groups are sized evenly: 10 children with a
// capacity of 4 give 3 groups taking 4, 3 and 3. Each inner entry holds its child's last key and
// recno. An empty list gives a single empty leaf as the root.
bool BagImpl::build(Tree &t, const CdxKeyList &list, const std::vector<std::uint32_t> &order)
{
    Node *leaf = newNode(t, Kind::Leaf);
    if (!leaf)
        return false;
    std::vector<Node *> level{leaf};
    // leafAppendSorted returns how many entries it took, and always takes at least one into an
    // empty leaf, so each new leaf is non-empty.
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
                // Every child holds at least one entry, so last is never negative.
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

// Collects every page reachable from the root first, then frees them all. The seen set and the
// depth limit stop shared or cyclic pages from being visited twice. If quietFailed is set during
// collection, nothing is freed. With withHeader, the two header pages are freed as well.
void BagImpl::freeTag(Tree &t, bool withHeader)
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

// Truncates to the directory's key width and pads with spaces; with width 10, "ABC" becomes ABC
// followed by 7 spaces.
QByteArray BagImpl::directoryKey(const QByteArray &name) const
{
    QByteArray key = name.left(dir.width);
    key.append(QByteArray(dir.width - key.size(), ' '));
    return key;
}

// Checks are made before the write starts. The name is uppercased, must encode in CP1252, must not
// be empty, must not exceed kCdxMaxTagName and must contain no byte at or below space. The key
// width must be in range, and binary keys need exactly kCdxBinaryKeyWidth. The key expression must
// fit the header's expression pool.
CdxStatus BagImpl::addTag(const QString &name, const QString &keyExpression, const CdxKeyList &list, bool binary,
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
    // The +2 leaves room for the key expression's NUL and the NUL of the empty FOR expression that
    // makeHeader writes after it.
    if (!expr || expr->isEmpty() || expr->size() + 2 > qsizetype(kHeaderSize - kPage)) {
        refuse(QStringLiteral("ungültiger Schlüsselausdruck \"%1\"").arg(keyExpression));
        return CdxStatus::Failed;
    }
    // Sorting runs before writeOp so that work is done outside the write.
    const std::vector<std::uint32_t> order = list.sortedOrder();
    return writeOp([&] {
        // This check waits until inside the write because dir.width comes from the currently
        // loaded directory.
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
        // A replaced tag keeps its directory entry, which already points at the reused header.
        if (!existing) {
            const QByteArray dkey = directoryKey(*nameBytes);
            if (treeInsert(dir, reinterpret_cast<const std::uint8_t *>(dkey.constData()), fresh.header) !=
                CdxStatus::Ok)
                return CdxStatus::Failed;
        }
        // findObject can return the object of a removed tag with the same name. Reusing it keeps
        // its generation rising, so stale cursors on it cannot match.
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

// Only binary-width tags can change pad, and only while no page is waiting to be written. Cached
// nodes of that width are dropped because their keys were filled with the old pad. The epoch and
// generation bumps then make cursors drop saved pointers and positions.
CdxStatus BagImpl::setPad(Tree &t, std::uint8_t pad)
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

// The directory entry is found by the padded name plus the header offset. NotFound there means the
// directory and the loaded tags disagree, which is reported as damage. headerDirty is cleared so
// the freed header is not written back.
CdxStatus BagImpl::removeTag(const QString &name)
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

bool BagImpl::initialLoad()
{
    // Without exclusive access, a network file system makes every read take the lock.
    lockEveryRead = !exclusive && onNetworkFileSystem(fd);  // clients may read stale pages unless they lock
    // With exclusive access, no lock is needed around the load.
    if (exclusive)
        return reload();
    if (!lockEveryRead && !mappedHead) {
        // A failed mapping is ignored and leaves mappedHead null.
        void *m = ::mmap(nullptr, kHeaderSize, PROT_READ, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED)
            mappedHead = static_cast<const std::uint8_t *>(m);
    }
    // The one-byte lock at kCdxLockOffset is held during the load and released whatever reload
    // returns.
    if (!lockRangeWaiting(fd, kCdxLockOffset, 1, false))
        return ioFailure(QStringLiteral("gesperrt"));
    const bool ok = reload();
    unlockRange(fd, kCdxLockOffset, 1);
    return ok;
}

}  // namespace cdx_detail

}  // namespace platform::xbase
