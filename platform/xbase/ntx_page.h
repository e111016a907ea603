#pragma once
// Pages of NTX files in memory, and the pieces shared by the index handle and
// the bulk builder (internal to the engine).

#include "platform/xbase/ntx_format.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace platform::xbase {
class KeyList;
using NtxKeys = KeyList;
}

namespace platform::xbase::ntx {

// A failure inside an operation; the message names the file.
struct Fault {
    QString message;
};
Fault damage(const QString &path, const QString &detail);

// Room for max + 2 slots of any valid geometry: a page may hold one item too
// many until it is split.
constexpr int kSlotBytes = 1296;

// A tree page with its items in slot order (slot i at i * item size), unlike
// the file, where an offset table points to them.
struct Page {
    std::uint32_t offset = 0;
    std::uint16_t count = 0;
    bool leaf = true;
    bool dirty = false;
    bool free = false;       // on the free list
    std::uint32_t link = 0;  // next free page, for a free one
    std::uint8_t data[kSlotBytes] = {};
};

struct PageLayout {
    int keyWidth = 0;
    int itemSize = 0;
    int maxItems = 0;
    int halfPage = 0;

    static PageLayout forKeyWidth(int keyWidth);

    std::uint8_t *slot(Page &p, int i) const { return p.data + i * itemSize; }
    // False with the reason when the page breaks the layout: count, offsets,
    // record numbers, mixed leaf and child items, or keys out of order.
    bool decode(const std::uint8_t *raw, Page &p, QString &why) const;
    // Writes the page with its slots in order (a valid permutation for any
    // reader or writer of the format).
    void encode(const Page &p, std::uint8_t *raw) const;
    // The next free page a free page links to; false when the page is in
    // neither form of a free page (then it is not taken).
    bool freeLink(const std::uint8_t *raw, std::uint32_t &link) const;
};

struct HeaderInfo {
    std::uint16_t signature = 0;
    PageLayout layout;
    int decimals = 0;
    bool unique = false;
    QString expression;
};
bool parseHeader(const std::uint8_t *h, HeaderInfo &info, QString &why);

struct BuildResult {
    std::vector<std::uint8_t> image;  // the whole file
    qint64 count = 0;                 // entries kept
};
BuildResult buildImage(const NtxKeys &entries, const QByteArray &expression, bool unique, int decimals);

bool readFull(int fd, void *buffer, size_t size, off_t offset);
bool writeFull(int fd, const void *buffer, size_t size, off_t offset);

}  // namespace platform::xbase::ntx
