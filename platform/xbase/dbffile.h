#pragma once
// The records of one open DBF file: reading, writing and appending them, the
// header count, and the record and file locks.
//
// Shared use: every read goes to the file, so changes of other handles and
// processes are seen at once (on a local file system through a read-only
// shared mapping of the file, which shows other processes' writes as soon as
// they are made, without a system call; network file systems are read with
// pread); an append takes the header lock, re-reads the
// count, writes the record and the end marker, then the new count, so two
// appenders never take the same record. Exclusive use: nobody else can have
// the file, so records are read ahead and written back in a window of
// consecutive records, and the header is written when the window is; the
// room for appended records is reserved in the file as they are appended,
// so that a full disk fails the append and not the later write. Shared
// use under this handle's file lock: nobody else can write or append, so
// records are read ahead as well (writes still go to the file at once).

#include "platform/xbase/dbf.h"
#include "platform/xbase/fileio.h"
#include "platform/xbase/locks.h"

#include <QString>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace platform::xbase {

// A record's change to be written, and how that went.
struct RecordChange {
    std::int64_t recno = 0;
    const char *record = nullptr;
    bool written = false;
    QString error;
};

// The record numbers a handle holds locked, in order: few, so a vector,
// which keeps its room, and a shared append (which locks its new record and
// gives the older ones back) allocates nothing.
class LockedRecords {
public:
    using const_iterator = std::vector<std::int64_t>::const_iterator;
    std::size_t count(std::int64_t recno) const { return std::binary_search(v_.begin(), v_.end(), recno) ? 1 : 0; }
    void insert(std::int64_t recno)
    {
        if (v_.empty() || v_.back() < recno) {
            v_.push_back(recno);  // mostly: a shared append locks the new last record
            return;
        }
        const auto at = std::lower_bound(v_.begin(), v_.end(), recno);
        if (at == v_.end() || *at != recno)
            v_.insert(at, recno);
    }
    std::size_t erase(std::int64_t recno)
    {
        const auto at = std::lower_bound(v_.begin(), v_.end(), recno);
        if (at == v_.end() || *at != recno)
            return 0;
        v_.erase(at);
        return 1;
    }
    bool empty() const { return v_.empty(); }
    // Whether every record held here is one of records (sorted).
    bool within(const std::vector<std::int64_t> &records) const
    {
        return std::includes(records.begin(), records.end(), v_.begin(), v_.end());
    }
    void clear() { v_.clear(); }
    std::int64_t last() const { return v_.back(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<std::int64_t> v_;
};

// For tests of the conversion to exclusive use: called when the shared mark
// is about to be converted (nobody else was seen holding the file) and when
// the conversion was refused (before the shared mark is taken again).
enum class ExclusiveUseStep { Converting, Refused };
using ExclusiveUseSeam = std::function<void(ExclusiveUseStep)>;
void setExclusiveUseSeam(ExclusiveUseSeam seam);

class DbfFile {
public:
    enum class OpenResult { Ok, NotFound, InUse, Damaged, Failed };

    DbfFile() = default;
    ~DbfFile() { close(nullptr); }
    DbfFile(const DbfFile &) = delete;
    DbfFile &operator=(const DbfFile &) = delete;

    // The lock schemes a driver takes (locks.h): Clipper, or FoxPro with the
    // variant the table's header asks for.
    enum class Locks { Clipper, FoxPro };

    // Opens an existing file, locking at the positions of the scheme of
    // locks and the file's header. error names the file (German).
    OpenResult open(const QString &path, bool exclusive, bool readOnly, QString *error,
                    Locks locks = Locks::Clipper);
    // Writes what is pending and closes; false when the pending writes failed.
    bool close(QString *error);

    bool isOpen() const { return file_.isOpen(); }
    // Why the file was closed under this handle (German, naming the file):
    // another program took it exclusively while a conversion to exclusive
    // use had given up its mark for a moment, and kept it longer than
    // lockWaitMs. Empty otherwise.
    const QString &lost() const { return lost_; }
    // Whether, since the last call, this handle gave its mark up for a
    // moment and took it back (a refused conversion to exclusive use):
    // another program may have had the file alone meanwhile and packed,
    // zapped or reindexed the table in place. The header is read again
    // then; what the caller read of the table's other files is stale.
    bool takeMarkRetaken() { return std::exchange(markRetaken_, false); }
    const QString &path() const { return path_; }
    int descriptor() const { return file_.fd(); }
    const DbfHeader &header() const { return header_; }
    int recordLength() const { return header_.recordLength; }
    bool exclusive() const { return exclusive_; }
    bool readOnly() const { return readOnly_; }
    // Why the file was opened read-only against the caller's wish (German,
    // naming the file); empty when it was not.
    const QString &damage() const { return damage_; }

    // The record count as last seen; refreshCount() re-reads it from the
    // header in shared use (under the header lock when it changed).
    std::int64_t count() const { return count_; }
    bool refreshCount(QString *error);

    // Record numbers are 1-based and must lie in 1..count().
    bool read(std::int64_t recno, char *record, QString *error);
    bool write(std::int64_t recno, const char *record, QString *error);
    // Appends a record; in shared use the new record is locked before the
    // header lock is given back, so nobody else can lock it first. A failed
    // append leaves the file as it was (a full disk, a file size limit).
    // releaseLocks gives back the other record locks of this handle as well
    // (not under a file lock); in shared use together with the header lock.
    // only (sorted): with releaseLocks, just these of them (the write of a
    // deferred append gives back what was held when it was made); nullptr:
    // all.
    // before: a change of another record of this handle, written first: in
    // shared use together with the new record in one write where it is the
    // record just before it (this handle's own last append, nobody appended
    // behind it), else on its own; also when the append fails.
    bool append(const char *record, std::int64_t *recno, QString *error, bool releaseLocks = false,
                RecordChange *before = nullptr, const std::vector<std::int64_t> *only = nullptr);
    // Takes back the record this handle appended last, when nothing was
    // appended behind it (its index keys could not be written); false
    // otherwise.
    bool undoAppend(std::int64_t recno, QString *error);
    // A hint: record recno will be read soon. Where it is held in memory
    // already, its bytes are fetched into the cache meanwhile (a walk through
    // an index order reads the records in no particular order).
    void prefetch(std::int64_t recno) const
    {
        if (recno >= winFirst_ && recno < winFirst_ + winCount_) {
            const char *at = win_.data() + (recno - winFirst_) * header_.recordLength;
            prefetchLine(at);
            prefetchLine(at + header_.recordLength - 1);
        }
    }
    // Reads n consecutive records at once (scans: pack, copy, index build).
    bool readRange(std::int64_t first, std::int64_t n, char *records, QString *error);

    // Writes pending records and the header; commit also syncs to disk.
    bool flush(QString *error);
    bool commit(QString *error);

    // Exclusive use for pack and zap: true when the file is open exclusively,
    // or when it is open shared and nobody else has it open. A refusal can
    // leave the file closed (lost()).
    bool beginExclusiveUse();
    void endExclusiveUse();
    // Removes the records marked deleted; needs exclusive use.
    bool pack(std::int64_t *kept, QString *error);
    // Removes every record; needs exclusive use.
    bool zap(QString *error);

    // Locks. In exclusive use every lock is granted without asking the
    // system. lockRecord does not wait; it fails when another handle holds
    // the record or the whole file.
    bool lockRecord(std::int64_t recno);
    void unlockRecord(std::int64_t recno);
    bool lockFile();
    // Gives back the file lock that lockFile has just taken; the record locks
    // held before it (heldBefore) stay, with no moment in which they are free.
    void giveBackFileLock(const std::vector<std::int64_t> &heldBefore);
    void unlockAll();
    // Whether another handle holds a record lock or the file lock now.
    bool lockedByOthers() const;
    bool isLocked(std::int64_t recno) const { return fileLocked_ || locked_.count(recno) > 0; }
    bool fileLocked() const { return fileLocked_; }
    std::vector<std::int64_t> lockedRecords() const { return {locked_.begin(), locked_.end()}; }
    // The same into out, which keeps its room.
    void lockedRecordsInto(std::vector<std::int64_t> &out) const { out.assign(locked_.begin(), locked_.end()); }

private:
    static void prefetchLine(const char *at)
    {
#if defined(__x86_64__)
        // GCC drops __builtin_prefetch on a conditional path like the one above.
        asm volatile("prefetcht0 %0" : : "m"(*at));
#else
        __builtin_prefetch(at);
#endif
    }
    off_t offsetOf(std::int64_t recno) const
    {
        return off_t(header_.headerLength) + off_t(recno - 1) * header_.recordLength;
    }
    bool ioError(QString *error, const QString &what) const;
    bool countFits(std::int64_t n, off_t size, QString *error) const;
    bool countFitsFile(std::int64_t n, QString *error);
    bool readPrefix(char *prefix) const;
    bool flushWindow(QString *error);
    bool loadWindow(std::int64_t recno, QString *error);
    bool writeHeaderCount(std::int64_t count);
    // Exclusive use: room in the file up to end for records still in the
    // window, so that their write cannot fail for want of space.
    bool reserve(off_t end, QString *error);
    void releaseReserve();
    void forgetLast();
    bool writeEof(std::int64_t count);
    // After a failed write past the records: the file back at size, with the
    // end marker behind count records where it had one.
    void restoreTail(off_t size, std::int64_t count);
    void dropWindow();
    void ensureWindow();

    bool setOpenMode(bool exclusive);
    // From shared to exclusive open mode for exclusive use; false, with the
    // shared mode held (or the file lost), when another holder has the file.
    bool convertToExclusive();
    // Takes the shared mark again; false, with the file closed and lost()
    // saying why, when another program kept it exclusively past lockWaitMs.
    bool holdSharedMark();
    // The count and size from the file again, after another program may
    // have had it exclusively.
    void rereadHeader();
    // Closes the file without writing anything.
    void shut();
    void unlockRecordAt(std::int64_t recno);

    FileHandle file_;
    QString path_;
    LockScheme scheme_ = kClipperLocks;
    bool openModeLocks_ = false;  // flock() taken (not on a network file system)
    // Shared use on a local file system: the file mapped read-only (with
    // room to grow), so the count and the records are read without a system
    // call. Only bytes known to be in the file are read through it; should
    // the file have been cut shorter meanwhile (a shared append taken back
    // by another handle), the read goes to the file instead (copyMapped()).
    // Without the room, only the header's page is mapped.
    bool mapFile(off_t size);
    void unmapFile();
    const char *mappedHead_ = nullptr;
    off_t mappedLength_ = 0;
    // There, for a writable table, the header's page mapped for writing as
    // well: an append writes the count with a store instead of a system call
    // (it reaches other processes as a write would, and fsync as well).
    char *writableHead_ = nullptr;
    bool writeHead(const char *prefix, int n);
    DbfHeader header_;
    bool exclusive_ = false;
    bool openedExclusive_ = false;
    bool readOnly_ = true;
    QString damage_;
    QString lost_;
    bool markRetaken_ = false;
    std::int64_t count_ = 0;
    // Shared use: bytes the file is known to hold. Nobody shortens it while
    // it is open here (pack and zap need exclusive use), so a count within
    // them needs no look at the file's size.
    off_t knownSize_ = 0;
    // Exclusive use: records on disk, and whether the header must be written.
    std::int64_t diskCount_ = 0;
    bool headerDirty_ = false;
    bool dateWritten_ = false;
    off_t reserved_ = 0;         // the file has blocks up to here
    bool writeThrough_ = false;  // no reserving here: appends are written at once
    // Exclusive use: a window of records [winFirst_, winFirst_ + winCount_)
    // with the dirty ones in [dirtyLo_, dirtyHi_] (dirtyLo_ 0: none).
    std::vector<char> win_;
    std::vector<char> appendBuf_;  // scratch of a shared append, kept to spare allocations
    std::int64_t winCap_ = 0;
    std::int64_t winFirst_ = 0;
    std::int64_t winCount_ = 0;
    std::int64_t dirtyLo_ = 0;
    std::int64_t dirtyHi_ = 0;
    // Locks held through this handle.
    LockedRecords locked_;
    bool fileLocked_ = false;
};

}  // namespace platform::xbase
