/*
 * Gives the table and memo files their POSIX access: a move-only handle with whole positioned
 * reads and writes, an open that takes the in-use mark and opens again when the name was replaced
 * meanwhile, block reservation within the file size limit, and a copy from a shared mapping that
 * survives the file being cut shorter. FileHandle::open hands its own open and mark steps to
 * openMarked, which calls the process-wide test seam between them. A descriptor held by a claim of
 * this thread is taken as it is, without an in-use mark. copyMapped installs a SIGBUS handler once
 * and catches only faults of its own copy.
 */
#include "fileio.h"

#include "platform/core/fileclaims.h"
#include "platform/core/filelocks.h"
#include "platform/core/filenames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <sys/file.h>
#include <sys/resource.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xbase {

// Closes this handle's file first, then takes o's descriptor and flags; o's descriptor becomes -1,
// so its destructor closes nothing. Self-assignment is skipped, or close() would drop the
// descriptor being kept.
FileHandle &FileHandle::operator=(FileHandle &&o) noexcept
{
    if (this != &o) {
        close();
        fd_ = o.fd_;
        writable_ = o.writable_;
        claimed_ = o.claimed_;
        o.fd_ = -1;
    }
    return *this;
}

namespace {
OpenSeam &openSeam()
{
    // Function-local static: one seam for the process, built on first use and replaced by
    // setOpenSeam.
    static OpenSeam seam;
    return seam;
}

// Whether path leads to the file open at fd.
bool leadsTo(const QString &path, int fd)
{
    // Same file only when device and inode both match; a failed stat, such as for an erased name,
    // counts as leading elsewhere.
    struct stat named, opened;
    return ::stat(nativePath(path).constData(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}
}  // namespace

void setOpenSeam(OpenSeam seam)
{
    openSeam() = std::move(seam);
}

int openMarked(const QString &path, const std::function<int()> &open, const std::function<bool(int)> &mark,
               bool *marked)
{
    // Each try that misses follows a replacement: a few are plenty.
    for (int attempt = 0;; ++attempt) {
        const int fd = open();
        if (fd < 0)
            return fd;
        // The seam runs after opening and before marking, so a test can replace the file in
        // exactly that gap.
        if (const OpenSeam &seam = openSeam())
            seam(path);
        *marked = mark(fd);
        // The ninth try (attempt 8) keeps its descriptor even if the name leads elsewhere, so a
        // file replaced again and again cannot loop forever.
        if (attempt == 8 || leadsTo(path, fd))
            return fd;
        ::close(fd);
    }
}

FileHandle::OpenResult FileHandle::open(const QString &path, bool exclusive, bool needWrite, QString *osError)
{
    close();
    // A file this thread claims is used through the claim's own descriptor:
    // its locks stand for this use, and none is taken through it.
    if (const int held = FileClaim::heldDescriptor(path); held >= 0) {
        fd_ = held;
        // Writability comes from the claim descriptor's access mode, not from the file's
        // permissions.
        writable_ = (::fcntl(held, F_GETFL) & O_ACCMODE) == O_RDWR;
        claimed_ = true;
        if (!writable_ && needWrite) {
            close();
            if (osError)
                *osError = osErrorText(EACCES);
            return OpenResult::Failed;
        }
        return OpenResult::Ok;
    }
    const QByteArray native = nativePath(path);
    bool writable = false, regular = true, marked = false;
    const int fd = openMarked(
        path,
        [&] {
            // Read-write first even for reading, so record locks work; read-only only when write
            // access is refused and not demanded.
            int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
            writable = fd >= 0;
            if (fd < 0 && !needWrite && (errno == EACCES || errno == EROFS || errno == EPERM))
                fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            // Stays true when the open failed, so that failure reports errno rather than "not a
            // regular file".
            regular = fd < 0 || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode));
            return fd;
        },
        [&](int fd) { return regular && holdInUse(fd, exclusive, path, writable); }, &marked);
    if (fd < 0) {
        const int err = errno;
        if (osError)
            *osError = osErrorText(err);
        // Only ENOENT means NotFound; every other error is Failed.
        return err == ENOENT ? OpenResult::NotFound : OpenResult::Failed;
    }
    if (!regular) {
        ::close(fd);
        if (osError)
            *osError = QStringLiteral("keine gewöhnliche Datei");
        return OpenResult::Failed;
    }
    if (!marked) {
        ::close(fd);
        // The mark was refused: another use holds the file in a conflicting mode.
        return OpenResult::InUse;
    }
    fd_ = fd;
    writable_ = writable;
    return OpenResult::Ok;
}

int openDescriptor(const QString &path, int flags, bool *claimed)
{
    if (const int held = FileClaim::heldDescriptor(path); held >= 0) {
        *claimed = true;
        return held;
    }
    *claimed = false;
    return ::open(nativePath(path).constData(), flags | O_CLOEXEC, 0666);
}

void FileHandle::close()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases every lock of this open file description (not a claim's)
    fd_ = -1;
    writable_ = false;
    claimed_ = false;
}

ssize_t FileHandle::readSome(off_t offset, void *data, size_t size) const
{
    auto *p = static_cast<char *>(data);
    size_t done = 0;
    // pread may return fewer bytes than asked: the loop goes on until size is reached or end of
    // file (0), retrying EINTR. E.g. 100 bytes at offset 50 of a 120-byte file answer 70.
    while (done < size) {
        const ssize_t n = ::pread(fd_, p + done, size - done, offset + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool FileHandle::readAt(off_t offset, void *data, size_t size) const
{
    // A short read and an error (-1) both fail.
    return readSome(offset, data, size) == ssize_t(size);
}

bool FileHandle::writeAt(off_t offset, const void *data, size_t size) const
{
    const auto *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, p + done, size - done, offset + off_t(done));
        // A partial write goes on from where it stopped; any error but EINTR answers false with
        // part of the data possibly written.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool FileHandle::truncate(off_t size) const
{
    int rc;
    do {
        rc = ::ftruncate(fd_, size);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

bool FileHandle::sync() const
{
    return ::fdatasync(fd_) == 0;
}

off_t FileHandle::size() const
{
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? st.st_size : off_t(-1);
}

off_t reserveRoom(int fd, off_t end, off_t want)
{
    struct rlimit limit {};
    // With a finite RLIMIT_FSIZE, an end beyond it fails at once with EFBIG and want is cut to it:
    // limit 1000, end 800, want 1500 gives want 1000.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        if (end > off_t(limit.rlim_cur)) {
            errno = EFBIG;
            return -1;
        }
        want = std::min(want, off_t(limit.rlim_cur));
    }
    want = std::max(want, end);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    // FALLOC_FL_KEEP_SIZE reserves blocks past the current size without changing st_size; when to
    // is not beyond the size, nothing is asked and rc is 0.
    auto allocate = [&](off_t to) {
        int rc = 0;
        while (to > st.st_size && (rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, to - st.st_size)) != 0 &&
               errno == EINTR) {
        }
        return rc;
    };
    if (allocate(want) == 0)
        return want;
    // Out of space for all of want: a second try reserves just up to end.
    if ((errno == ENOSPC || errno == EDQUOT) && allocate(end) == 0)
        return end;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO)
        return -1;
    // Any other errno, such as a file system that cannot reserve, answers 0.
    return 0;
}

namespace {
// The read through a mapping that is under way in this thread, if any
// (volatile: the stores around the copy must stay where they are).
thread_local sigjmp_buf *volatile mappedReadJump = nullptr;
struct sigaction previousBusAction;

void onBus(int sig, siginfo_t *info, void *context)
{
    if (sigjmp_buf *jump = mappedReadJump) {
        // Cleared before the jump, so a later fault outside a copy is passed on.
        mappedReadJump = nullptr;
        siglongjmp(*jump, 1);
    }
    // Not one of our reads: whoever handled the signal before does.
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(sig, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(sig);
    } else {
        // The faulting access runs again and ends the process as without us.
        ::signal(SIGBUS, SIG_DFL);
    }
}
}  // namespace

bool copyMapped(void *to, const void *from, size_t size)
{
    static std::once_flag installed;
    // Installed once per process, keeping the earlier action for passing signals on.
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = onBus;
        // Not blocked while handled: the jump out leaves the signal mask as it was.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
    sigjmp_buf jump;
    // A nonzero return comes from the handler's jump: the copy was cut short.
    if (sigsetjmp(jump, 0) != 0)
        return false;
    mappedReadJump = &jump;
    // The fences keep the compiler from moving the pointer stores across the memcpy, so the
    // handler sees the pointer set exactly while the copy runs.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mappedReadJump = nullptr;
    return true;
}

QString osErrorText(int err)
{
    // strerror's text comes in the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace platform::xbase
