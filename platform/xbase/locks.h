#pragma once
// Where the table engine locks its files. Tables are shared with other xBase
// programs, so record, file and append locks sit where the classic drivers
// put them; a peer's POSIX record locks (F_SETLK) and our open-file-
// description locks (platform/core/filenames.h) exclude each other, and OFD
// locks hold between two handles of one process as well.
//
// Which scheme a table takes is decided when it is opened, as classic
// programs decide it: DBFNTX tables take the Clipper scheme; DBFCDX tables
// take the FoxPro scheme when their header (byte 28) flags a structural CDX
// bag, else the FoxPro scheme of tables without one. A bag made or removed
// later changes the scheme at the next open only.
//
//                 Clipper             FoxPro, with bag     FoxPro, without bag
//   record n      1,000,000,000 + n   0x7FFFFFFE - n       0x40000000 + header
//                                                          length + (n - 1) x
//                                                          record length
//   file          1,000,000,001,      0x7FFFFFFE -         0x40000001,
//                 length 1,000,000,000  0x07FFFFFF,        length 0x3FFFFFFD
//                                     length 0x07FFFFFF
//   append and header: the one byte at the base (1,000,000,000; 0x7FFFFFFE;
//   0x40000000)
//
// Index files are locked while an index changes as those programs do: NTX at
// byte 1,000,000,000, CDX at 0x7FFFFFFE. Memo files (DBT and FPT) are locked
// at byte 0 while a memo's blocks are handed out and the header's next free
// block is read and written. The in-use lock (kInUseLockOffset, near 2^63)
// lies far beyond all of them, which stay below 2^32 (records of a table
// without bag beyond 1 GB lie higher, still far below it).
//
// Open modes: the table file also carries flock(), LOCK_SH for a shared and
// LOCK_EX for an exclusive open, as the usual peer on Linux takes them.
// Network file systems: NFS (since Linux 2.6.12) and SMB (since Linux 5.5)
// emulate flock() as a byte-range lock over the whole file, so there flock()
// and byte-range locks interact: a shared open would read-lock every byte and
// refuse the record, file and append locks of every other client. We
// therefore take no flock() on a network file system; there our exclusive
// open (in-use byte, exclusive) and a peer's flock() open (whole-file range)
// still refuse each other, but a peer's shared open also refuses our record,
// file and append locks while it has the file open (and on SMB makes reads
// and writes from other descriptors fail), which no engine can avoid.

#include "platform/core/filelocks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <sys/types.h>

namespace platform::xbase {

// The memo header lock: held while memo blocks are handed out.
constexpr off_t kMemoHeaderLockOffset = 0;

// The byte positions of one lock scheme.
struct LockScheme {
    off_t base;        // append and header updates; the index lock
    bool descending;   // record n at base - n instead of base + n
    off_t fileOffset;  // the file lock
    off_t fileLength;
    // Where set, record n sits at base + the record's offset in the table
    // file: base + headerLength + (n - 1) x recordLength.
    off_t headerLength = 0;
    off_t recordLength = 0;

    // 0 where record n has no position in the scheme.
    constexpr off_t record(std::int64_t n) const
    {
        if (n < 1)
            return 0;
        if (recordLength > 0)
            return base + headerLength + off_t(n - 1) * recordLength;
        if (descending)
            return n < base ? base - n : 0;
        return base + n;
    }
    constexpr bool inFileRange(off_t at) const { return at >= fileOffset && at < fileOffset + fileLength; }
    // The smallest range [offset, offset + length) holding the base byte and
    // the locks of records 1..n.
    constexpr std::pair<off_t, off_t> throughRecord(std::int64_t n) const
    {
        if (n < 1)
            return {base, 1};
        if (descending)
            return {base - n, n + 1};
        return {base, record(n) - base + 1};
    }
};

constexpr LockScheme kClipperLocks{1000000000, false, 1000000001, 1000000000};
constexpr LockScheme kFoxProLocks{0x7FFFFFFE, true, 0x7FFFFFFE - 0x07FFFFFF, 0x07FFFFFF};
constexpr LockScheme foxProLocksWithoutBag(int headerLength, int recordLength)
{
    return {0x40000000, false, 0x40000001, 0x3FFFFFFD, headerLength, recordLength};
}
constexpr off_t kNtxLockOffset = kClipperLocks.base;
constexpr off_t kCdxLockOffset = kFoxProLocks.base;
static_assert(kClipperLocks.fileOffset + kClipperLocks.fileLength < kInUseLockOffset);
static_assert(foxProLocksWithoutBag(65535, 65535).record(0xFFFFFFFFll) < kInUseLockOffset);

// How long a header or CDX lock is waited for (milliseconds); tests shorten
// it. Nobody should hold one longer than one append or one index change, but
// a peer program that keeps it (or dies holding it on a network share) must
// not hang us. A table's open mark that a refused conversion to exclusive use
// dropped is waited for as long (DbfFile).
inline std::atomic<int> lockWaitMs{10000};

// Tries to take a lock (take() answers whether it got it) until lockWaitMs
// has passed.
template <typename Take>
bool takeWithinLockWait(Take take)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(lockWaitMs.load());
    auto pause = microseconds(20);
    while (!take()) {
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, duration_cast<microseconds>(milliseconds(5)));
    }
    return true;
}

// Takes a range lock, retrying until lockWaitMs has passed.
inline bool lockRangeWaiting(int fd, off_t offset, off_t length, bool exclusive)
{
    return takeWithinLockWait([&] { return lockRange(fd, offset, length, exclusive, false); });
}

// Holds a header lock of a file for a scope, waiting for it a while.
class HeaderLock {
public:
    HeaderLock(int fd, off_t offset, bool exclusive) : fd_(fd), offset_(offset)
    {
        held_ = fd_ >= 0 && lockRangeWaiting(fd_, offset_, 1, exclusive);
    }
    ~HeaderLock()
    {
        if (held_)
            unlockRange(fd_, offset_, 1);
    }
    HeaderLock(const HeaderLock &) = delete;
    HeaderLock &operator=(const HeaderLock &) = delete;
    bool held() const { return held_; }
    // Gives the lock back at once together with the range [offset, offset +
    // length) around the locked byte: one system call for both.
    void releaseWith(off_t offset, off_t length)
    {
        if (held_)
            unlockRange(fd_, offset, length);
        held_ = false;
    }

private:
    int fd_;
    off_t offset_;
    bool held_ = false;
};

}  // namespace platform::xbase
