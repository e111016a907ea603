#pragma once
// Small POSIX helpers for the table and memo files: whole reads and writes at
// an offset, size, and opening with the in-use lock that marks a file as
// open for the system.

#include <QString>
#include <cstdint>
#include <sys/types.h>

namespace platform::xbase {

// An open table or memo file. Move-only; closes on destruction.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { close(); }
    FileHandle(FileHandle &&o) noexcept : fd_(o.fd_), writable_(o.writable_) { o.fd_ = -1; }
    FileHandle &operator=(FileHandle &&o) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    enum class OpenResult { Ok, NotFound, InUse, Failed };
    // Opens an existing file and takes the in-use lock (exclusive or shared).
    // The descriptor is opened for writing where the file allows it, even for
    // a read-only table, so that record locks work; writableOnly demands it.
    OpenResult open(const QString &path, bool exclusive, bool needWrite, QString *osError);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    bool writable() const { return writable_; }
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
};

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
