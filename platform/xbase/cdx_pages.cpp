/*
 * Manages the page file of a compound index bag: raw reads and writes, a cache of decoded nodes
 * keyed by page offset, allocation of pages and tag headers from the free list or the file end,
 * and flushing. Allocation and freeing only change the cache, the free-list head and dirty flags;
 * nothing reaches the file until flushAll. Errors are recorded in `error` and the method answers
 * false. After damage() or ioFailure() set `damaged`, flushAll writes nothing.
 */
#include "platform/xbase/cdx_bag.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/fileio.h"

namespace platform::xbase {

namespace cdx_detail {

// Checked only in exclusive mode. Depth 3 needs fileEnd plus 9 pages (4608 bytes); on a shortfall
// it asks for 128 more pages, so later inserts that stay below `reserved` skip the call.
bool BagImpl::reserveForInsert(std::size_t depth)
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

bool BagImpl::refuse(const QString &why)
{
    error = {CdxFailure::Refused, QStringLiteral("Indexdatei \"%1\": %2").arg(path, why)};
    return false;
}

// In quiet mode only quietFailed is set and `error` is untouched. Otherwise only the first damage
// or I/O failure is recorded; later ones keep the first message.
bool BagImpl::damage(const QString &why)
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

bool BagImpl::ioFailure(const QString &what)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    if (!damaged) {
        damaged = true;
        error = {CdxFailure::Io, QStringLiteral("Die Indexdatei \"%1\" kann nicht %2 werden: %3.")
                                     .arg(path, what, reason)};
    }
    return false;
}

// Discards cached nodes and pending writes without writing them, and changes cacheEpoch and every
// tree's generation so values compared against the old ones no longer match.
void BagImpl::dropState()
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

// Loops because pread may return fewer bytes than asked and retries on EINTR. A zero read means
// the file ends inside the range, which is reported as damage, not as an I/O error.
bool BagImpl::readAt(std::uint64_t offset, void *buffer, std::size_t size)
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

// Writes at most IOV_MAX entries per call. Example: lengths 512 and 512, n = 700: entry 0 is
// skipped, left is 188, and entry 1 is advanced to base+188, length 324.
bool BagImpl::writeVector(std::uint64_t offset, std::vector<iovec> &iov)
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

// pad must be set before decoding, since decodeNode fills the trailing key bytes with out.pad. The
// cache owns the node; the pointer stays valid while its entry lives.
Node *BagImpl::cacheDecoded(Tree &t, std::uint32_t page, const std::uint8_t *buffer, QString &why)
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

// Only advances fileEnd, and the limit is checked before fileEnd is narrowed to a 32-bit offset.
bool BagImpl::grow(std::uint64_t bytes, std::uint32_t &offset)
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

// Answers whether page is a free-list page and yields its successor. 0 and kNoPage end the list. A
// cached node wins over the file bytes, which may be older. failed is set only on a read error.
bool BagImpl::freeNext(std::uint32_t page, std::uint32_t &next, bool &failed)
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

// If the head does not lead to a free page, the whole list is dropped and the page comes from the
// file end.
bool BagImpl::allocPage(std::uint32_t &page)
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

// Takes 1024 bytes from the free list only when its first two entries are adjacent pages in either
// order. Example: head 2048 then 1536 gives offset 1536 and makes the third entry the new head.
bool BagImpl::allocHeader(std::uint32_t &offset)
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

// A cached node for this page (one freed earlier) is reused and reset to empty.
Node *BagImpl::newNode(Tree &t, Kind kind)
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

// Pushes the page onto the head of the free list. It stays in the cache as a Free node, so
// flushAll writes its next pointer.
void BagImpl::freeNode(Node *n)
{
    n->reset(Kind::Free, n->width);
    n->nextFree = freeHead;
    freeHead = n->page;
    bagDirty = true;
    markDirty(n);
}

// Makes an empty node for a page that has none decoded, so it can be freed like any other.
void BagImpl::freeRawPage(std::uint32_t page)
{
    auto &slot = cache[page];
    if (!slot) {
        slot = std::make_unique<Node>();
        slot->page = page;
    }
    freeNode(slot.get());
}

// The directory's root lives in the bag header, while a tag's root lives in that tag's own header.
void BagImpl::setRoot(Tree &t, Node *root)
{
    root->root = true;
    markDirty(root);
    t.root = root->page;
    if (&t == &dir)
        bagDirty = true;
    else
        t.headerDirty = true;
}

bool BagImpl::flushAll()
{
    bool headers = false;
    for (const auto &object : tagObjects)
        headers = headers || (object->tree_->exists && object->tree_->headerDirty);
    if (dirtyPages.empty() && !bagDirty && !headers)
        return true;
    if (damaged)
        return false;
    // Counts flushes that write something; it is stored at offset 8 of the bag header.
    ++counter;
    struct Piece {
        std::uint32_t offset;
        char *data;
        std::size_t size;
    };
    // Slot i of buffer belongs to dirtyPages[i], so skipped entries leave unused slots.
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
    // Pieces with consecutive offsets are joined into one pwritev.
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
            // Truncates only when the failing run is among new pages. By the sort order, no page
            // in place has been written yet.
            if (start >= grownFrom)
                while (::ftruncate(fd, off_t(grownFrom)) != 0 && errno == EINTR) {
                }
            return false;
        }
    }
    // The bag header's root, free head and counter are written last, after every page they refer
    // to.
    auto *head = reinterpret_cast<std::uint8_t *>(dir.raw.data());
    putLE32(head, dir.root);
    putLE32(head + 4, freeHead);
    putLE32(head + 8, counter);
    std::vector<iovec> iov{{dir.raw.data(), 16}};
    if (!writeVector(0, iov))
        return false;
    bagDirty = false;
    // fileSize reaches fileEnd only after every write has succeeded.
    fileSize = std::max(fileSize, fileEnd);
    return true;
}

}  // namespace cdx_detail

}  // namespace platform::xbase
