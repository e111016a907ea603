/*
 * Adds and removes (key, record number) entries in a tag's B-tree and keeps its shape: each inner
 * entry repeats the last entry of its child, and the pages of each level are chained left and
 * right. change hands a normalized key to treeInsert or treeRemove, which descend to a leaf and
 * record in a Path the inner node and child index at each depth, so path[k] belongs to depth k and
 * path.size() is the leaf's depth. An overfull leaf goes to split, which climbs while parents
 * overflow. An emptied or shrunken leaf goes to unlinkEmpty and rebalance, which end at
 * collapseRoot, and fixUp carries a changed last entry upward.
 */
#include "platform/xbase/cdx_bag.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/fileio.h"

namespace platform::xbase {

namespace cdx_detail {

// Copies child's last entry into the parent entry that points to it, from depth levels-1 upward.
// It stops at a parent entry that already matches, or at one that is not its parent's last, since
// then nothing higher changes; an empty child changes nothing.
void BagImpl::fixUp(Path &path, std::size_t levels, Node *child)
{
    const int width = child->width;
    for (std::size_t k = levels; k-- > 0;) {
        const int last = child->count() - 1;
        if (last < 0)
            return;
        Step &s = path[k];
        if (compareEntry(s.node->key(s.index), s.node->recnos[std::size_t(s.index)], child->key(last),
                         child->recnos[std::size_t(last)], width) == 0)
            return;
        innerSet(*s.node, s.index, child->key(last), child->recnos[std::size_t(last)]);
        markDirty(s.node);
        if (s.index != s.node->count() - 1)
            return;
        child = s.node;
    }
}

// Returns the indexes at which new leaves start. An entry added at the end goes alone to a new
// right leaf if the rest fit (m=5, at=4 gives {4}), and one added at the front stays alone with
// the rest moved right. Otherwise the single cut whose two halves fit with the least byte
// difference wins; failing that, leaves are filled greedily from the left, each taking at least
// one entry.
std::vector<int> BagImpl::leafCuts(const Node &n, int at)
{
    const int m = n.count();
    if (at == m - 1 && leafRangeSize(n, 0, m - 1) <= kLeafSpace)
        return {m - 1};
    if (at == 0 && leafRangeSize(n, 1, m) <= kLeafSpace)
        return {1};
    int best = -1;
    int bestDiff = INT_MAX;
    for (int s = 1; s < m; ++s) {
        const int a = leafRangeSize(n, 0, s);
        const int b = leafRangeSize(n, s, m);
        if (a <= kLeafSpace && b <= kLeafSpace && std::abs(a - b) < bestDiff) {
            best = s;
            bestDiff = std::abs(a - b);
        }
    }
    if (best > 0)
        return {best};
    std::vector<int> cuts;
    for (int from = 0; from < m;) {
        int to = from + 1;
        while (to < m && leafRangeSize(n, from, to + 1) <= kLeafSpace)
            ++to;
        if (from > 0)
            cuts.push_back(from);
        from = to;
    }
    return cuts;
}

// Does the same by entry counts. An end or front insertion cuts off one entry if the rest fit, and
// up to twice the capacity the node is halved. Beyond that, pieces of cap entries are cut (cap 10,
// m 25 gives {10, 20}, pieces of 10, 10 and 5).
std::vector<int> BagImpl::innerCuts(const Node &n, int at)
{
    const int m = n.count();
    const int cap = innerCapacity(n.width);
    if (at == m - 1 && m - 1 <= cap)
        return {m - 1};
    if (at == 0 && m - 1 <= cap)
        return {1};
    if (m <= 2 * cap)
        return {m / 2};
    std::vector<int> cuts;
    for (int from = cap; from < m; from += cap)
        cuts.push_back(from);
    return cuts;
}

// Splits n at the cuts and chains the pieces between n and its old right neighbour. It then enters
// each piece's last entry in the parent, or in a new root when n was the root. An overflowing
// parent is split in the next round, with insertedAt set to its last new entry.
bool BagImpl::split(Tree &t, Path &path, std::size_t level, Node *n, int insertedAt)
{
    for (;;) {
        const bool leaf = n->kind == Kind::Leaf;
        const std::vector<int> cuts = leaf ? leafCuts(*n, insertedAt) : innerCuts(*n, insertedAt);
        Node *right = nullptr;
        if (n->right != kNoPage) {
            right = node(t, n->right);
            if (!right)
                return false;
            if (right->kind != n->kind)
                return damage(QStringLiteral("Nachbar von Seite %1 auf anderer Ebene").arg(n->page));
        }
        std::vector<Node *> pieces{n};
        for (std::size_t j = 0; j < cuts.size(); ++j) {
            Node *m = newNode(t, n->kind);
            if (!m)
                return false;
            pieces.push_back(m);
        }
        // Goes from the last cut backward, so each cut index still counts from the start of n; n
        // keeps the entries before cuts[0].
        for (std::size_t j = cuts.size(); j-- > 0;) {
            if (leaf)
                leafMoveTail(*n, cuts[j], *pieces[j + 1]);
            else
                innerMoveTail(*n, cuts[j], *pieces[j + 1]);
        }
        const std::uint32_t oldRight = n->right;
        for (std::size_t j = 0; j + 1 < pieces.size(); ++j) {
            pieces[j]->right = pieces[j + 1]->page;
            pieces[j + 1]->left = pieces[j]->page;
        }
        pieces.back()->right = oldRight;
        if (right) {
            right->left = pieces.back()->page;
            markDirty(right);
        }
        for (Node *piece : pieces)
            markDirty(piece);

        if (level == 0) {
            Node *root = newNode(t, Kind::Inner);
            if (!root)
                return false;
            for (Node *piece : pieces) {
                const int last = piece->count() - 1;
                innerInsert(*root, root->count(), piece->key(last), piece->recnos[std::size_t(last)], piece->page);
            }
            n->root = false;
            setRoot(t, root);
            return true;
        }
        Step &s = path[level - 1];
        Node *parent = s.node;
        const int last = n->count() - 1;
        innerSet(*parent, s.index, n->key(last), n->recnos[std::size_t(last)]);
        for (std::size_t j = 1; j < pieces.size(); ++j) {
            const Node *piece = pieces[j];
            const int pl = piece->count() - 1;
            innerInsert(*parent, s.index + int(j), piece->key(pl), piece->recnos[std::size_t(pl)], piece->page);
        }
        markDirty(parent);
        const int lastInserted = s.index + int(pieces.size()) - 1;
        // Pieces added at the parent's end change the parent's last entry, so it is carried up. An
        // insertion at a leaf's end reaches split without an earlier fixUp.
        if (parent->count() <= innerCapacity(t.width)) {
            if (lastInserted == parent->count() - 1)
                fixUp(path, level - 1, parent);
            return true;
        }
        n = parent;
        insertedAt = lastInserted;
        --level;
    }
}

// Unlinks and frees the empty node n and drops its entry from the parent. An emptied parent is
// removed the same way one level up, except an emptied root, which becomes an empty leaf.
// Otherwise the parent's new last entry is carried up when the removed entry was last, and the
// parent is rebalanced.
bool BagImpl::unlinkEmpty(Tree &t, Path &path, std::size_t level, Node *n)
{
    for (;;) {
        Node *left = nullptr;
        Node *right = nullptr;
        if (n->left != kNoPage && !(left = node(t, n->left)))
            return false;
        if (n->right != kNoPage && !(right = node(t, n->right)))
            return false;
        if (left) {
            left->right = n->right;
            markDirty(left);
        }
        if (right) {
            right->left = n->left;
            markDirty(right);
        }
        freeNode(n);
        Step &s = path[level - 1];
        Node *parent = s.node;
        const bool wasLast = s.index == parent->count() - 1;
        innerErase(*parent, s.index);
        markDirty(parent);
        if (parent->count() == 0) {
            if (level == 1) {
                // The tree is empty: its root becomes an empty leaf.
                parent->reset(Kind::Leaf, t.width);
                parent->root = true;
                return true;
            }
            n = parent;
            --level;
            continue;
        }
        if (wasLast)
            fixUp(path, level - 1, parent);
        return rebalance(t, path, level - 1, parent);
    }
}

// Merges an underfull node into a linked sibling under the same parent, then checks that parent.
// It stops once a node is full enough or a merge would not fit. A leaf is underfull below half its
// byte space; an inner node is underfull at or below half its capacity (cap 10 means 5 or fewer).
bool BagImpl::rebalance(Tree &t, Path &path, std::size_t level, Node *n)
{
    for (;;) {
        if (level == 0)
            return collapseRoot(t, n);
        const bool leaf = n->kind == Kind::Leaf;
        const int cap = innerCapacity(t.width);
        const bool small = leaf ? leafSize(*n) < kLeafSpace / 2 : 2 * n->count() <= cap;
        if (!small)
            return true;
        Step &s = path[level - 1];
        Node *parent = s.node;
        int a;
        // Pairs the node with its right sibling if there is one, else its left; an only child
        // cannot merge, so its parent is checked instead.
        if (s.index + 1 < parent->count())
            a = s.index;
        else if (s.index > 0)
            a = s.index - 1;
        else {
            n = parent;
            --level;
            continue;
        }
        Node *left = node(t, parent->children[std::size_t(a)]);
        if (!left)
            return false;
        Node *right = node(t, parent->children[std::size_t(a + 1)]);
        if (!right)
            return false;
        if (left->kind != right->kind || left->right != right->page || right->left != left->page)
            return true;  // siblings not linked as expected: leave them
        const bool fits = leaf ? leafMergedSize(*left, *right) <= kLeafSpace : left->count() + right->count() <= cap;
        if (!fits)
            return true;
        Node *far = nullptr;
        if (right->right != kNoPage && !(far = node(t, right->right)))
            return false;
        if (leaf)
            leafMoveTail(*right, 0, *left);
        else
            innerMoveTail(*right, 0, *left);
        left->right = right->right;
        if (far) {
            far->left = left->page;
            markDirty(far);
        }
        markDirty(left);
        freeNode(right);
        // The merged node ends with the former right node's last entry, so entry a takes entry
        // a+1's value. The parent's last entry stays the same, so no fixUp is needed.
        innerSet(*parent, a, parent->key(a + 1), parent->recnos[std::size_t(a + 1)]);
        innerErase(*parent, a + 1);
        markDirty(parent);
        n = parent;
        --level;
    }
}

// Promotes a lone child to root for as long as the root has just one; the guard ends a chain
// longer than kMaxDepth.
bool BagImpl::collapseRoot(Tree &t, Node *root)
{
    for (int guard = 0; root->kind == Kind::Inner && root->count() == 1; ++guard) {
        if (guard > kMaxDepth)
            return damage(QStringLiteral("Baum tiefer als %1 Ebenen").arg(kMaxDepth));
        Node *child = node(t, root->children[0]);
        if (!child)
            return false;
        freeNode(root);
        child->left = child->right = kNoPage;
        setRoot(t, child);
        root = child;
    }
    return true;
}

// Adds (key, recno); an entry already present answers Ok with nothing changed. A leaf that would
// overflow first needs reserveForInsert(path.size()) to succeed, otherwise the entry is taken out
// again. A leaf that still fits only carries a new last entry up; an overfull one is split.
CdxStatus BagImpl::treeInsert(Tree &t, const std::uint8_t *key, std::uint32_t recno)
{
    Path path;
    Pos p;
    const Target g{Goal::Entry, key, t.width, recno};
    if (!descend(t, g, &path, p))
        return CdxStatus::Failed;
    Node *leaf = p.leaf;
    if (p.index < leaf->count() &&
        compareEntry(leaf->key(p.index), leaf->recnos[std::size_t(p.index)], key, recno, t.width) == 0)
        return CdxStatus::Ok;
    ++t.generation;
    leafInsert(*leaf, p.index, key, recno);
    if (!leafFits(*leaf) && !reserveForInsert(path.size())) {
        leafErase(*leaf, p.index);  // nothing changed
        return CdxStatus::Failed;
    }
    markDirty(leaf);
    if (leafFits(*leaf)) {
        if (p.index == leaf->count() - 1)
            fixUp(path, path.size(), leaf);
        return CdxStatus::Ok;
    }
    return split(t, path, path.size(), leaf, p.index) ? CdxStatus::Ok : CdxStatus::Failed;
}

// Removes (key, recno), or answers NotFound if that exact entry is absent. A root leaf (empty
// path) needs nothing more, and an emptied leaf is unlinked. Otherwise a removed last entry is
// carried up and the leaf is rebalanced.
CdxStatus BagImpl::treeRemove(Tree &t, const std::uint8_t *key, std::uint32_t recno)
{
    Path path;
    Pos p;
    const Target g{Goal::Entry, key, t.width, recno};
    if (!descend(t, g, &path, p))
        return CdxStatus::Failed;
    Node *leaf = p.leaf;
    if (p.index >= leaf->count() ||
        compareEntry(leaf->key(p.index), leaf->recnos[std::size_t(p.index)], key, recno, t.width) != 0)
        return CdxStatus::NotFound;
    ++t.generation;
    const bool wasLast = p.index == leaf->count() - 1;
    leafErase(*leaf, p.index);
    // The key after the removed one may now share less with its
    // predecessor and take more bytes than the removal freed.
    if (!leafFits(*leaf) && !reserveForInsert(path.size())) {
        leafInsert(*leaf, p.index, key, recno);  // nothing changed
        return CdxStatus::Failed;
    }
    markDirty(leaf);
    if (!leafFits(*leaf))
        return split(t, path, path.size(), leaf, p.index) ? CdxStatus::Ok : CdxStatus::Failed;
    if (path.empty())
        return CdxStatus::Ok;
    bool ok;
    if (leaf->count() == 0) {
        ok = unlinkEmpty(t, path, path.size(), leaf);
    } else {
        if (wasLast)
            fixUp(path, path.size(), leaf);
        ok = rebalance(t, path, path.size(), leaf);
    }
    return ok ? CdxStatus::Ok : CdxStatus::Failed;
}

// Runs inside writeOp and refuses a tree that cannot be maintained. The key is normalized with the
// tree's width and pad before it is inserted or removed.
CdxStatus BagImpl::change(CdxTag *tag, QByteArrayView key, std::uint32_t recno, bool add)
{
    return writeOp([&] {
        Tree *t = liveTree(tag);
        if (!t)
            return CdxStatus::Failed;
        if (!t->maintainable()) {
            refuse(QStringLiteral("die Ordnung %1 kann nicht gepflegt werden").arg(t->name));
            return CdxStatus::Failed;
        }
        KeyBuffer k;
        normalizeKey(key, t->width, t->pad, k.data());
        return add ? treeInsert(*t, k.data(), recno) : treeRemove(*t, k.data(), recno);
    });
}

}  // namespace cdx_detail

using cdx_detail::BagImpl;

// ---- CdxTag changes ----------------------------------------------------------

CdxStatus CdxTag::insert(QByteArrayView key, std::uint32_t recno)
{
    return bag_->change(this, key, recno, true);
}
CdxStatus CdxTag::remove(QByteArrayView key, std::uint32_t recno)
{
    return bag_->change(this, key, recno, false);
}

}  // namespace platform::xbase
