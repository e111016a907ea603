#pragma once
// Locks on open files and the marks other programs take.
//
// "In use" is an open-file-description lock on one byte far beyond any real
// data (kInUseLockOffset). Every component that keeps a file open for the
// system (the table engine above all) holds a shared or exclusive lock there
// through holdInUse(). Other xBase programs on Linux mark an open file with
// flock() instead (LOCK_SH or LOCK_EX).

#include <QString>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

// Whether a process other than this one holds a flock() on the file (device,
// inode), as /proc/locks lists them; false when that cannot be told. Other
// xBase programs, and other workstations of this one, mark every file they
// have open so.
bool flockedByOtherProcess(dev_t device, ino_t inode);
bool flockedByOtherProcess(int fd);
// As above, only LOCK_EX ones when exclusiveOnly.
bool flockedByOtherProcess(dev_t device, ino_t inode, bool exclusiveOnly);

// Whether fd lies on a network (or user-space) file system; true when that
// cannot be told. Such file systems turn flock() into a lock on every byte,
// so no flock() is taken there.
bool onNetworkFileSystem(int fd);

// Lock helpers over open-file-description locks (they hold between handles of
// one process as well as between processes).
constexpr off_t kInUseLockOffset = off_t(0x7FFF000000000000LL);
// Takes the in-use lock on an open descriptor: shared for a shared open,
// exclusive for an exclusive one. False when the lock conflicts.
bool holdInUse(int fd, bool exclusive);
// As holdInUse for a descriptor of path that may be open only for reading: such
// a descriptor cannot take a write lock, so an exclusive claim checks that
// nobody holds the file and then holds it shared.
bool holdInUse(int fd, bool exclusive, const QString &path, bool writable);
// Range locks; wait blocks until the lock is granted.
bool lockRange(int fd, off_t offset, off_t length, bool exclusive, bool wait = false);
bool unlockRange(int fd, off_t offset, off_t length);
// Whether a lock on the range could be taken now (tested with a fresh descriptor).
bool rangeIsLocked(const QString &path, off_t offset, off_t length, bool exclusive);
// Whether another open file description holds a lock that conflicts with such
// a lock on the range; asks without taking one.
bool rangeLockedByOthers(int fd, off_t offset, off_t length, bool exclusive);

// Closes a descriptor when it goes out of scope (-1: none).
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace platform
