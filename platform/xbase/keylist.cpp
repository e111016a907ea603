/*
 * Gathers index entries in one flat buffer of fixed-width keys with a parallel vector of record
 * numbers, and works out the order an index is built in. appendBlank grows both vectors by one
 * entry and hands out the key slot; append fills that slot. sortedOrder hands back entry indexes
 * instead of moving keys: it skips sorting when entries already arrive in order, and drops repeats
 * afterwards.
 */
#include "platform/xbase/keylist.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::xbase {

// A width below 1 becomes 1, so every entry owns at least one key byte.
KeyList::KeyList(int keyWidth) : width_(std::max(1, keyWidth)) {}

void KeyList::reserve(qsizetype count)
{
    keys_.reserve(size_t(count) * size_t(width_));
    recNos_.reserve(size_t(count));
}

char *KeyList::appendBlank(std::uint32_t recNo)
{
    const size_t at = keys_.size();
    // The returned pointer holds only until the next append, since resize may move the buffer.
    keys_.resize(at + size_t(width_), ' ');
    recNos_.push_back(recNo);
    return keys_.data() + at;
}

void KeyList::append(QByteArrayView key, std::uint32_t recNo)
{
    char *slot = appendBlank(recNo);
    // A shorter key keeps the blanks appendBlank wrote behind it; a longer one is cut to the
    // width.
    std::memcpy(slot, key.data(), size_t(std::min<qsizetype>(key.size(), width_)));
}

std::vector<std::uint32_t> KeyList::sortedOrder(bool unique) const
{
    const KeyList &e = *this;
    const qsizetype n = size();
    const int width = width_;
    std::vector<std::uint32_t> order;
    order.reserve(size_t(n));
    bool sorted = true;
    // Entries count as sorted only in strictly rising (key, record) order; an exact repeat sends
    // them through the sort.
    for (qsizetype i = 1; i < n && sorted; ++i) {
        const int c = std::memcmp(keyData(i - 1), keyData(i), size_t(width));
        sorted = c < 0 || (c == 0 && recNo(i - 1) < recNo(i));
    }
    if (sorted) {
        for (qsizetype i = 0; i < n; ++i)
            order.push_back(std::uint32_t(i));
    } else {
        // The first sixteen key bytes as two big-endian numbers settle most
        // comparisons (all of them for keys up to 16 bytes) without touching
        // the keys.
        struct Item {
            std::uint64_t high;
            std::uint64_t low;
            std::uint32_t recNo;
            std::uint32_t index;
        };
        const auto bigEndian = [](const std::uint8_t *p) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            if constexpr (std::endian::native == std::endian::little)
                v = __builtin_bswap64(v);
            return v;
        };
        const int copied = std::min(width, 16);
        std::vector<Item> items(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i) {
            // Bytes past the width stay zero for every key (width 10: bytes 10-15), so they never
            // decide a comparison.
            std::uint8_t head[16] = {};
            std::memcpy(head, e.keyData(i), size_t(copied));
            items[size_t(i)] = {bigEndian(head), bigEndian(head + 8), e.recNo(i), std::uint32_t(i)};
        }
        const int head = std::min(width, 16);
        // Width 20 leaves 4 bytes, compared only when both heads tie.
        const size_t rest = size_t(width - head);
        std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            if (rest > 0) {
                const int c = std::memcmp(e.keyData(a.index) + head, e.keyData(b.index) + head, rest);
                if (c != 0)
                    return c < 0;
            }
            return a.recNo < b.recNo;
        });
        for (const Item &it : items)
            order.push_back(it.index);
    }
    // Drop repeats (and, when unique, later records of a key) in place.
    size_t kept = 0;
    // Equal keys are adjacent after sorting; against the last kept entry, a unique order keeps the
    // lowest record of each key.
    for (size_t i = 0; i < order.size(); ++i) {
        if (kept > 0) {
            const std::uint32_t before = order[kept - 1];
            const bool sameKey = std::memcmp(e.keyData(before), e.keyData(order[i]), size_t(width)) == 0;
            if (sameKey && (unique || e.recNo(before) == e.recNo(order[i])))
                continue;
        }
        order[kept++] = order[i];
    }
    order.resize(kept);
    return order;
}

}  // namespace platform::xbase
