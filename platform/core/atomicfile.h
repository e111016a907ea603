#pragma once
// Whole-file updates that other processes never see half done: the new
// contents go to a temporary file in the same folder, which is then renamed
// over the old one. A read-modify-write cycle holds an update lock on a hidden
// companion file (".NAME.lock"), because the file itself changes its inode at
// every rename and so cannot carry the lock.

#include "fileclaims.h"

#include <QByteArray>
#include <QString>

namespace platform {

// The lock file lives beside the file only while the lock is held: the
// holder removes it on release, and a waiter that gets the lock of a removed
// file opens the new one.
class FileUpdateLock {
public:
    // Waits for the exclusive lock; locked() tells whether it was granted
    // (it is not when the lock file cannot be created, nor, when told not to
    // wait, while another holds it).
    explicit FileUpdateLock(const QString &path, bool wait = true);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock &) = delete;
    FileUpdateLock &operator=(const FileUpdateLock &) = delete;

    bool locked() const { return fd_ >= 0; }
    // Told not to wait: whether the lock was refused because another holds it.
    bool heldByAnother() const { return heldByAnother_; }
    static QString lockPathFor(const QString &path);

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
    QByteArray lockFile_;
};

// Replaces the file's contents in one step (temporary file, fsync, rename).
// The new file gets the old one's permissions, or 0644 when there was none.
FileResult writeFileAtomically(const QString &path, const QByteArray &data);

}  // namespace platform
