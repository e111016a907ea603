#pragma once
// On-disk layout of NTX files (internal to the engine). All numbers are
// little-endian.
//
// Header page (offset 0, 1024 bytes):
//    0 u16 signature (6; older files 3)   2 u16 change counter ("version")
//    4 u32 root page offset               8 u32 first free page (0: none)
//   12 u16 item size (key width + 8)     14 u16 key width
//   16 u16 key decimals                  18 u16 max items per page
//   20 u16 half page (minimum fill)      22 key expression, 256 bytes, NUL-terminated
//  278 u8  unique flag                  1020 u32 high part of the change counter (ours)
// Tree page (1024 bytes):
//    0 u16 item count n                   2 u16 offsets[max + 1] of the item slots
//   then the slots {u32 left page, u32 record number, key}. Items 0..n-1 are
//   entries (interior ones too); slot n holds only the rightmost child. Leaves
//   have all child offsets 0. Keys ascend; equal keys stand in any record
//   order (most writers keep them in the order they were added).
// Free page: an empty tree page (count 0, the usual offset table) whose first
// slot's child pointer holds the next free page (0 ends the list); every
// reader of the format follows the list that way. Files this engine wrote
// earlier hold the link at 0 and 0xFFFFFFFF at 4; see PageLayout::freeLink.

#include <cstdint>
#include <cstring>

namespace platform::xbase::ntx {

constexpr int kPageSize = 1024;
constexpr int kExprField = 256;
constexpr std::uint16_t kSignature = 6;
constexpr std::uint16_t kSignatureOld = 3;
// Signature of files whose writer keeps equal keys in record order; they
// read like any other.
constexpr std::uint16_t kSignatureRecSorted = 0x0106;

constexpr int kHdrSignature = 0;
constexpr int kHdrVersion = 2;
constexpr int kHdrRoot = 4;
constexpr int kHdrFree = 8;
constexpr int kHdrItemSize = 12;
constexpr int kHdrKeyWidth = 14;
constexpr int kHdrDecimals = 16;
constexpr int kHdrMaxItems = 18;
constexpr int kHdrHalfPage = 20;
constexpr int kHdrExpr = 22;
constexpr int kHdrUnique = 278;
constexpr int kHdrStampHigh = 1020;

// Bytes 4-7 of a free page in our former form.
constexpr std::uint32_t kFreeMarker = 0xFFFFFFFFu;

// Deepest tree we follow; far beyond any real file (2 items per page and
// 2^32 records need 32 levels).
constexpr int kMaxDepth = 48;

inline std::uint16_t get16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline void put16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void put32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Items per page as the format computes it: the count, max + 1 offsets and
// max + 1 slots of key width + 8 fit in a page, with two bytes to spare.
constexpr int maxItemsFor(int keyWidth)
{
    return (kPageSize - 4) / (keyWidth + 10) - 1;
}
// Start of the item slots in a page.
constexpr int slotBase(int maxItems)
{
    return 2 + 2 * (maxItems + 1);
}

}  // namespace platform::xbase::ntx
