#pragma once
// NTX index files: one order per file, kept as a B-tree of 1024-byte pages in
// the classic layout that other xBase tools read and write.
//
// An index is a sorted set of entries (key, record number). Keys are byte
// strings of the fixed key width (cp1252, built by the caller from the key
// expression and padded with blanks); they compare byte-wise (unsigned). This
// engine keeps equal keys in record order; other writers keep them in the
// order they were added, and files of either kind are valid.
//
// Several handles, in this process or others, may use one file. A shared open
// reads under a shared range lock and writes under an exclusive one; every
// write bumps the change counter in the header, and pages stay cached only
// while that counter is unchanged. An exclusive open needs no range locks.
// The lock is one byte at 1,000,000,000 (kNtxLockOffset, where classic
// programs lock an NTX file they change); open-file-description locks, so they also hold between handles of one
// process. An index file is never shortened in place: create() writes a new
// one and renames it over the old.
//
// A handle serves one thread at a time. Failures never throw: operations return false / -1 / Seek::Eof and leave a
// German message naming the file in errorString(). A file that fails the
// checks on open is damaged or foreign; opening never writes it.

#include "platform/xbase/keylist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace platform::xbase {

// Entries to build an index from, in any order. Keys are padded with blanks
// (or cut) to the key width.
using NtxKeys = KeyList;

struct NtxCreateOptions {
    bool unique = false;    // only the first record of each key value is kept
    int keyDecimals = 0;    // decimals of a numeric key expression (informative)
    bool exclusive = true;  // how the new file stays open
};

struct NtxOpenOptions {
    bool exclusive = false;
    bool readOnly = false;
    int expectedKeyWidth = -1;  // the key expression's width; -1 accepts any
    bool verify = true;         // walk the whole tree on open (order, cycles, depth); else only the header counts
    int lockTimeoutMs = 10000;  // how long to wait for another handle's lock
};

class NtxIndex {
public:
    static constexpr int kMaxKeyWidth = 256;
    static constexpr int kMaxExpressionBytes = 255;

    enum class Seek {
        Found,  // positioned on the first entry whose key begins with the key sought
        After,  // no such entry; positioned on the next greater one (soft seek)
        Eof,    // no such entry and nothing greater (or an error)
    };

    // Builds a new index file from the entries (sorted here) and opens it. An
    // existing file of that name is replaced, unless someone has it open.
    static std::unique_ptr<NtxIndex> create(const QString &path, const QString &keyExpression,
                                            const NtxKeys &entries, const NtxCreateOptions &options = {},
                                            QString *error = nullptr);
    // Opens an existing index (name found without regard to case).
    static std::unique_ptr<NtxIndex> open(const QString &path, const NtxOpenOptions &options = {},
                                          QString *error = nullptr);
    ~NtxIndex();
    NtxIndex(const NtxIndex &) = delete;
    NtxIndex &operator=(const NtxIndex &) = delete;

    const QString &path() const;
    // The open file's descriptor (for telling which file it is).
    int descriptor() const;
    const QString &keyExpression() const;
    int keyWidth() const;
    int keyDecimals() const;
    bool isUnique() const;
    bool isExclusive() const;
    bool isReadOnly() const;

    // The cursor. Moves return whether it stands on an entry afterwards; past
    // the last entry it is at eof(), before the first at bof(). next() from
    // bof() goes to the first entry, prev() from eof() to the last. The
    // position is the entry (key, record number): when the tree changes, also
    // through another handle, the cursor finds it again, and when that entry is
    // gone, next() yields its successor and prev() its predecessor.
    bool first();
    bool last();
    bool next();
    bool prev();
    // Partial-key match: a key shorter than the key width finds the first (or
    // with seekLast the last) entry whose key begins with it.
    Seek seek(QByteArrayView key);
    Seek seekLast(QByteArrayView key);
    // Positions on the entry (key, recNo) or else on the first one after it.
    Seek seekEntry(QByteArrayView key, quint32 recNo);
    bool atEntry() const;
    bool eof() const;
    bool bof() const;
    const QByteArray &currentKey() const;  // key width bytes; empty off an entry
    quint32 currentRecNo() const;          // 0 off an entry
    // A hint for reading ahead: the record number of the entry distance
    // steps on (back when negative), when the cursor's page has it at hand;
    // 0 otherwise. Reads nothing and does not move.
    quint32 recNoAhead(int distance) const;

    // Maintenance. insert() is false when the entry is there already (or, in a
    // unique index, the key is) and remove() when it is not; both are false on
    // errors too, which hasError() tells apart. insert() finds an existing
    // entry where record order puts it among its equal keys; remove() finds
    // it wherever it stands among them.
    bool insert(QByteArrayView key, quint32 recNo);
    bool remove(QByteArrayView key, quint32 recNo);
    qint64 count();  // -1 on error

    // Lock sections that span several operations (nestable). Inside an
    // exclusive section the writes reach the file when it ends, with one bump
    // of the change counter (a failure inside drops the section's changes not
    // written yet); a shared section sees a stable tree. A section cannot be
    // widened from shared to exclusive.
    bool lockShared();
    bool lockExclusive();
    void unlock();

    class Section {
    public:
        Section(NtxIndex &index, bool exclusive)
            : index_(index), ok_(exclusive ? index.lockExclusive() : index.lockShared())
        {
        }
        ~Section()
        {
            if (ok_)
                index_.unlock();
        }
        bool ok() const { return ok_; }
        Section(const Section &) = delete;
        Section &operator=(const Section &) = delete;

    private:
        NtxIndex &index_;
        bool ok_;
    };

    // Walks the whole tree and checks it; false with the finding in
    // errorString() when it is damaged.
    bool check();
    // Forgets every page read and takes the header as the file holds it:
    // for a shared handle whose table another program had alone for a
    // moment, which may have rebuilt the file in place without counting the
    // change. An exclusive handle has nothing to take up.
    bool reread();

    bool hasError() const;
    const QString &errorString() const;

    struct Impl;

private:
    explicit NtxIndex(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d;
};

}  // namespace platform::xbase
