#pragma once
// File names as the system expects them from Windows: existing files are found
// without regard to case, folder values end with "/", and a file that another
// handle has open cannot be erased or replaced.
//
// "In use" is an open-file-description lock on one byte far beyond any real
// data (kInUseLockOffset). Every component that keeps a file open for the
// system (the table engine above all) holds a shared or exclusive lock there
// through holdInUse(). Other xBase programs on Linux mark an open file with
// flock() instead (LOCK_SH or LOCK_EX). Erase and replace claim a file with
// both, exclusively, as an exclusive open of a table does, and fail like
// Windows when anyone, in this process or another, holds either.

#include <QString>
#include <QStringList>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>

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
// resolvePath() of each path, reading a folder at most once however many of
// its names are not there as written (the files of one table, say).
QStringList resolveAll(const QStringList &paths);
// The resolved paths of those of paths that exist, in their order, found as
// resolveAll finds them.
QStringList existingOf(const QStringList &paths);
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
// The path without the extension of its name (the last "." and what follows).
QString withoutExtension(const QString &path);
// Names in a folder matching a pattern with * and ? (case-insensitive), sorted.
QStringList listFiles(const QString &folder, const QString &pattern);

// Erases a file; fails with kErrorSharingViolation when the file is in use,
// kErrorFileNotFound when it does not exist.
//
// Another program opens a file in two steps, open() and then its mark
// (flock()), and a file erased or replaced between the two would be marked
// and used without a name. So the file that goes keeps the exclusive marks
// it was erased or replaced under for as long as another open file has it:
// such a late mark is refused, and the open tried again finds what stands
// under the name now.
FileResult eraseFile(const QString &path);
// A file that cannot be told free (the kernel grants a lease, by which that is
// told, only to the owner of a file) is kept until many wait, the oldest going
// first; its disk space is given back only then.
//
// For tests of a user who does not own the files: answers in place of the
// lease whether another open file has the file of fd open (nullopt: that
// cannot be told). nullptr: the lease is asked.
using OpenElsewhereSeam = std::function<std::optional<bool>(int fd)>;
void setOpenElsewhereSeam(OpenElsewhereSeam seam);
// Moves source over target (atomic rename); fails when either is in use.
// The replaced target keeps its marks as an erased file does.
FileResult replaceFile(const QString &source, const QString &target);
// Copies a file; the target must not be in use.
FileResult copyFile(const QString &source, const QString &target);
// True when a file exists and somebody holds its in-use lock or a flock().
bool isFileInUse(const QString &path);

// The name of a temporary file that is written whole and then moved over
// target: target + ".~" + tag. Files so named beside target (tags "new",
// "cp" or eight hex digits) are this program's own; a write cut short leaves
// them behind.
QString tempNameFor(const QString &target, const QString &tag);
// Erases the temporary files beside each of paths (tempNameFor) that nobody
// has open: the writer of one has it open until it is moved in. Where that
// cannot be asked, one that was last written more than a minute ago goes.
// For the owner of the files, under its claim on them.
void eraseLeftoverTemps(const QStringList &paths);

// A holder of open files in this program (a table of the table engine, with
// its memo and index files). A claim that meets only such holders of the
// thread that claims asks them to let go of their files while it lives, and
// to take them up again, on whatever files then stand under their names,
// when it ends; a holder that cannot let go (unsaved work, locks, exclusive
// use) is named in the claim's refusal instead of another program.
class FileHolder {
public:
    FileHolder() = default;
    FileHolder(const FileHolder &) = delete;
    FileHolder &operator=(const FileHolder &) = delete;

    // Whether the holder has the file (device, inode) open.
    virtual bool holdsFile(dev_t device, ino_t inode) const = 0;
    // Closes every file of the holder; false, with nothing closed, when it
    // cannot now.
    virtual bool letGo() = 0;
    // Opens what letGo closed again.
    virtual void takeBack() = 0;
    // What holds the files, as the user knows it (a window's caption);
    // empty when unknown.
    virtual QString holderName() const = 0;
    // Why letGo refused (German, naming the file), when it did.
    virtual QString whyHeld() const = 0;

protected:
    ~FileHolder() = default;
    // A holder is known to claims from registerHolder until unregisterHolder
    // (both on the thread that uses it; only claims of that thread ask it).
    void registerHolder();
    void unregisterHolder();
};

// An exclusive claim on existing files: the in-use lock and, off network file
// systems, flock(LOCK_EX). A file erased or replaced one at a time is claimed
// for that step alone; a table with its memo and index files is claimed as a
// whole first, so that nothing is touched when any of them is open elsewhere,
// and the claim is held until the new files are in place. While a claim
// lives, eraseFile, replaceFile, copyFile and isFileInUse called on the same
// thread take its files as free: they change them under the claim, and the
// table engine opens them under it (through the claim's own descriptors,
// exclusively, taking and giving back no lock of its own on them).
class FileClaim {
public:
    // What a claim does with this program's own holders of a file: ask them
    // to let go and to take the files up again when it ends (for files that
    // are replaced), or refuse, naming them (for files that go for good).
    enum class OwnHolders { LetGo, Refuse };

    explicit FileClaim(OwnHolders own = OwnHolders::LetGo) : own_(own) {}
    // Claims paths at once; ok() tells whether it succeeded.
    explicit FileClaim(const QStringList &paths, OwnHolders own = OwnHolders::LetGo);
    ~FileClaim();
    FileClaim(const FileClaim &) = delete;
    FileClaim &operator=(const FileClaim &) = delete;

    // Claims every file of paths that exists (absent ones are skipped, and so
    // are files this thread holds under a claim already). When one cannot be
    // claimed, nothing of this call stays claimed (holders let go for it take
    // their files up again) and the result says which file is in use, and by
    // whom.
    FileResult add(const QStringList &paths);
    const FileResult &result() const { return result_; }
    bool ok() const { return result_.ok(); }
    // Whether path is one of the files this claim holds.
    bool holds(const QString &path) const;
    // Ends the claim now: its files are free and the holders that let go
    // take theirs up again.
    void release();

private:
    struct Held {
        dev_t device;
        ino_t inode;
        int fd;
    };
    friend class FileHolder;
    int claimOne(const QString &path, std::vector<FileHolder *> *letGo, FileResult *refusal);
    // A holder that goes is not asked to take its files up.
    void forget(FileHolder *holder);
    OwnHolders own_;
    std::vector<Held> held_;
    std::vector<FileHolder *> letGo_;
    FileResult result_;

public:
    // A descriptor of a file that a claim of this thread holds (the caller
    // closes it; the claim stays), else -1.
    static int heldDescriptor(const QString &path);
};

// Whether a process other than this one holds a flock() on the file (device,
// inode), as /proc/locks lists them; false when that cannot be told. Other
// xBase programs, and other workstations of this one, mark every file they
// have open so.
bool flockedByOtherProcess(dev_t device, ino_t inode);
bool flockedByOtherProcess(int fd);
// Whether another program (another workstation of this one too) holds the
// file at path exclusively now: opened exclusively, or claimed to erase,
// replace or rebuild it. A hold of this program does not count. Nothing is
// locked to find out.
bool heldExclusivelyElsewhere(const QString &path);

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

// A path as the operating system wants it (UTF-8 bytes).
QByteArray nativePath(const QString &path);
// Whether nativePath() names exactly this path: a lone UTF-16 surrogate has
// no UTF-8 form, and the file operations would reach different names for it.
bool hasNativeForm(const QString &path);

}  // namespace platform
