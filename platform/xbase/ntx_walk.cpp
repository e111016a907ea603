/*
 * Walks and checks the NTX B-tree of an index handle. The cursor keeps its path from the root as a
 * stack of (page, index) steps, and next, prev, the seeks and locate all move along that stack. In
 * a leaf step the index is the current item; in an interior step it names both an item and the
 * child just left of it. If the tree changed since the path was built, reposition first finds the
 * cursor again by key and record number. verify and count walk the whole tree, each page once.
 */
#include "platform/xbase/ntx_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

void NtxIndex::Impl::descendLeft(std::uint32_t off)
{
    for (;;) {
        Page &p = page(off);
        pushStep(cur.path, off, 0);
        if (p.leaf)
            return;
        off = child(p, 0);
    }
}

void NtxIndex::Impl::descendRight(std::uint32_t off)
{
    for (;;) {
        Page &p = page(off);
        pushStep(cur.path, off, p.count);
        if (p.leaf)
            return;
        off = child(p, p.count);
    }
}

// The top step's item becomes current; a step whose index reached its page's count is popped, and
// the parent's item at its index becomes current, which is the separator just right of that child.
bool NtxIndex::Impl::settleForward()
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

// Decrements before it looks, because an interior index names the child on its left, so the item
// before it is index - 1. A step at 0 is popped.
bool NtxIndex::Impl::settleBackward()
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

bool NtxIndex::Impl::first()
{
    cur.path.clear();
    descendLeft(root);
    return settleForward();
}

// settleBackward reports Bof on an empty tree, but the last of nothing is end of file.
bool NtxIndex::Impl::last()
{
    cur.path.clear();
    descendRight(root);
    if (settleBackward())
        return true;
    cur.state = State::Eof;
    return false;
}

// The key is copied to keyBuf because locate moves the cursor and rewrites cur.key. Moved means
// the old entry is gone and the cursor already stands on the entry after it.
NtxIndex::Impl::Found NtxIndex::Impl::reposition()
{
    if (cur.state != State::Entry || cur.pathStructure == structure)
        return Found::Same;
    std::memcpy(keyBuf.data(), cur.key.constData(), size_t(layout.keyWidth));
    if (locate(keyBuf.constData(), cur.recNo))
        return Found::Same;
    return cur.state == State::Entry ? Found::Moved : Found::Gone;
}

bool NtxIndex::Impl::standsOn(const char *key, std::uint32_t recNo) const
{
    return cur.state == State::Entry && cur.recNo == recNo &&
           std::memcmp(cur.key.constData(), key, size_t(layout.keyWidth)) == 0;
}

// Equal keys may stand in any record order, so a miss by (key, recNo) is retried by scanning every
// entry with that key. On a final miss the cursor is left where the entry would sort.
bool NtxIndex::Impl::locate(const char *key, std::uint32_t recNo)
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

// An interior item lies between child index and child index + 1, so the next entry is the leftmost
// one under child index + 1.
bool NtxIndex::Impl::advance()
{
    Step &s = cur.path.back();
    Page &p = page(s.page);
    ++s.index;
    if (!p.leaf)
        descendLeft(child(p, s.index));
    return settleForward();
}

bool NtxIndex::Impl::next()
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

bool NtxIndex::Impl::prev()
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
    // Gone leaves no entry at or after the old one, so the entry before it is the last.
    if (reposition() == Found::Gone)
        return last();
    return prevFromHere();
}

// Pads with spaces or cuts to the key width. With width 6, "AB" becomes "AB" plus four spaces. The
// result lives in keyBuf until the next padKey or reposition.
const char *NtxIndex::Impl::padKey(QByteArrayView key)
{
    char *k = keyBuf.data();
    const size_t n = size_t(std::min<qsizetype>(key.size(), layout.keyWidth));
    std::memcpy(k, key.data(), n);
    std::memset(k + n, ' ', size_t(layout.keyWidth) - n);
    return k;
}

NtxIndex::Seek NtxIndex::Impl::seekPrefix(QByteArrayView key)
{
    const size_t n = size_t(std::min<qsizetype>(key.size(), layout.keyWidth));
    const char *k = key.data();
    if (!lowerBound([&](const std::uint8_t *s) { return std::memcmp(s + 8, k, n) < 0; }))
        return Seek::Eof;
    return std::memcmp(cur.key.constData(), k, n) == 0 ? Seek::Found : Seek::After;
}

// The <= bound lands on the first entry whose first n bytes are above key, and one step back gives
// the last entry not above it. For prefix "AB" over AA, AB1, AB2, AC it lands on AC and steps back
// to AB2. Without a match it falls back to seekPrefix.
NtxIndex::Seek NtxIndex::Impl::seekLast(QByteArrayView key)
{
    const size_t n = size_t(std::min<qsizetype>(key.size(), layout.keyWidth));
    const char *k = key.data();
    const bool after = lowerBound([&](const std::uint8_t *s) { return std::memcmp(s + 8, k, n) <= 0; });
    const bool back = after ? prevFromHere() : last();
    if (back && std::memcmp(cur.key.constData(), k, n) == 0)
        return Seek::Found;
    return seekPrefix(key);
}

// Mirrors advance: the entry before an interior item is the rightmost one under child index.
bool NtxIndex::Impl::prevFromHere()
{
    const Step s = cur.path.back();
    Page &p = page(s.page);
    if (!p.leaf)
        descendRight(child(p, s.index));
    return settleBackward();
}

NtxIndex::Seek NtxIndex::Impl::seekEntry(QByteArrayView key, std::uint32_t recNo)
{
    if (locate(padKey(key), recNo))
        return Seek::Found;
    return cur.state == State::Entry ? Seek::After : Seek::Eof;
}

// Follows one key-only path; kMaxDepth stops a cyclic page link.
bool NtxIndex::Impl::containsKey(const char *key)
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

// Reads pages raw into levels[d], one per depth, so the page a recursion returns to stays intact.
// No page may appear twice, only the root leaf may be empty, and all leaves must share one depth.
// The in-order walk (child i, then item i) must never see a falling key. Returns the number of
// entries seen.
qint64 NtxIndex::Impl::verify()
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

// Interior items are entries too, so every page's count is added. The sum is cached until the
// structure counter changes.
qint64 NtxIndex::Impl::count()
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

}  // namespace platform::xbase
