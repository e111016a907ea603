/*
 * Checks an index file's structure. The directory tree and each existing tag's tree are walked
 * from their roots. Every page reached by the trees, the tag headers or the free list goes into
 * one set, so a page reached twice counts as damage. verifyNode checks each node against the
 * bounds its parent gives and gathers the nodes by depth. verifyTree then checks each level's
 * sibling chain, and verify finally follows the free list.
 */
#include "platform/xbase/cdx_bag.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/fileio.h"

namespace platform::xbase {

namespace cdx_detail {

// Checks page at depth against bounds low and high, then checks its children. leafDepth holds the
// first leaf's depth, and every other leaf must match it. In an ascending tree a node's first
// entry must lie above low, the parent entry before it, and its last entry must equal high, the
// parent entry that points to it. The root's bounds are empty.
bool BagImpl::verifyNode(Tree &t, std::uint32_t page, int depth, Bound low, Bound high, int &leafDepth,
                         std::vector<std::vector<Node *>> &levels, std::unordered_set<std::uint32_t> &used)
{
    if (depth >= kMaxDepth)
        return damage(QStringLiteral("Baum tiefer als %1 Ebenen").arg(kMaxDepth));
    if (!used.insert(page).second)
        return damage(QStringLiteral("Seite %1 mehrfach verwendet").arg(page));
    Node *n = node(t, page);
    if (!n)
        return false;
    if (levels.size() <= std::size_t(depth))
        levels.resize(std::size_t(depth) + 1);
    levels[std::size_t(depth)].push_back(n);
    const int count = n->count();
    const auto where = [&](const QString &what) {
        return damage(QStringLiteral("Ordnung %1, Seite %2: %3").arg(t.name).arg(page).arg(what));
    };
    if (n->kind == Kind::Leaf) {
        if (leafDepth < 0)
            leafDepth = depth;
        else if (leafDepth != depth)
            return where(QStringLiteral("Blätter auf verschiedenen Ebenen"));
        if (count == 0 && depth > 0)
            return where(QStringLiteral("leeres Blatt"));
    }
    if (t.ascending() && count > 0) {
        if (low.key && compareEntry(n->key(0), n->recnos[0], low.key, low.recno, t.width) <= 0)
            return where(QStringLiteral("Schlüssel unter der Grenze"));
        if (high.key &&
            compareEntry(n->key(count - 1), n->recnos[std::size_t(count - 1)], high.key, high.recno, t.width) != 0)
            return where(QStringLiteral("Trennschlüssel stimmt nicht"));
    }
    if (n->kind == Kind::Inner) {
        for (int i = 0; i < count; ++i) {
            const Bound lo = i == 0 ? low : Bound{n->key(i - 1), n->recnos[std::size_t(i - 1)]};
            const Bound hi{n->key(i), n->recnos[std::size_t(i)]};
            if (!verifyNode(t, n->children[std::size_t(i)], depth + 1, lo, hi, leafDepth, levels, used))
                return false;
        }
    }
    return true;
}

bool BagImpl::verifyTree(Tree &t, std::unordered_set<std::uint32_t> &used)
{
    std::vector<std::vector<Node *>> levels;
    int leafDepth = -1;
    if (!verifyNode(t, t.root, 0, {}, {}, leafDepth, levels, used))
        return false;
    // Each row holds one depth's nodes left to right as the walk met them. So each node must link
    // exactly to its neighbours in the row, with kNoPage at both ends.
    for (std::size_t d = 0; d < levels.size(); ++d) {
        const std::vector<Node *> &row = levels[d];
        const bool leaves = row.front()->kind == Kind::Leaf;
        bool unlinked = !leaves;
        for (const Node *n : row)
            unlinked = unlinked && n->left == kNoPage && n->right == kNoPage;
        if (unlinked)
            continue;  // interior levels without sibling links are allowed
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::uint32_t left = i > 0 ? row[i - 1]->page : kNoPage;
            const std::uint32_t right = i + 1 < row.size() ? row[i + 1]->page : kNoPage;
            if (row[i]->left != left || row[i]->right != right)
                return damage(
                    QStringLiteral("Ordnung %1: Geschwisterverweise von Seite %2").arg(t.name).arg(row[i]->page));
        }
    }
    return true;
}

CdxStatus BagImpl::verify()
{
    return readOp([&] {
        // Offsets 0 and kPage, and each existing tag's header together with the page after it, are
        // claimed before the trees are walked.
        std::unordered_set<std::uint32_t> used{0, kPage};
        for (const auto &object : tagObjects) {
            const Tree &t = *object->tree_;
            if (t.exists) {
                used.insert(t.header);
                used.insert(t.header + kPage);
            }
        }
        dir.name = QStringLiteral("(Verzeichnis)");
        if (!verifyTree(dir, used))
            return CdxStatus::Failed;
        for (const auto &object : tagObjects)
            if (object->tree_->exists && !verifyTree(*object->tree_, used))
                return CdxStatus::Failed;
        // The free list: pages nobody uses, no cycle.
        const auto broken = [&](std::uint32_t at) {
            damage(QStringLiteral("Freiliste führt zu Seite %1").arg(at));
            return CdxStatus::Failed;
        };
        std::uint32_t page = freeHead;
        // Each free page joins used, so a cycle or a page that is also in a tree counts as damage;
        // maxHops bounds the walk as well. A cached page must be a Free node. For an uncached page
        // under optimistic reading, the walk sets needLock and fails instead of reading the file.
        for (std::uint64_t steps = 0; page != kNoPage && page != 0; ++steps) {
            if (steps > maxHops() || !used.insert(page).second)
                return broken(page);
            if (const auto it = cache.find(page); it != cache.end()) {
                if (it->second->kind != Kind::Free)
                    return broken(page);
                page = it->second->nextFree;
                continue;
            }
            if (optimistic) {
                needLock = true;
                return CdxStatus::Failed;
            }
            std::uint8_t buffer[kPage];
            if (!pageInFile(page))
                return broken(page);
            if (!readAt(page, buffer, kPage))
                return CdxStatus::Failed;
            if (!isFreePage(buffer))
                return broken(page);
            // An uncached free page holds the next free page in its first four bytes,
            // little-endian.
            page = getLE32(buffer);
        }
        return CdxStatus::Ok;
    });
}

}  // namespace cdx_detail

}  // namespace platform::xbase
