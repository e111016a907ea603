#pragma once
// Where the table engine locks its files. All locks are open-file-description
// locks (platform/core/filenames.h), so they hold between two handles of one
// process as well as between processes. They lie far beyond any real data
// and below the in-use byte, and they are advisory: only our own engine
// respects them.
//
//   kHeaderLockOffset            the header: appends (table) and block
//                                allocation (memo) take it exclusively,
//                                readers of the header shared
//   kRecordLockBase + n          record n (RLock)
//   kRecordLockBase + 1 ..       all records, present and future (FLock)

#include "platform/core/filenames.h"

#include <cstdint>
#include <sys/types.h>

namespace platform::xbase {

constexpr off_t kHeaderLockOffset = off_t(0x7FFE000000000000LL);
constexpr off_t kRecordLockBase = kHeaderLockOffset + 1;
constexpr off_t kRecordLockSpan = off_t(1) << 33;  // beyond the largest record number
static_assert(kRecordLockBase + kRecordLockSpan < kInUseLockOffset);

// Holds the header lock of a file for a scope. Waits for it: nobody holds
// it longer than one append or one header read.
class HeaderLock {
public:
    HeaderLock(int fd, bool exclusive) : fd_(fd)
    {
        held_ = fd_ >= 0 && lockRange(fd_, kHeaderLockOffset, 1, exclusive, true);
    }
    ~HeaderLock()
    {
        if (held_)
            unlockRange(fd_, kHeaderLockOffset, 1);
    }
    HeaderLock(const HeaderLock &) = delete;
    HeaderLock &operator=(const HeaderLock &) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

}  // namespace platform::xbase
