// Bulk build of NTX files: sort the entries, then fill the tree bottom-up,
// level by level, with the pages of a level evenly filled.

#include "platform/xbase/ntx.h"
#include "platform/xbase/ntx_page.h"

#include <algorithm>

namespace platform::xbase::ntx {

BuildResult buildImage(const NtxKeys &entries, const QByteArray &expression, bool unique, int decimals)
{
    const PageLayout layout = PageLayout::forKeyWidth(entries.keyWidth());
    const size_t width = size_t(layout.keyWidth);
    BuildResult result;
    std::vector<std::uint32_t> items = entries.sortedOrder(unique);
    result.count = qint64(items.size());

    std::vector<std::uint8_t> &img = result.image;
    const size_t estimate = items.size() / size_t(std::max(1, layout.maxItems - 1)) + 2;
    img.reserve((estimate + 1) * kPageSize);
    img.resize(kPageSize);

    // Each level: n items over p pages with p - 1 of them moving up as
    // separators; p is the least that fits, and the pages share the rest evenly,
    // so every page but a lone root holds at least half a page.
    std::vector<std::uint32_t> children;  // page offsets of the level below
    std::vector<std::uint32_t> upper;
    std::vector<std::uint32_t> offsets;
    Page page;
    std::uint32_t root = 0;
    for (;;) {
        const size_t n = items.size();
        const size_t cap = size_t(layout.maxItems);
        const size_t pages = (n + 1 + cap) / (cap + 1);
        const size_t share = n - (pages - 1);
        const bool leaf = children.empty();
        size_t at = 0;
        size_t childAt = 0;
        upper.clear();
        offsets.clear();
        for (size_t j = 0; j < pages; ++j) {
            const size_t count = share / pages + (j < share % pages ? 1 : 0);
            page.count = std::uint16_t(count);
            for (size_t t = 0; t <= count; ++t) {
                std::uint8_t *s = layout.slot(page, int(t));
                put32(s, leaf ? 0 : children[childAt++]);
                if (t == count)
                    break;
                const std::uint32_t e = items[at++];
                put32(s + 4, entries.recNo(e));
                std::memcpy(s + 8, entries.keyData(e), width);
            }
            const size_t off = img.size();
            img.resize(off + kPageSize);
            layout.encode(page, img.data() + off);
            offsets.push_back(std::uint32_t(off));
            if (j + 1 < pages)
                upper.push_back(items[at++]);
        }
        if (pages == 1) {
            root = offsets.front();
            break;
        }
        items.swap(upper);
        children.swap(offsets);
    }

    std::uint8_t *h = img.data();
    put16(h + kHdrSignature, kSignature);
    put16(h + kHdrVersion, 1);
    put32(h + kHdrRoot, root);
    put32(h + kHdrFree, 0);
    put16(h + kHdrItemSize, std::uint16_t(layout.itemSize));
    put16(h + kHdrKeyWidth, std::uint16_t(layout.keyWidth));
    put16(h + kHdrDecimals, std::uint16_t(std::max(0, decimals)));
    put16(h + kHdrMaxItems, std::uint16_t(layout.maxItems));
    put16(h + kHdrHalfPage, std::uint16_t(layout.halfPage));
    std::memcpy(h + kHdrExpr, expression.constData(), size_t(std::min<qsizetype>(expression.size(), kExprField - 1)));
    h[kHdrUnique] = unique ? 1 : 0;
    return result;
}

}  // namespace platform::xbase::ntx
