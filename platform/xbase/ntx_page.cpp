/*
 * Decodes and encodes the NTX header and page layouts and moves whole buffers with pread and
 * pwrite. parseHeader checks a header page and fills a HeaderInfo. PageLayout::decode copies a
 * tree page's slots into a Page in offset-table order while checking counts, offsets, leaf
 * consistency and key order. encode writes a Page back with a sequential offset table, and
 * freeLink reads the next-free pointer from either free-page form. readFull and writeFull report a
 * short transfer with errno 0.
 */
#include "platform/xbase/ntx_page.h"

#include "platform/core/cp1252.h"
#include "platform/xbase/ntx.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace platform::xbase::ntx {

Fault damage(const QString &path, const QString &detail)
{
    return {QStringLiteral("Die Indexdatei %1 ist beschädigt oder kein NTX-Index (%2).").arg(path, detail)};
}

PageLayout PageLayout::forKeyWidth(int keyWidth)
{
    // For key width 10 this gives item size 18, 50 items per page and half page 25.
    PageLayout l;
    l.keyWidth = keyWidth;
    l.itemSize = keyWidth + 8;
    l.maxItems = maxItemsFor(keyWidth);
    l.halfPage = l.maxItems / 2;
    return l;
}

bool PageLayout::decode(const std::uint8_t *raw, Page &p, QString &why) const
{
    const int count = get16(raw);
    if (count > maxItems) {
        why = QStringLiteral("%1 Einträge").arg(count);
        return false;
    }
    const int base = slotBase(maxItems);
    // Slot count is checked and copied too, since it holds the rightmost child; slots land in p in
    // logical order whatever their place on disk.
    for (int j = 0; j <= count; ++j) {
        const int at = get16(raw + 2 + 2 * j);
        // An offset must lie past the offset table and leave room for a whole item.
        if (at < base || at + itemSize > kPageSize) {
            why = QStringLiteral("Eintragsverweis %1").arg(at);
            return false;
        }
        std::memcpy(slot(p, j), raw + at, size_t(itemSize));
    }
    p.count = std::uint16_t(count);
    // A page is a leaf when its first child pointer is 0; every other slot, the rightmost child
    // included, must agree.
    p.leaf = get32(slot(p, 0)) == 0;
    p.dirty = false;
    p.free = false;
    for (int j = 0; j <= count; ++j) {
        const std::uint8_t *s = slot(p, j);
        if ((get32(s) == 0) != p.leaf) {
            why = QStringLiteral("Blatt- und Zweigeinträge gemischt");
            return false;
        }
        if (j == count)
            break;
        // Record number 0 is rejected for entries; the rightmost slot carries no record and is
        // left by the break above.
        if (get32(s + 4) == 0) {
            why = QStringLiteral("Satznummer 0");
            return false;
        }
        // Only key bytes are compared, so equal keys pass in any record order.
        if (j > 0) {
            const std::uint8_t *before = s - itemSize;
            // Equal keys may stand in any record order.
            if (std::memcmp(before + 8, s + 8, size_t(keyWidth)) > 0) {
                why = QStringLiteral("Schlüsselreihenfolge");
                return false;
            }
        }
    }
    return true;
}

void PageLayout::encode(const Page &p, std::uint8_t *raw) const
{
    std::memset(raw, 0, kPageSize);
    const int base = slotBase(maxItems);
    // Offsets are always written in slot order, so a page read through a permuted table is written
    // back in plain order.
    for (int j = 0; j <= maxItems; ++j)
        put16(raw + 2 + 2 * j, std::uint16_t(base + j * itemSize));
    // A free page keeps count 0 from the memset.
    if (p.free) {
        put32(raw + base, p.link);  // an empty page whose only child is the next free one
        return;
    }
    put16(raw, p.count);
    std::memcpy(raw + base, p.data, size_t(p.count) * size_t(itemSize));
    // Slot count holds only the rightmost child.
    std::memcpy(raw + base + p.count * itemSize, p.data + p.count * itemSize, 4);
}

bool PageLayout::freeLink(const std::uint8_t *raw, std::uint32_t &link) const
{
    // Our former form: the link at 0 and 0xFFFFFFFF at 4. Where a page of the
    // classic form has item offsets 1 and 2 there, and an offset is below the
    // page size, so no classic page has these bytes.
    if (get32(raw + 4) == kFreeMarker) {
        link = get32(raw);
        return true;
    }
    // A classic free page has count 0; any other count marks a live tree page.
    if (get16(raw) != 0)
        return false;
    const int at = get16(raw + 2);
    // The first slot's offset must point inside the page and past the offset table before its
    // child pointer is read as the link.
    if (at < slotBase(maxItems) || at + 4 > kPageSize)
        return false;
    link = get32(raw + at);
    return true;
}

bool parseHeader(const std::uint8_t *h, HeaderInfo &info, QString &why)
{
    info.signature = get16(h + kHdrSignature);
    if (info.signature != kSignature && info.signature != kSignatureOld && info.signature != kSignatureRecSorted) {
        why = QStringLiteral("Kennung %1").arg(info.signature);
        return false;
    }
    PageLayout &l = info.layout;
    l.keyWidth = get16(h + kHdrKeyWidth);
    l.itemSize = get16(h + kHdrItemSize);
    l.maxItems = get16(h + kHdrMaxItems);
    l.halfPage = get16(h + kHdrHalfPage);
    if (l.keyWidth < 1 || l.keyWidth > NtxIndex::kMaxKeyWidth) {
        why = QStringLiteral("Schlüssellänge %1").arg(l.keyWidth);
        return false;
    }
    if (l.itemSize != l.keyWidth + 8) {
        why = QStringLiteral("Eintragsgröße %1").arg(l.itemSize);
        return false;
    }
    // At least two items, and count, offsets and slots must fit; for key width 10, 50 items take
    // 102 + 51·18 = 1020 bytes.
    if (l.maxItems < 2 || slotBase(l.maxItems) + (l.maxItems + 1) * l.itemSize > kPageSize) {
        why = QStringLiteral("%1 Einträge je Seite").arg(l.maxItems);
        return false;
    }
    if (l.halfPage < 1 || l.halfPage > l.maxItems) {
        why = QStringLiteral("halbe Seite %1").arg(l.halfPage);
        return false;
    }
    // The expression needs a NUL within its 256-byte field and at least one character before it;
    // its bytes go through fromCp1252.
    const std::uint8_t *expr = h + kHdrExpr;
    const auto *end = static_cast<const std::uint8_t *>(std::memchr(expr, 0, kExprField));
    if (!end || end == expr) {
        why = QStringLiteral("Schlüsselausdruck");
        return false;
    }
    info.expression = fromCp1252(reinterpret_cast<const char *>(expr), end - expr);
    info.decimals = get16(h + kHdrDecimals);
    // Any nonzero byte counts as unique.
    info.unique = h[kHdrUnique] != 0;
    return true;
}

namespace {
// pread/pwrite until all is moved; a short file counts as failure with errno 0.
template <typename Char, typename Io>
bool moveAll(Char *p, size_t size, off_t offset, Io io)
{
    while (size > 0) {
        const ssize_t n = io(p, size, offset);
        // An interrupted call moved nothing and is retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return means end of file; errno 0 tells the caller that the file was short rather
        // than unreadable.
        if (n == 0)
            errno = 0;
        if (n <= 0)
            return false;
        // A partial transfer advances buffer and offset and loops for the rest.
        p += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}
}  // namespace

bool readFull(int fd, void *buffer, size_t size, off_t offset)
{
    return moveAll(static_cast<char *>(buffer), size, offset,
                   [fd](char *p, size_t n, off_t at) { return ::pread(fd, p, n, at); });
}

bool writeFull(int fd, const void *buffer, size_t size, off_t offset)
{
    return moveAll(static_cast<const char *>(buffer), size, offset,
                   [fd](const char *p, size_t n, off_t at) { return ::pwrite(fd, p, n, at); });
}

}  // namespace platform::xbase::ntx
