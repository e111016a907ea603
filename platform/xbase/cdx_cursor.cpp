/*
 * Moves cursors over a tag's B-tree and counts its entries. Each public call runs inside readOp,
 * gets the tag's current tree from liveTree, goes from the root to a leaf with descend, then walks
 * the leaf chain with walk until it reaches a real entry. A cursor keeps a copy of that entry
 * (key, recno, page, index and tree generation) through place. resolve uses this copy to find the
 * entry again on the next step, and park records the Before and After end states. A shared hop
 * counter limits how many leaves one walk may cross, which stops a cyclic leaf chain.
 */
#include "platform/xbase/cdx_bag.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/fileio.h"

namespace platform::xbase {

namespace cdx_detail {

// At each inner node pick chooses a child index, and the pair is recorded in path when one is
// given. At the leaf the chosen index may equal count(), meaning past the last entry, and walk
// then resolves it. Stopping after kMaxDepth levels keeps a cyclic or corrupt tree from looping
// forever; in that case the function returns whatever damage returns.
bool BagImpl::descend(Tree &t, const Target &g, Path *path, Pos &out)
{
    // The vector is cleared so a caller can reuse it between descents.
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

// Reports damage and returns -1, the failure code that walk's callers test for.
int BagImpl::failStep(const QString &why)
{
    damage(why);
    return -1;
}

// Returns 1 when p names an entry, 0 when the chain ends in that direction and -1 on failure.
// Forward, any index at or past count() jumps to index 0 of the right neighbour, so empty leaves
// are skipped. Backward, p.index counts as one past the target. For example, index 0 in one leaf
// moves to a left leaf of 5 entries, giving index 5, and the decrement then gives 4, its last
// entry. hops is kept across calls so that one cursor direction shares the cycle limit.
int BagImpl::walk(Tree &t, Pos &p, std::uint64_t &hops, bool ahead)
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
    // Backward positions mean "just before index", so the last step turns that into the entry
    // itself.
    if (!ahead)
        --p.index;
    return 1;
}

// A tag whose tree no longer exists (removed, or missing after a reload) is refused, even though
// its CdxTag object still lives.
Tree *BagImpl::liveTree(CdxTag *tag)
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

// Saves everything resolve needs to find the entry again. The raw leaf pointer and cacheEpoch let
// recnoAhead read the leaf without a lookup until the cache is trimmed. The sign of hops records
// the direction of travel: positive forward, negative backward.
void BagImpl::place(CdxCursor &c, const Tree &t, const Pos &p, std::int64_t hops) const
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

// Key, recno and page are left as they were; only the state changes and the hop count starts over.
void BagImpl::park(CdxCursor &c, CdxCursor::State state)
{
    c.state_ = state;
    c.hops_ = 0;
}

// Fast path: if the tree generation is unchanged and the saved page still holds the same recno and
// key at the saved index, that is the position and exact is true. Otherwise it descends again
// using the saved key and recno as an Entry goal, and exact says whether the landing entry is the
// same one. It returns false only when a node cannot be read or the order is descending.
bool BagImpl::resolve(const CdxCursor &c, Tree &t, Pos &p, bool &exact)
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
    // normalizeKey pads the saved key to the tree's width with the tree's pad, so the target
    // matches stored keys byte for byte.
    KeyBuffer key;
    normalizeKey(QByteArrayView(c.key_.data(), qsizetype(c.key_.size())), t.width, t.pad, key.data());
    if (!descend(t, Target{Goal::Entry, key.data(), t.width, c.recno_}, nullptr, p))
        return false;
    // A landing index equal to count() is past the leaf and so cannot be exact.
    exact = p.index < p.leaf->count() &&
            compareEntry(p.leaf->key(p.index), p.leaf->recnos[std::size_t(p.index)], key.data(), c.recno_,
                         t.width) == 0;
    return true;
}

// front descends to the first leaf and walks forward; otherwise it descends to the last leaf and
// walks backward. An empty tree parks the cursor After for first() and Before for last(), and
// returns NotFound.
CdxStatus BagImpl::toEnd(CdxCursor &c, Tree &t, bool front)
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

CdxStatus BagImpl::first(CdxCursor &c)
{
    return readOp([&] {
        Tree *t = liveTree(c.tag_);
        return t ? toEnd(c, *t, true) : CdxStatus::Failed;
    });
}

CdxStatus BagImpl::last(CdxCursor &c)
{
    return readOp([&] {
        Tree *t = liveTree(c.tag_);
        return t ? toEnd(c, *t, false) : CdxStatus::Failed;
    });
}

// With entry set, the full key plus recno must match. Otherwise only the first min(prefix size,
// width) bytes are compared; a width-10 tag and prefix "AB" compare 2 bytes. The cursor is left on
// the first entry at or after the target even when it does not match, so NotFound can still leave
// it On.
CdxStatus BagImpl::seek(CdxCursor &c, QByteArrayView prefix, bool entry, std::uint32_t recno)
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

// Reads the recno distance entries away inside the same leaf without any I/O, and returns 0 when
// that is not possible. This happens when the tree changed, the page has left the cache, or the
// target index is outside the leaf. For example, index 5 with distance -2 reads index 3. The saved
// leaf pointer is trusted only while cacheEpoch is unchanged, because trim and setPad erase cache
// entries and bump it.
std::uint32_t BagImpl::recnoAhead(const CdxCursor &c, int distance) const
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

// Full step used when CdxCursor::next or prev could not move within the leaf.
CdxStatus BagImpl::step(CdxCursor &c, bool ahead)
{
    return readOp([&] {
        Tree *t = liveTree(c.tag_);
        if (!t)
            return CdxStatus::Failed;
        using State = CdxCursor::State;
        // Unset, or parked at the opposite end (Before for next, After for prev), starts from that
        // end. Parked at the same end gives NotFound.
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
        // A forward step from an exact position must skip the current entry. A backward step needs
        // no change, because walk decrements the index.
        if (ahead && exact)
            ++p.index;
        const int r = walk(*t, p, hops, ahead);
        if (r < 0)
            return CdxStatus::Failed;
        if (r == 0) {
            park(c, ahead ? State::After : State::Before);
            return CdxStatus::NotFound;
        }
        // In ascending order the new entry must be strictly after the old one going forward and
        // strictly before it going backward. Anything else means the leaves are out of order, and
        // the step fails rather than loop or skip.
        if (t->ascending()) {
            const int order = compareEntry(p.leaf->key(p.index), p.leaf->recnos[std::size_t(p.index)],
                                           reinterpret_cast<const std::uint8_t *>(c.key_.data()), c.recno_,
                                           std::min(t->width, int(c.key_.size())));
            if (int(c.key_.size()) == t->width && (ahead ? order <= 0 : order >= 0)) {
                damage(QStringLiteral("Ordnung %1 nicht sortiert").arg(t->name));
                return CdxStatus::Failed;
            }
        }
        // Continuing in the same direction carries the hop total on; reversing direction makes the
        // stored sign opposite, so the next walk starts from 0.
        place(c, *t, p, ahead ? std::int64_t(hops) : -std::int64_t(hops));
        return CdxStatus::Ok;
    });
}

// Adds up the entry counts of every leaf in the chain. Setting the index to count() makes each
// walk jump to the next leaf. On failure *result is 0.
CdxStatus BagImpl::count(CdxTag *tag, std::int64_t *result)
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

}  // namespace cdx_detail

using cdx_detail::BagImpl;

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
    // Answers 0 unless the cursor sits On an entry.
    return tag_ && state_ == State::On ? tag_->bag_->recnoAhead(*this, distance) : 0;
}

CdxStatus CdxCursor::next()
{
    if (!tag_)
        return CdxStatus::Failed;
    // The leaf-local move is tried first; only when stepInLeaf reports false does the full step
    // with its checks run.
    return tag_->bag_->stepInLeaf(*this, true) ? CdxStatus::Ok : tag_->bag_->step(*this, true);
}
CdxStatus CdxCursor::prev()
{
    if (!tag_)
        return CdxStatus::Failed;
    return tag_->bag_->stepInLeaf(*this, false) ? CdxStatus::Ok : tag_->bag_->step(*this, false);
}

CdxStatus CdxTag::count(std::int64_t *result)
{
    return bag_->count(this, result);
}

}  // namespace platform::xbase
