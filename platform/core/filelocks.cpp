/*
 * Wraps the kernel's lock interfaces: flock() marks of other processes are read from /proc/locks,
 * and the in-use byte and other ranges are open-file-description locks taken, tested and dropped
 * through fcntl, with rangeIsLocked opening a fresh descriptor for rangeLockedByOthers.
 */
#include "filelocks.h"

#include "filenames.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

bool onNetworkFileSystem(int fd)
{
    struct statfs fs {};
    // If the file system cannot be asked, it is taken as a network one, so no flock() is attempted
    // on it.
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
    case V9FS_MAGIC:
    case FUSE_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool flockedByOtherProcess(dev_t device, ino_t inode, bool exclusiveOnly)
{
    // "1: FLOCK  ADVISORY  READ  1234 08:01:5678 0 EOF"; waiters, marked
    // "->", hold nothing.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // /proc/locks names the file as major:minor:inode, with the device numbers in two-digit hex
    // and the inode in decimal: major 8, minor 1 and inode 5678 give "08:01:5678".
    const QByteArray file = QByteArray::number(major(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(inode));
    const QByteArray self = QByteArray::number(::getpid());
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // Fields are read by position. A waiter's "->" shifts the rest, so its words[1] is not
        // FLOCK and it is skipped. words[4] is the holder's pid, and words[3] is READ, or WRITE
        // for LOCK_EX.
        if (words.size() >= 6 && words[1] == "FLOCK" && words[5] == file && words[4] != self &&
            (!exclusiveOnly || words[3] == "WRITE"))
            return true;
    }
    return false;
}

bool flockedByOtherProcess(dev_t device, ino_t inode)
{
    return flockedByOtherProcess(device, inode, false);
}

bool flockedByOtherProcess(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && flockedByOtherProcess(st.st_dev, st.st_ino);
}

bool holdInUse(int fd, bool exclusive)
{
    return lockRange(fd, kInUseLockOffset, 1, exclusive, false);
}

bool holdInUse(int fd, bool exclusive, const QString &path, bool writable)
{
    if (writable)
        return holdInUse(fd, exclusive);
    // A writable descriptor takes the lock as asked. Otherwise an exclusive request fails as soon
    // as anyone holds the byte, shared or exclusive, and succeeds by holding it shared.
    return !(exclusive && rangeIsLocked(path, kInUseLockOffset, 1, true)) && holdInUse(fd, false);
}

namespace {
// An open-file-description lock of type on the range (l_pid must be 0).
struct flock rangeLock(short type, off_t offset, off_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;
    return fl;
}
}  // namespace

bool lockRange(int fd, off_t offset, off_t length, bool exclusive, bool wait)
{
    struct flock fl = rangeLock(exclusive ? F_WRLCK : F_RDLCK, offset, length);
    int rc;
    // The call is retried when a signal interrupts it, as can happen while F_OFD_SETLKW waits.
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

bool unlockRange(int fd, off_t offset, off_t length)
{
    struct flock fl = rangeLock(F_UNLCK, offset, length);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool rangeIsLocked(const QString &path, off_t offset, off_t length, bool exclusive)
{
    // A descriptor of its own is a new open file description, so locks held through this process's
    // other descriptors count as conflicts. A file that cannot be opened reports false.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FdCloser closer{fd};
    return rangeLockedByOthers(fd, offset, length, exclusive);
}

bool rangeLockedByOthers(int fd, off_t offset, off_t length, bool exclusive)
{
    struct flock fl = rangeLock(exclusive ? F_WRLCK : F_RDLCK, offset, length);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    // F_OFD_GETLK leaves the type F_UNLCK when nothing conflicts, and a failing call reports no
    // lock.
    return fl.l_type != F_UNLCK;
}

}  // namespace platform
