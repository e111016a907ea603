#pragma once
// File names as the system expects them from Windows: existing files are found
// without regard to case, folder values end with "/", and a file that another
// handle has open cannot be erased or replaced.
//
// "In use" is an open-file-description lock on one byte far beyond any real
// data (kInUseLockOffset). Every component that keeps a file open for the
// system (the table engine above all) holds a shared or exclusive lock there
// through holdInUse(); erase and replace take an exclusive lock first and fail
// like Windows when anyone, in this process or another, holds one.

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace platform {

// Win32 result codes that file operations report.
enum : int {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorAccessDenied = 5,
    kErrorSharingViolation = 32,
};

struct FileResult {
    int code = kErrorSuccess;
    QString message;  // German text for the user, empty on success
    bool ok() const { return code == kErrorSuccess; }
};

// Finds an existing path whose components match without regard to case
// (the exact spelling wins; among several case variants the first in sorted
// order). When nothing matches from some component on, the rest is kept as
// written, so the result is also the name to create. Relative paths stay
// relative. Empty in, empty out.
QString resolvePath(const QString &path);
// resolvePath() of folder + name.
QString resolveIn(const QString &folder, const QString &name);
// Existence tests through the resolver.
bool fileExists(const QString &path);
bool dirExists(const QString &path);
// The resolved path when it exists, else an empty string.
QString findExisting(const QString &path);

// The real place of a file: resolved without regard to case, then made
// absolute with every symbolic link resolved. A file that does not exist yet
// gets the real path of its folder and its name as written. Empty when the
// folder does not exist or the name is a link that leads nowhere, so that
// confinement by folder can rely on the result.
QString realPath(const QString &path);

// Whether a file really lies in the folder its path names, so that writing it
// stays there: true when nothing is there or a link leads to a file of that
// folder; false for a link that leads out of the folder or nowhere.
bool staysInFolder(const QString &path);

// A folder value: "/" appended when missing (an empty folder stays empty).
QString folderValue(const QString &folder);
// folder + name with exactly one "/" between them.
QString joinPath(const QString &folder, const QString &name);
// The name part and the folder part (with trailing "/") of a path.
QString fileNamePart(const QString &path);
QString folderPart(const QString &path);
// Names in a folder matching a pattern with * and ? (case-insensitive), sorted.
QStringList listFiles(const QString &folder, const QString &pattern);

// Erases a file; fails with kErrorSharingViolation when the file is in use,
// kErrorFileNotFound when it does not exist.
FileResult eraseFile(const QString &path);
// Moves source over target (atomic rename); fails when either is in use.
FileResult replaceFile(const QString &source, const QString &target);
// Copies a file; the target must not be in use.
FileResult copyFile(const QString &source, const QString &target);
// True when a file exists and somebody holds its in-use lock.
bool isFileInUse(const QString &path);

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

// A path as the operating system wants it (UTF-8 bytes).
QByteArray nativePath(const QString &path);
// Whether nativePath() names exactly this path: a lone UTF-16 surrogate has
// no UTF-8 form, and the file operations would reach different names for it.
bool hasNativeForm(const QString &path);

}  // namespace platform
