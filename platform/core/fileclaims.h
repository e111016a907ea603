#pragma once
// Changing files that others may have open, as Windows allows it: a file
// that another handle has open cannot be erased or replaced. Erase and
// replace claim a file with the in-use lock and flock() (filelocks.h),
// exclusively, as an exclusive open of a table does, and fail like Windows
// when anyone, in this process or another, holds either. This program's own
// holders of open files can let go for a claim and take their files up again.

#include <QString>
#include <QStringList>
#include <sys/types.h>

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
// Moves source over target (atomic rename); fails when either is in use.
// The replaced target keeps its marks as an erased file does (keptfiles.h).
FileResult replaceFile(const QString &source, const QString &target);
// Copies a file; the target must not be in use.
FileResult copyFile(const QString &source, const QString &target);
// True when a file exists and somebody holds its in-use lock or a flock().
bool isFileInUse(const QString &path);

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

// Whether another program (another workstation of this one too) holds the
// file at path exclusively now: opened exclusively, or claimed to erase,
// replace or rebuild it. A hold of this program does not count. Nothing is
// locked to find out.
bool heldExclusivelyElsewhere(const QString &path);

}  // namespace platform
