#pragma once
// Compound index bags (.CDX): several named tags in one file, each a B+ tree
// of (key, record number) entries with compressed leaves, in the compact
// compound layout that other xBase tools read and write.
//
// A tag is a sorted set of entries. Keys are fixed-width byte strings (cp1252,
// built by the caller from the key expression and padded with blanks), ordered
// byte-wise; equal keys are kept in record-number order. Numeric and date keys
// are 8 bytes in binary form instead (see cdxBinaryKey()): a leaf leaves out
// their trailing zeros where it leaves out a text key's trailing blanks, so the
// caller, who knows the key's type, says which form a tag holds. This file
// level knows nothing of tables or expressions: the table's orders sit on top
// of it.
//
// File layout (512-byte pages, little-endian unless noted):
//   0     bag header (1024 bytes): the header of the tag directory, a compact
//         index whose keys are the tag names (10 bytes, upper case, blank
//         padded) and whose record numbers are the offsets of the tag headers.
//         0 root page, 4 head of the free page list (-1 none),
//         8 change counter (see below), 12 key length, 14 options (written
//         0xE0, 0x60 read too), 15 signature.
//   tag header (1024 bytes): 0 root page, 4 free list (-1), 12 key length,
//         14 options (1 unique, 8 FOR, 32 compact, 64 compound), 15 signature,
//         502 descending flag, 504 pool length, 506 FOR pool length,
//         510 key pool length, 512 key expression NUL FOR expression NUL.
//   interior node: 0 attributes (1 root, 2 leaf), 2 key count, 4 left and
//         8 right sibling (-1 none), 12.. entries of key, record number and
//         child page, both numbers big-endian. An entry's key is the largest
//         key of its child.
//   leaf node: 0..11 as above, 12 free bytes, 14 record number mask,
//         18 duplicate and 19 trailing count masks, 20..22 their bit widths,
//         23 bytes per entry; 24.. packed entries (record number in the low
//         bits, then duplicate count, then trailing blank count), the key
//         remainders packed backwards from the end of the page. Written with
//         as many record number bits as the page's largest record number
//         needs (the entry rounded up to whole bytes) and max(4, bits of the
//         key length) for each count; read as the page says.
//   free page: 0 next free page (-1 none), the rest zero.
//
// Tags: the directory keeps tag names sorted; tags() lists them in the order
// of their headers, which is the order they were created in. Replacing a tag
// (addTag with a name that exists) keeps its header and so its place; its old
// pages go to the free list first and the new tree takes them.
//
// Sharing: several handles (processes or not) may open a bag shared. Each
// operation holds an open-file-description lock on byte kCdxLockOffset
// (where classic programs lock a bag they change),
// shared to read and exclusive to write, unless the caller holds one through
// lock(). A writer increments the change counter at offset 8 of the bag
// header when it releases its lock, after its pages are written; readers keep
// decoded pages only while the counter is unchanged, so another handle's
// change shows on the next operation. A reader whose pages are all cached
// checks the counter without locking (the cache is a committed state), except
// on network file systems, whose clients may read stale pages without a lock.
// An exclusive handle takes no locks and writes its pages on flush(), when its
// cache grows large, and when it is destroyed. Locks wait: a thread that holds
// one handle's lock must not use another handle of the same bag meanwhile.
// A handle (with its tags and cursors) is for one thread at a time.
//
// Damage: opening checks the headers, the directory and every tag's root
// page; every other page is checked when it is read (sizes, offsets, counts,
// bit widths, key order); walks and descents are bounded. A damaged or foreign
// file gives a CdxFailure::Damaged error naming the file, and the bag refuses
// all further work, so the caller rebuilds it. verify() checks a whole bag.

#include "platform/xbase/keylist.h"
#include "platform/xbase/locks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::xbase {

namespace cdx_detail {
class BagImpl;
struct Tree;
struct Node;
}  // namespace cdx_detail

// Longest key the layout allows (two entries must fit an interior page).
constexpr int kCdxMaxKeyWidth = 240;
// Longest tag name.
constexpr int kCdxMaxTagName = 10;
// Width of a key in binary form.
constexpr int kCdxBinaryKeyWidth = 8;

// A number as a key in binary form: the IEEE double big-endian, with the sign
// bit set when it is positive and every bit inverted when it is negative, so
// that the bytes sort as the numbers do. A date is its Julian day number, the
// empty date 0.
void cdxBinaryKey(double value, char *out);

enum class CdxShare { Shared, Exclusive };

// Ok: done, or positioned on a matching entry. NotFound: no such entry (a
// seek is then positioned on the next greater entry or past the end).
// Failed: see CdxBag::error().
enum class CdxStatus { Ok, NotFound, Failed };

enum class CdxFailure {
    None,
    NotFound,  // the file does not exist
    InUse,     // another handle has it open exclusively (or shared, for exclusive/create)
    Damaged,   // not a valid bag: rebuild it
    Io,        // the system refused a read, write or lock
    Refused,   // the call is not possible here (read-only, a tag we cannot maintain, bad arguments)
};

struct CdxError {
    CdxFailure kind = CdxFailure::None;
    QString message;  // German, names the file
    bool ok() const { return kind == CdxFailure::None; }
};

// Entries for a bulk build: fixed-width keys and their record numbers, in any
// order.
using CdxKeyList = KeyList;

class CdxBag;
class CdxCursor;

// One tag of a bag. Owned by its bag and valid as long as the bag is; a tag
// that another handle removed answers Failed.
class CdxTag {
public:
    CdxTag(const CdxTag &) = delete;
    CdxTag &operator=(const CdxTag &) = delete;
    ~CdxTag();

    QString name() const;  // upper case
    QString keyExpression() const;
    QString forExpression() const;
    int keyWidth() const;
    bool isUnique() const;
    bool isDescending() const;
    // Ascending, not unique, without FOR: the tags this engine maintains.
    // Others can be read (and, when ascending, searched) but not changed.
    bool isMaintainable() const;
    // False once the tag was removed (adding a tag of that name revives it).
    bool exists() const;
    // Whether the keys are in binary form; tags are taken for text until
    // the caller says otherwise (before using the tag: what was read is read
    // again). Failed on a tag whose width is not 8.
    bool hasBinaryKeys() const;
    CdxStatus setBinaryKeys(bool binary);

    // Keys are cut or padded with blanks to the key width. Inserting an entry
    // that is already there changes nothing; removing a missing one gives
    // NotFound.
    CdxStatus insert(QByteArrayView key, std::uint32_t recno);
    CdxStatus remove(QByteArrayView key, std::uint32_t recno);
    // Number of entries (walks the leaves).
    CdxStatus count(std::int64_t *result);

    CdxBag &bag() const;

private:
    friend class cdx_detail::BagImpl;
    friend class CdxCursor;
    friend class CdxBag;
    explicit CdxTag(cdx_detail::BagImpl *bag);
    cdx_detail::BagImpl *bag_;
    std::unique_ptr<cdx_detail::Tree> tree_;
};

// A position in a tag. Cheap to copy; survives changes to the tag (by this or
// another handle): it then finds its entry again by key and record number,
// and moves on from there when the entry is gone.
class CdxCursor {
public:
    CdxCursor() = default;
    explicit CdxCursor(CdxTag *tag);

    // The first entry whose key begins with prefix (a prefix longer than the
    // key width is cut). NotFound: positioned on the first greater key, or
    // past the end.
    CdxStatus seek(QByteArrayView prefix);
    // The entry (key, recno) itself, else NotFound and positioned on its
    // successor (or past the end): where a record continues after its key
    // changed.
    CdxStatus seekEntry(QByteArrayView key, std::uint32_t recno);
    CdxStatus first();
    CdxStatus last();
    // NotFound when there is no further entry: the cursor is then past the
    // end (next) or before the beginning (prev). next() from before the
    // beginning gives the first entry, prev() from past the end the last.
    CdxStatus next();
    CdxStatus prev();

    bool isValid() const { return state_ == State::On; }  // on an entry
    bool atEnd() const { return state_ == State::After; }
    bool atBegin() const { return state_ == State::Before; }
    // The current entry (only while isValid()).
    QByteArrayView key() const { return QByteArrayView(key_.data(), qsizetype(key_.size())); }
    std::uint32_t recno() const { return recno_; }
    CdxTag *tag() const { return tag_; }
    // A hint for reading ahead: the record number of the entry distance
    // steps on (back when negative), when the cursor's leaf has it at hand;
    // 0 otherwise. Reads nothing and does not move.
    std::uint32_t recnoAhead(int distance) const;

private:
    friend class cdx_detail::BagImpl;
    enum class State { Unset, On, Before, After };
    CdxTag *tag_ = nullptr;
    State state_ = State::Unset;
    std::string key_;
    std::uint32_t recno_ = 0;
    // Where the entry was, valid while the tag's generation is unchanged.
    std::uint32_t page_ = 0;
    int index_ = 0;
    std::uint64_t generation_ = 0;
    std::int64_t hops_ = 0;  // leaves crossed in one direction since the last positioning
    // The leaf itself, while the bag's cache has dropped no node since.
    const cdx_detail::Node *leaf_ = nullptr;
    std::uint64_t cacheEpoch_ = 0;
};

class CdxBag {
public:
    ~CdxBag();  // flushes; call flush() first to learn whether that worked
    CdxBag(const CdxBag &) = delete;
    CdxBag &operator=(const CdxBag &) = delete;

    // Opens an existing bag; the path is resolved without regard to case.
    static std::unique_ptr<CdxBag> open(const QString &path, CdxShare share, CdxError *error = nullptr,
                                        bool readOnly = false);
    // Creates an empty bag (replacing a file of that name that nobody has open).
    static std::unique_ptr<CdxBag> create(const QString &path, CdxShare share = CdxShare::Exclusive,
                                          CdxError *error = nullptr);

    const QString &path() const;
    // The open file's descriptor (for telling which file it is).
    int descriptor() const;
    bool isExclusive() const;
    bool isReadOnly() const;

    // Existing tags in the order they were created; empty on failure.
    std::vector<CdxTag *> tags();
    // Tag names ignore case; nullptr when there is no such tag (or on failure).
    CdxTag *tag(const QString &name);
    // Builds a tag from entries (a bulk build from the bottom up), replacing a
    // tag of the same name. The key width is the list's; binary keys are 8 wide.
    CdxStatus addTag(const QString &name, const QString &keyExpression, const CdxKeyList &entries,
                     CdxTag **created = nullptr, bool binaryKeys = false);
    CdxStatus removeTag(const QString &name);

    // Holds the bag's lock over several operations (a record's keys in every
    // tag), so that others see them together. Nests; a read lock cannot be
    // raised to a write lock. Exclusive handles need none.
    CdxStatus lock(bool write);
    // Failed when writing what changed under the lock failed.
    CdxStatus unlock();

    // Writes pending pages (exclusive handles keep them until then).
    CdxStatus flush();
    // Forgets every page and tag read and reads the bag header and the tag
    // directory again: for a shared handle whose table another program had
    // alone for a moment, which may have rebuilt the tags in place without
    // counting the change. An exclusive handle has nothing to take up.
    CdxStatus reread();
    // Checks every tag completely: order, separators, levels, sibling links,
    // pages used twice. Damaged on any fault.
    CdxStatus verify();

    const CdxError &error() const;
    bool isDamaged() const;

private:
    friend class CdxTag;
    friend class CdxCursor;
    friend class cdx_detail::BagImpl;
    CdxBag();
    std::unique_ptr<cdx_detail::BagImpl> d;
};

}  // namespace platform::xbase
