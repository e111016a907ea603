/*
 * Converts index pages to and from decoded Node objects and edits decoded nodes. An inner page
 * stores fixed entries: key bytes, a big-endian recno and a big-endian child page. A leaf stores
 * one packed little-endian record per entry after kLeafHead, holding recno, dup (bytes shared with
 * the previous key) and trail (trailing pad bytes). The remaining key bytes are packed backwards
 * from the page end. Node keeps full keys together with dup, trail, the total stored bytes (data)
 * and maxRecno, so leafSize is exact without encoding; every leaf edit below keeps these four in
 * step.
 */
#include "platform/xbase/cdx_node.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::xbase::cdx_detail {

std::uint16_t getLE16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t getLE32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void putLE16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void putLE32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Inner entries store recno and child page most significant byte first, unlike the little-endian
// page header fields.
std::uint32_t getBE32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

void putBE32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (24 - 8 * i));
}

// pad and page are not touched, so decodeNode fills trailing bytes with whatever pad the caller
// set beforehand.
void Node::reset(Kind k, int keyWidth)
{
    kind = k;
    width = keyWidth;
    root = false;
    left = right = kNoPage;
    keys.clear();
    recnos.clear();
    children.clear();
    dup.clear();
    trail.clear();
    data = 0;
    maxRecno = 0;
    nextFree = kNoPage;
}

// Orders by key bytes first, then by recno; two equal keys with recnos 7 and 9 compare as -1.
int compareEntry(const std::uint8_t *a, std::uint32_t ra, const std::uint8_t *b, std::uint32_t rb, int width)
{
    if (const int c = std::memcmp(a, b, std::size_t(width)))
        return c;
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

namespace {

// Returns width when the keys are identical. On little-endian machines a first difference at byte
// 3 sets a bit in bits 24 to 31 of d, and countr_zero/8 gives 3.
[[gnu::always_inline]] inline int commonPrefix(const std::uint8_t *a, const std::uint8_t *b, int width)
{
    // Eight bytes at a time: the lowest differing byte of the words (read in
    // memory order) is the first difference.
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (const std::uint64_t d = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return i + std::countr_zero(d) / 8;
            else
                return i + std::countl_zero(d) / 8;
        }
    }
    while (i < width && a[i] == b[i])
        ++i;
    return i;
}

// Counts pad bytes from the end; a key made only of pad gives width.
[[gnu::always_inline]] inline int trailingPad(const std::uint8_t *key, int width, std::uint8_t pad)
{
    int t = 0;
    while (t < width && key[width - 1 - t] == pad)
        ++t;
    return t;
}

// Bytes shared with the previous key, as much as the trailing pad leaves.
[[gnu::always_inline]] inline int dupWith(const std::uint8_t *prev, const std::uint8_t *key, int trail, int width)
{
    return std::min(commonPrefix(prev, key, width), width - trail);
}

// Number of key bytes this entry actually stores on the page.
int entryData(const Node &n, int i)
{
    return n.width - n.dup[std::size_t(i)] - n.trail[std::size_t(i)];
}

void recomputeMax(Node &n)
{
    n.maxRecno = n.recnos.empty() ? 0 : *std::max_element(n.recnos.begin(), n.recnos.end());
}

// 64 is handled on its own because shifting a 64-bit value by 64 is undefined.
std::uint64_t lowMask(int bits)
{
    return bits >= 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << bits) - 1);
}

// Appends an entry whose compression counts are already known.
void leafPush(Node &n, const std::uint8_t *key, std::uint32_t recno, int dup, int trail)
{
    const std::size_t at = n.keys.size();
    n.keys.resize(at + std::size_t(n.width));
    std::memcpy(n.keys.data() + at, key, std::size_t(n.width));
    n.recnos.push_back(recno);
    n.dup.push_back(std::uint8_t(dup));
    n.trail.push_back(std::uint8_t(trail));
    n.data += std::uint32_t(n.width - dup - trail);
    n.maxRecno = std::max(n.maxRecno, recno);
}

}  // namespace

// Bits needed to hold a count from 0 to width, never fewer than 4; width 10 needs 4 and width 240
// needs 8.
int countBits(int width)
{
    return std::max(4, int(std::bit_width(unsigned(width))));
}

// Recno bits plus two count fields, rounded up to whole bytes. For example, maxRecno 1000 needs 10
// bits; with width 10 that adds 4 + 4, giving 18 bits, which is 3 bytes.
int leafEntryBytes(std::uint32_t maxRecno, int width)
{
    const int recBits = std::max(1, int(std::bit_width(maxRecno)));
    return (recBits + 2 * countBits(width) + 7) / 8;
}

// Every entry uses the same record size, taken from the largest recno, so a single large recno
// makes every entry wider.
int leafSize(const Node &n)
{
    return n.count() * leafEntryBytes(n.maxRecno, n.width) + int(n.data);
}

// Size of entries from up to to as if they formed a page of their own. The first of them will
// share nothing, so its dup bytes are counted back into the data.
int leafRangeSize(const Node &n, int from, int to)
{
    if (from >= to)
        return 0;
    std::uint32_t maxRecno = 0;
    int data = n.dup[std::size_t(from)];  // the first entry of a page shares nothing
    for (int i = from; i < to; ++i) {
        maxRecno = std::max(maxRecno, n.recnos[std::size_t(i)]);
        data += entryData(n, i);
    }
    return (to - from) * leafEntryBytes(maxRecno, n.width) + data;
}

// Size if b were appended to a: b's first entry now shares newDup bytes with a's last key instead
// of the dup[0] it had, and the larger maxRecno sets the record size.
int leafMergedSize(const Node &a, const Node &b)
{
    if (b.recnos.empty())
        return leafSize(a);
    if (a.recnos.empty())
        return leafRangeSize(b, 0, b.count());
    const int newDup = dupWith(a.key(a.count() - 1), b.key(0), b.trail[0], a.width);
    const int data = int(a.data) + int(b.data) + b.dup[0] - newDup;
    return (a.count() + b.count()) * leafEntryBytes(std::max(a.maxRecno, b.maxRecno), a.width) + data;
}

// Appends entries in the given order until the next one would push the leaf past kLeafSpace, and
// returns how many it took. An empty leaf always takes the first entry. The cap on room is an
// upper bound, because records can only grow as recnos rise.
std::size_t leafAppendSorted(Node &n, const KeyList &list, const std::uint32_t *order, std::size_t count)
{
    const std::size_t width = std::size_t(n.width);
    // No entry takes fewer bytes than the record numbers seen so far make
    // it: room for as many as could fit, so that the vectors grow once; the
    // keys' room is cut back to the entries taken.
    const std::uint32_t leastMax = count > 0 ? std::max(n.maxRecno, list.recNo(order[0])) : n.maxRecno;
    const std::size_t room =
        std::min<std::size_t>(count, std::size_t(kLeafSpace / leafEntryBytes(leastMax, n.width)) + 1);
    std::size_t have = std::size_t(n.count());
    n.keys.resize((have + room) * width);
    n.recnos.reserve(have + room);
    n.dup.reserve(have + room);
    n.trail.reserve(have + room);
    std::size_t taken = 0;
    for (; taken < room; ++taken, ++have) {
        const auto *key = reinterpret_cast<const std::uint8_t *>(list.keyData(order[taken]));
        const std::uint32_t recno = list.recNo(order[taken]);
        const int trail = trailingPad(key, n.width, n.pad);
        const int dup = have > 0 ? dupWith(n.keys.data() + (have - 1) * width, key, trail, n.width) : 0;
        const std::uint32_t maxRecno = std::max(n.maxRecno, recno);
        // Projected size with this entry added: a larger recno can widen every record, not just
        // the new one.
        const int size = int(have + 1) * leafEntryBytes(maxRecno, n.width) + int(n.data) + n.width - dup - trail;
        if (size > kLeafSpace && have > 0)
            break;
        std::memcpy(n.keys.data() + have * width, key, width);
        n.recnos.push_back(recno);
        n.dup.push_back(std::uint8_t(dup));
        n.trail.push_back(std::uint8_t(trail));
        n.data += std::uint32_t(n.width - dup - trail);
        n.maxRecno = maxRecno;
    }
    n.keys.resize(have * width);
    return taken;
}

// Inserting at i changes the predecessor of the entry now at i + 1, so that entry's dup is
// recomputed and data is adjusted by the difference.
void leafInsert(Node &n, int i, const std::uint8_t *key, std::uint32_t recno)
{
    const int width = n.width;
    const int trail = trailingPad(key, width, n.pad);
    const int dup = i > 0 ? dupWith(n.key(i - 1), key, trail, width) : 0;
    if (i < n.count()) {
        // The entry that follows now shares its prefix with the new key.
        const int nextTrail = n.trail[std::size_t(i)];
        const int oldDup = n.dup[std::size_t(i)];
        const int newDup = dupWith(key, n.key(i), nextTrail, width);
        n.data = std::uint32_t(int(n.data) + oldDup - newDup);
        n.dup[std::size_t(i)] = std::uint8_t(newDup);
    }
    n.keys.insert(n.keys.begin() + std::ptrdiff_t(i) * width, key, key + width);
    n.recnos.insert(n.recnos.begin() + i, recno);
    n.dup.insert(n.dup.begin() + i, std::uint8_t(dup));
    n.trail.insert(n.trail.begin() + i, std::uint8_t(trail));
    n.data += std::uint32_t(width - dup - trail);
    n.maxRecno = std::max(n.maxRecno, recno);
}

// The next entry's dup is recomputed against its new predecessor, or set to 0 if it becomes first.
// maxRecno is rescanned only when the erased recno was the maximum.
void leafErase(Node &n, int i)
{
    const int width = n.width;
    n.data -= std::uint32_t(entryData(n, i));
    if (i + 1 < n.count()) {
        const int oldDup = n.dup[std::size_t(i + 1)];
        const int newDup = i > 0 ? dupWith(n.key(i - 1), n.key(i + 1), n.trail[std::size_t(i + 1)], width) : 0;
        n.data = std::uint32_t(int(n.data) + oldDup - newDup);
        n.dup[std::size_t(i + 1)] = std::uint8_t(newDup);
    }
    const std::uint32_t recno = n.recnos[std::size_t(i)];
    n.keys.erase(n.keys.begin() + std::ptrdiff_t(i) * width, n.keys.begin() + std::ptrdiff_t(i + 1) * width);
    n.recnos.erase(n.recnos.begin() + i);
    n.dup.erase(n.dup.begin() + i);
    n.trail.erase(n.trail.begin() + i);
    if (recno == n.maxRecno)
        recomputeMax(n);
}

// Appends src's entries from from onward to dst. The first moved entry's dup is recomputed against
// dst's last key, and the later ones keep theirs. src.data is reduced while the moved entries are
// still present, before the vectors are cut.
void leafMoveTail(Node &src, int from, Node &dst)
{
    const int width = src.width;
    for (int i = from; i < src.count(); ++i) {
        const std::uint8_t *key = src.key(i);
        const int trail = src.trail[std::size_t(i)];
        int dup = src.dup[std::size_t(i)];
        if (i == from)
            dup = dst.recnos.empty() ? 0 : dupWith(dst.key(dst.count() - 1), key, trail, width);
        leafPush(dst, key, src.recnos[std::size_t(i)], dup, trail);
    }
    for (int i = from; i < src.count(); ++i)
        src.data -= std::uint32_t(entryData(src, i));
    src.keys.resize(std::size_t(from) * std::size_t(width));
    src.recnos.resize(std::size_t(from));
    src.dup.resize(std::size_t(from));
    src.trail.resize(std::size_t(from));
    recomputeMax(src);
}

// Each inner entry takes the key plus 4 bytes of recno and 4 of child page; width 10 gives
// kInnerSpace / 18.
int innerCapacity(int width)
{
    return kInnerSpace / (width + 8);
}

void innerInsert(Node &n, int i, const std::uint8_t *key, std::uint32_t recno, std::uint32_t child)
{
    n.keys.insert(n.keys.begin() + std::ptrdiff_t(i) * n.width, key, key + n.width);
    n.recnos.insert(n.recnos.begin() + i, recno);
    n.children.insert(n.children.begin() + i, child);
}

void innerErase(Node &n, int i)
{
    n.keys.erase(n.keys.begin() + std::ptrdiff_t(i) * n.width, n.keys.begin() + std::ptrdiff_t(i + 1) * n.width);
    n.recnos.erase(n.recnos.begin() + i);
    n.children.erase(n.children.begin() + i);
}

// memmove because key may point into this node's own key buffer.
void innerSet(Node &n, int i, const std::uint8_t *key, std::uint32_t recno)
{
    std::memmove(n.key(i), key, std::size_t(n.width));
    n.recnos[std::size_t(i)] = recno;
}

void innerMoveTail(Node &src, int from, Node &dst)
{
    const std::size_t w = std::size_t(src.width);
    dst.keys.insert(dst.keys.end(), src.keys.begin() + std::ptrdiff_t(from * w), src.keys.end());
    dst.recnos.insert(dst.recnos.end(), src.recnos.begin() + from, src.recnos.end());
    dst.children.insert(dst.children.end(), src.children.begin() + from, src.children.end());
    src.keys.resize(std::size_t(from) * w);
    src.recnos.resize(std::size_t(from));
    src.children.resize(std::size_t(from));
}

// Returns an empty string on success, or a message naming the page offset. Counts, bit widths and
// byte ranges are checked before use so a corrupt page cannot overrun out or the page. In
// ascending trees each entry must compare strictly greater than the one before it.
QString decodeNode(const std::uint8_t *page, std::uint32_t offset, int width, bool ascending, Node &out)
{
    const auto where = [offset](const QString &what) {
        return QStringLiteral("Knoten bei %1: %2").arg(offset).arg(what);
    };
    const std::uint16_t attributes = getLE16(page);
    const int count = getLE16(page + 2);
    // Only the root and leaf bits may be set.
    if (attributes > (kAttrRoot | kAttrLeaf))
        return where(QStringLiteral("unbekannte Knotenart %1").arg(attributes));
    out.reset((attributes & kAttrLeaf) ? Kind::Leaf : Kind::Inner, width);
    out.page = offset;
    out.root = (attributes & kAttrRoot) != 0;
    out.left = getLE32(page + 4);
    out.right = getLE32(page + 8);

    if (out.kind == Kind::Inner) {
        if (count < 1 || count > innerCapacity(width))
            return where(QStringLiteral("%1 Schlüssel im inneren Knoten").arg(count));
        const std::size_t stride = std::size_t(width) + 8;
        out.keys.resize(std::size_t(count) * std::size_t(width));
        out.recnos.resize(std::size_t(count));
        out.children.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const std::uint8_t *e = page + kInnerHead + std::size_t(i) * stride;
            std::memcpy(out.key(i), e, std::size_t(width));
            out.recnos[std::size_t(i)] = getBE32(e + width);
            out.children[std::size_t(i)] = getBE32(e + width + 4);
            if (ascending && i > 0 &&
                compareEntry(out.key(i), out.recnos[std::size_t(i)], out.key(i - 1), out.recnos[std::size_t(i - 1)],
                             width) <= 0)
                return where(QStringLiteral("Schlüssel nicht aufsteigend"));
        }
        return {};
    }

    // The leaf's bit widths come from the page itself, not from Node, so any widths within the
    // checked limits are read.
    const int recBits = page[20];
    const int dupBits = page[21];
    const int trailBits = page[22];
    const int entryBytes = page[23];
    if (entryBytes < 1 || entryBytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
        recBits + dupBits + trailBits > entryBytes * 8)
        return where(QStringLiteral("ungültige Bitbreiten %1/%2/%3 in %4 Bytes")
                         .arg(recBits)
                         .arg(dupBits)
                         .arg(trailBits)
                         .arg(entryBytes));
    // The packed records alone must fit in the leaf space before any key bytes are read.
    if (count * entryBytes > kLeafSpace)
        return where(QStringLiteral("%1 Schlüssel passen nicht in die Seite").arg(count));
    const std::uint64_t recMask = lowMask(recBits);
    const std::uint64_t dupMask = lowMask(dupBits);
    const std::uint64_t trailMask = lowMask(trailBits);
    const int limit = kLeafHead + count * entryBytes;
    int end = int(kPage);
    out.keys.resize(std::size_t(count) * std::size_t(width));
    out.recnos.resize(std::size_t(count));
    out.dup.resize(std::size_t(count));
    out.trail.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t *e = page + kLeafHead + i * entryBytes;
        std::uint64_t v = 0;
        for (int b = 0; b < entryBytes; ++b)
            v |= std::uint64_t(e[b]) << (8 * b);
        const std::uint32_t recno = std::uint32_t(v & recMask);
        const int dup = int((v >> recBits) & dupMask);
        const int trail = int((v >> (recBits + dupBits)) & trailMask);
        // The first entry has no predecessor to share with, and dup + trail cannot exceed the key.
        if (dup + trail > width || (i == 0 && dup != 0))
            return where(QStringLiteral("ungültige Kompression im Eintrag %1").arg(i));
        const int len = width - dup - trail;
        end -= len;
        // The key bytes grow down from the page end and must stay above the last packed record.
        if (end < limit)
            return where(QStringLiteral("Schlüsseldaten überlappen die Einträge"));
        std::uint8_t *key = out.key(i);
        // Shared bytes come from the previous decoded key, so entries must be decoded in order.
        if (dup > 0)
            std::memcpy(key, out.key(i - 1), std::size_t(dup));
        std::memcpy(key + dup, page + end, std::size_t(len));
        std::memset(key + dup + len, out.pad, std::size_t(trail));
        out.recnos[std::size_t(i)] = recno;
        out.dup[std::size_t(i)] = std::uint8_t(dup);
        out.trail[std::size_t(i)] = std::uint8_t(trail);
        out.data += std::uint32_t(len);
        out.maxRecno = std::max(out.maxRecno, recno);
        if (ascending && i > 0 && compareEntry(key, recno, out.key(i - 1), out.recnos[std::size_t(i - 1)], width) <= 0)
            return where(QStringLiteral("Schlüssel nicht aufsteigend"));
    }
    return {};
}

// A free page stores only the link to the next free page and zeros; isFreePage relies on this
// layout.
void encodeNode(const Node &n, std::uint8_t *page)
{
    std::memset(page, 0, kPage);
    if (n.kind == Kind::Free) {
        putLE32(page, n.nextFree);
        return;
    }
    const bool leaf = n.kind == Kind::Leaf;
    putLE16(page, std::uint16_t((n.root ? kAttrRoot : 0) | (leaf ? kAttrLeaf : 0)));
    putLE16(page + 2, std::uint16_t(n.count()));
    putLE32(page + 4, n.left);
    putLE32(page + 8, n.right);
    const int width = n.width;
    if (!leaf) {
        const std::size_t stride = std::size_t(width) + 8;
        for (int i = 0; i < n.count(); ++i) {
            std::uint8_t *e = page + kInnerHead + std::size_t(i) * stride;
            std::memcpy(e, n.key(i), std::size_t(width));
            putBE32(e + width, n.recnos[std::size_t(i)]);
            putBE32(e + width + 4, n.children[std::size_t(i)]);
        }
        return;
    }
    // Both count fields are cbits wide and recno takes the remaining bits up to 32; 3 record bytes
    // with cbits 4 give 16 recno bits.
    const int cbits = countBits(width);
    const int entryBytes = leafEntryBytes(n.maxRecno, width);
    const int recBits = std::min(32, entryBytes * 8 - 2 * cbits);
    // The free space in the leaf goes at offset 12, and masks for the three fields follow before
    // the bit widths at 20 to 22.
    putLE16(page + 12, std::uint16_t(kLeafSpace - leafSize(n)));
    putLE32(page + 14, std::uint32_t(lowMask(recBits)));
    page[18] = std::uint8_t(lowMask(cbits));
    page[19] = std::uint8_t(lowMask(cbits));
    page[20] = std::uint8_t(recBits);
    page[21] = std::uint8_t(cbits);
    page[22] = std::uint8_t(cbits);
    page[23] = std::uint8_t(entryBytes);
    int end = int(kPage);
    for (int i = 0; i < n.count(); ++i) {
        const int dup = n.dup[std::size_t(i)];
        const int trail = n.trail[std::size_t(i)];
        const std::uint64_t v = std::uint64_t(n.recnos[std::size_t(i)]) | (std::uint64_t(dup) << recBits) |
                                (std::uint64_t(trail) << (recBits + cbits));
        std::uint8_t *e = page + kLeafHead + i * entryBytes;
        for (int b = 0; b < entryBytes; ++b)
            e[b] = std::uint8_t(v >> (8 * b));
        const int len = width - dup - trail;
        end -= len;
        std::memcpy(page + end, n.key(i) + dup, std::size_t(len));
    }
}

// Recognises the layout encodeNode writes for free pages: any first four bytes (the next-free
// link) and zeros after.
bool isFreePage(const std::uint8_t *page)
{
    for (std::uint32_t i = 4; i < kPage; ++i)
        if (page[i])
            return false;
    return true;
}

// Returns an empty string on success; only the key width is checked, and it must be between 1 and
// 240.
QString parseHeader(const std::uint8_t *raw, HeaderFields &out)
{
    out.root = getLE32(raw);
    out.freeHead = getLE32(raw + 4);
    out.counter = getLE32(raw + 8);
    out.width = getLE16(raw + 12);
    out.options = raw[14];
    out.descending = getLE16(raw + 502) != 0;
    if (out.width < 1 || out.width > 240)
        return QStringLiteral("Schlüssellänge %1").arg(out.width);
    // The key expression and the FOR expression follow each other, each ended by NUL.
    const char *pool = reinterpret_cast<const char *>(raw + kPage);
    const std::size_t poolSize = kHeaderSize - kPage;
    const std::size_t keyLen = ::strnlen(pool, poolSize);
    out.keyExpr = QByteArray(pool, qsizetype(keyLen));
    out.forExpr.clear();
    // A FOR expression is read only when room is left after the key expression's NUL.
    if (keyLen + 1 < poolSize)
        out.forExpr = QByteArray(pool + keyLen + 1, qsizetype(::strnlen(pool + keyLen + 1, poolSize - keyLen - 1)));
    return {};
}

// The free-list head starts as kNoPage. The pool lengths written at 504 to 510 include each
// expression's NUL.
QByteArray makeHeader(std::uint32_t root, int width, std::uint8_t options, const QByteArray &keyExpr,
                      const QByteArray &forExpr)
{
    QByteArray h(kHeaderSize, '\0');
    auto *p = reinterpret_cast<std::uint8_t *>(h.data());
    putLE32(p, root);
    putLE32(p + 4, kNoPage);
    putLE16(p + 12, std::uint16_t(width));
    p[14] = options;
    p[15] = 1;
    const auto keyPool = std::uint16_t(keyExpr.size() + 1);
    const auto forPool = std::uint16_t(forExpr.size() + 1);
    putLE16(p + 504, std::uint16_t(keyPool + forPool));
    putLE16(p + 506, forPool);
    putLE16(p + 510, keyPool);
    std::memcpy(p + kPage, keyExpr.constData(), std::size_t(keyExpr.size()));
    std::memcpy(p + kPage + keyPool, forExpr.constData(), std::size_t(forExpr.size()));
    return h;
}

}  // namespace platform::xbase::cdx_detail
