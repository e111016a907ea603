#pragma once
// Pages of a compound index bag in memory: decoded leaf and interior nodes,
// their encoding to and from the 512-byte page layout described in cdx.h, and
// the header fields. Internal to the table engine.

#include "platform/xbase/keylist.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform::xbase::cdx_detail {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kHeaderSize = 1024;
constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;
constexpr int kLeafHead = 24;
constexpr int kLeafSpace = int(kPage) - kLeafHead;  // 488
constexpr int kInnerHead = 12;
constexpr int kInnerSpace = int(kPage) - kInnerHead;  // 500
constexpr int kDirKeyWidth = 10;
// Trailing bytes a leaf leaves out: blanks after text keys, zeros after
// keys in binary form (numbers and dates).
constexpr unsigned char kPad = ' ';
constexpr unsigned char kBinaryPad = 0;

// Header option bits.
constexpr std::uint8_t kOptUnique = 0x01;
constexpr std::uint8_t kOptFor = 0x08;
constexpr std::uint8_t kOptCompact = 0x20;
constexpr std::uint8_t kOptCompound = 0x40;
// Options above the documented ones (candidate keys of some tools): treated as unique.
constexpr std::uint8_t kOptCandidate = 0x80;
// The bag header (the directory's) carries 0x80 as well: other programs take a
// bag without it for damaged. Bags this engine wrote before carry 0x60.
constexpr std::uint8_t kOptBag = 0x80 | kOptCompound | kOptCompact;

// Node attribute bits.
constexpr std::uint16_t kAttrRoot = 1;
constexpr std::uint16_t kAttrLeaf = 2;

enum class Kind : std::uint8_t { Leaf, Inner, Free };

struct Node {
    std::uint32_t page = 0;
    Kind kind = Kind::Leaf;
    bool root = false;
    bool dirty = false;
    int width = 0;
    std::uint8_t pad = kPad;  // the tree's; reset() keeps it
    std::uint32_t left = kNoPage;
    std::uint32_t right = kNoPage;
    std::vector<std::uint8_t> keys;  // count() * width bytes
    std::vector<std::uint32_t> recnos;
    std::vector<std::uint32_t> children;  // interior nodes
    // Leaf compression state: per entry the bytes shared with the previous
    // key and the trailing blanks, the key bytes stored in total, the largest
    // record number (it decides the width of the packed entries).
    std::vector<std::uint8_t> dup;
    std::vector<std::uint8_t> trail;
    std::uint32_t data = 0;
    std::uint32_t maxRecno = 0;
    std::uint32_t nextFree = kNoPage;  // free pages

    int count() const { return int(recnos.size()); }
    const std::uint8_t *key(int i) const { return keys.data() + std::size_t(i) * std::size_t(width); }
    std::uint8_t *key(int i) { return keys.data() + std::size_t(i) * std::size_t(width); }
    void reset(Kind k, int keyWidth);
};

// Compares (a, ra) with (b, rb): key bytes unsigned, then record number.
int compareEntry(const std::uint8_t *a, std::uint32_t ra, const std::uint8_t *b, std::uint32_t rb, int width);

// Bits for a duplicate or trailing count of a key of this width.
int countBits(int width);
// Bytes of one packed leaf entry when record numbers go up to maxRecno.
int leafEntryBytes(std::uint32_t maxRecno, int width);
// Bytes a leaf takes after its 24-byte head.
int leafSize(const Node &n);
inline bool leafFits(const Node &n) { return leafSize(n) <= kLeafSpace; }
// Bytes the entries [from, to) of a leaf would take as a leaf of their own.
int leafRangeSize(const Node &n, int from, int to);
// Bytes of the leaf that a and then b would make together.
int leafMergedSize(const Node &a, const Node &b);
// Appends the entries of list at order[0..count) that fit, in that (sorted)
// order, and answers how many it took; an empty leaf takes at least one.
std::size_t leafAppendSorted(Node &n, const KeyList &list, const std::uint32_t *order, std::size_t count);
void leafInsert(Node &n, int i, const std::uint8_t *key, std::uint32_t recno);
// The leaf may grow: the next key can share less with its new predecessor.
void leafErase(Node &n, int i);
// Moves the entries [from, count) of src to the end of dst.
void leafMoveTail(Node &src, int from, Node &dst);

int innerCapacity(int width);
void innerInsert(Node &n, int i, const std::uint8_t *key, std::uint32_t recno, std::uint32_t child);
void innerErase(Node &n, int i);
void innerSet(Node &n, int i, const std::uint8_t *key, std::uint32_t recno);
void innerMoveTail(Node &src, int from, Node &dst);

// Decodes a leaf or interior page; an empty result on success, else what is
// wrong (German). With ascending, entries must be strictly increasing. The
// trailing bytes of leaf keys are out.pad.
QString decodeNode(const std::uint8_t *page, std::uint32_t offset, int width, bool ascending, Node &out);
void encodeNode(const Node &n, std::uint8_t *page);
// A page of the free list: next pointer, then zeros.
bool isFreePage(const std::uint8_t *page);

// The fields of a 1024-byte index header that the engine uses.
struct HeaderFields {
    std::uint32_t root = kNoPage;
    std::uint32_t freeHead = kNoPage;
    std::uint32_t counter = 0;
    int width = 0;
    std::uint8_t options = 0;
    bool descending = false;
    QByteArray keyExpr;  // cp1252
    QByteArray forExpr;
};
// Reads a header; an empty result on success, else what is wrong.
QString parseHeader(const std::uint8_t *raw, HeaderFields &out);
// A fresh header (1024 bytes).
QByteArray makeHeader(std::uint32_t root, int width, std::uint8_t options, const QByteArray &keyExpr,
                      const QByteArray &forExpr);

std::uint16_t getLE16(const std::uint8_t *p);
std::uint32_t getLE32(const std::uint8_t *p);
void putLE16(std::uint8_t *p, std::uint16_t v);
void putLE32(std::uint8_t *p, std::uint32_t v);
std::uint32_t getBE32(const std::uint8_t *p);
void putBE32(std::uint8_t *p, std::uint32_t v);

}  // namespace platform::xbase::cdx_detail
