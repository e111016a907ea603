/*
 * Edits the B-tree on cached pages, marking each touched page dirty for flush(). insert() descends
 * while recording its path in work, adds the entry to the leaf, and splits overfull pages upward,
 * possibly growing a new root. remove() finds the entry by record order, falling back to locate()
 * among equal keys. An interior entry is replaced by its predecessor, and rebalance() repairs
 * underfull pages along work. changed() keeps structure and the cached count in step.
 */
#include "platform/xbase/ntx_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

void NtxIndex::Impl::insertSlot(Page &p, int i, std::uint32_t left, std::uint32_t recNo, const char *key)
{
    const int size = layout.itemSize;
    // A page has count + 1 slots, the last holding only a child link. Inserting at 1 with count 3
    // moves slots 1 to 3 up to 2 to 4; the child formerly at i stays with the shifted slot.
    std::memmove(slot(p, i + 1), slot(p, i), size_t(p.count - i + 1) * size_t(size));
    std::uint8_t *s = slot(p, i);
    put32(s, left);
    put32(s + 4, recNo);
    std::memcpy(s + 8, key, size_t(layout.keyWidth));
    ++p.count;
    markDirty(p);
}

void NtxIndex::Impl::removeSlot(Page &p, int i)
{
    // The child link of slot i is lost, and the one of slot i + 1 takes its place.
    std::memmove(slot(p, i), slot(p, i + 1), size_t(p.count - i) * size_t(layout.itemSize));
    --p.count;
    markDirty(p);
}

void NtxIndex::Impl::changed(int delta)
{
    // The count is adjusted only when it is known for the current structure. Example: 10 known at
    // 7 becomes 11 known at 8. Otherwise it stays unknown.
    const bool countKnown = countValue >= 0 && countStructure == structure;
    ++structure;
    if (countKnown) {
        countValue += delta;
        countStructure = structure;
    }
}

bool NtxIndex::Impl::insert(QByteArrayView keyView, std::uint32_t recNo)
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
        // An identical entry found on any level of the path returns false before anything is
        // changed.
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
        // When the root splits, a new inner root gets one entry, with the old page on its left and
        // the new one on its right.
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
        // ci + 1 used to point to p; it now points to the new right half.
        put32(slot(parent, ci + 1), right.offset);
    }
    changed(+1);
    return true;
}

bool NtxIndex::Impl::remove(QByteArrayView keyView, std::uint32_t recNo)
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
        // Only the record number and key (keyWidth + 4 bytes from offset 4) are copied; hit keeps
        // its own child link.
        std::memcpy(slot(hit, i) + 4, slot(leaf, leaf.count - 1) + 4, size_t(layout.keyWidth) + 4);
        markDirty(hit);
        removeSlot(leaf, leaf.count - 1);
    }
    rebalance();
    changed(-1);
    return true;
}

void NtxIndex::Impl::rebalance()
{
    const size_t size = size_t(layout.itemSize);
    // The walk goes upward from the last page on work and stops at the first page holding at least
    // minFill entries. The left sibling is used, or the right one when the page is child 0.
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
        // Merge: the parent loses the separator, slot li's link is set to the merged page, and
        // right is freed. The loop goes on, because the parent shrank.
        if (total <= layout.maxItems) {
            std::memcpy(left.data, seq, size_t(total + 1) * size);
            left.count = std::uint16_t(total);
            markDirty(left);
            removeSlot(parent, li);
            put32(slot(parent, li), left.offset);
            freePage(right);
            continue;
        }
        // Share instead: with 3 and 8 entries, the combined sequence holds 12. nl 6 leaves 6 on
        // the left, sends entry 6 up as the new separator, and leaves 5 on the right.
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
    // An inner root left with no entries hands the root to its only child, and the tree loses one
    // level.
    if (!top.leaf && top.count == 0) {
        root = child(top, 0);
        freePage(top);
    }
}

}  // namespace platform::xbase
