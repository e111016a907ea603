#pragma once
// Small POSIX helpers for the table and memo files: whole reads and writes at
// an offset, size, and opening with the in-use lock that marks a file as
// open for the system.

#include <QString>
#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace platform::xbase {

// An open table or memo file. Move-only; closes on destruction.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { close(); }
    FileHandle(FileHandle &&o) noexcept : fd_(o.fd_), writable_(o.writable_), claimed_(o.claimed_) { o.fd_ = -1; }
    FileHandle &operator=(FileHandle &&o) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    enum class OpenResult { Ok, NotFound, InUse, Failed };
    // Opens an existing file and takes the in-use lock (exclusive or shared).
    // The descriptor is opened for writing where the file allows it, even for
    // a read-only table, so that record locks work; needWrite demands it. A
    // file that a claim of this thread holds (platform::FileClaim) comes
    // through the claim's descriptor instead, and no lock is taken: the
    // claim holds the file exclusively for this use (claimed()).
    OpenResult open(const QString &path, bool exclusive, bool needWrite, QString *osError);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    bool writable() const { return writable_; }
    // Opened through a claim of this thread: nothing may lock the open mode
    // through it (a flock() would change the claim's).
    bool claimed() const { return claimed_; }
    int fd() const { return fd_; }

    // False on an error or a short read (end of file).
    bool readAt(off_t offset, void *data, size_t size) const;
    // Bytes read, up to size (short at end of file); -1 on an error.
    ssize_t readSome(off_t offset, void *data, size_t size) const;
    bool writeAt(off_t offset, const void *data, size_t size) const;
    bool truncate(off_t size) const;
    bool sync() const;
    // -1 on an error.
    off_t size() const;

private:
    int fd_ = -1;
    bool writable_ = false;
    bool claimed_ = false;
};

// A descriptor of path for the engine's index files: a file that a claim of
// this thread holds comes through the claim's descriptor (*claimed set: no
// lock may be taken or given back through it, the claim holds the file
// exclusively), anything else is opened with flags. -1 with errno set when
// it cannot be had.
int openDescriptor(const QString &path, int flags, bool *claimed);

// Opens path with open (a descriptor, or -1 with errno set) and takes its
// marks with mark (*marked: whether they were granted). A file replaced or
// erased between the two steps keeps the marks of whoever did it for a while
// (platform::eraseFile), and another program's replacement may have ended
// already: when path no longer leads to the file opened, it is opened again,
// so that the marks stand on the file the name leads to.
int openMarked(const QString &path, const std::function<int()> &open, const std::function<bool(int)> &mark,
               bool *marked);

// For tests of files replaced while they are opened: called by openMarked
// with the path between opening a file and marking it. nullptr: none.
using OpenSeam = std::function<void(const QString &path)>;
void setOpenSeam(OpenSeam seam);

// Reserves blocks of fd up to end, and on up to want where there is room,
// without changing its size: writes up to there cannot fail then for want of
// space or for the file size limit. Answers the end reserved (at least end);
// -1 with errno when end cannot be had (ENOSPC, EDQUOT, EFBIG, EIO); 0 when
// the file system cannot reserve.
off_t reserveRoom(int fd, off_t end, off_t want);

// Copies size bytes from a shared mapping of a file; false, with nothing
// else happening, where the bytes are no longer in the file (it was cut
// shorter by someone else: reading there raises SIGBUS, which is caught
// here and passed on everywhere else).
bool copyMapped(void *to, const void *from, size_t size);

// Text of errno for messages.
QString osErrorText(int err);

}  // namespace platform::xbase
