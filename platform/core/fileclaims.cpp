#include "fileclaims.h"

#include "cp1252.h"
#include "filelocks.h"
#include "filenames.h"
#include "keptfiles.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The holders of this program that this thread may ask, with the thread
// each belongs to.
struct HolderEntry {
    FileHolder *holder;
    std::thread::id thread;
};
std::mutex g_holdersMutex;
std::vector<HolderEntry> g_holders;

// This thread's holders that have the file at path open.
std::vector<FileHolder *> ownHoldersOf(const QString &path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) != 0)
        return {};
    std::vector<FileHolder *> out;
    const std::lock_guard lock(g_holdersMutex);
    for (const HolderEntry &e : g_holders)
        if (e.thread == std::this_thread::get_id() && e.holder->holdsFile(st.st_dev, st.st_ino))
            out.push_back(e.holder);
    return out;
}

// A file that this program itself holds, named by its holder.
FileResult heldHere(const QString &path, const FileHolder &holder, const QString &why)
{
    const QString name = holder.holderName();
    QString text = name.isEmpty()
                       ? QStringLiteral("Die Datei %1 wird in diesem Programm noch verwendet.").arg(path)
                       : QStringLiteral("Die Datei %1 ist in diesem Programm im Fenster \u201E%2\u201C geöffnet.")
                             .arg(path, name);
    if (!why.isEmpty())
        text += QStringLiteral("\r\n") + why;
    return {kErrorSharingViolation, text};
}

FileResult heldElsewhere(const QString &path)
{
    return {kErrorSharingViolation,
            QStringLiteral("Die Datei %1 ist in einem anderen Programm oder auf einem anderen Arbeitsplatz geöffnet.")
                .arg(path)};
}

FileResult inUse(const QString &path)
{
    if (const std::vector<FileHolder *> own = ownHoldersOf(path); !own.empty())
        return heldHere(path, *own.front(), {});
    return heldElsewhere(path);
}

void takeBack(std::vector<FileHolder *> &holders)
{
    // The last to let go takes its files up first, so a holder that let go
    // for an inner step finds the outer ones as they were.
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        (*it)->takeBack();
    holders.clear();
}

FileResult notFound(const QString &path)
{
    return {kErrorFileNotFound, QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(path)};
}

FileResult osError(const QString &what, const QString &path, int err)
{
    const int code = (err == EACCES || err == EPERM || err == EROFS) ? kErrorAccessDenied : kErrorFileNotFound;
    return {code, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(strerror(err)))};
}

// Whether another open file description holds a flock() on fd's file; takes
// LOCK_EX on fd for the answer and keeps it when it was granted.
bool flockedByOthers(int fd)
{
    if (onNetworkFileSystem(fd))
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 && errno == EWOULDBLOCK;
}

// Opens path and claims it exclusively (the in-use lock and flock()); -1
// with errno set when it cannot be opened, -2 when it is in use. A file that
// a claim of this thread holds is handed out under that claim.
int openExclusive(const QString &path)
{
    if (const int held = FileClaim::heldDescriptor(path); held >= 0)
        return held;
    int fd = ::open(nativePath(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EISDIR || errno == EROFS)) {
        // A file we may not write can still be erased from a writable folder;
        // without a write lock we can only test for other holders.
        fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (rangeIsLocked(path, kInUseLockOffset, 1, true) || flockedByOthers(fd)) {
            ::close(fd);
            return -2;
        }
        return fd;
    }
    if (fd < 0)
        return -1;
    if (!holdInUse(fd, true) || flockedByOthers(fd)) {
        ::close(fd);
        return -2;
    }
    return fd;
}

// Whether another process holds a flock() on the file at path.
bool otherProgramMarks(const QString &path)
{
    struct stat st;
    return ::stat(nativePath(path).constData(), &st) == 0 && flockedByOtherProcess(st.st_dev, st.st_ino);
}

// The claims of this thread, innermost last.
thread_local std::vector<FileClaim *> t_claims;
}  // namespace

bool heldExclusivelyElsewhere(const QString &path)
{
    const QString p = findExisting(path);
    if (p.isEmpty())
        return false;
    const int fd = ::open(nativePath(p).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FdCloser closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    // On a local disk every exclusive holder marks the file with
    // flock(LOCK_EX), and /proc/locks tells whose it is. A network file
    // system shows no other client's flock(): there the in-use lock is
    // looked at, and this thread's own claims and holders are told apart.
    if (!onNetworkFileSystem(fd))
        return flockedByOtherProcess(st.st_dev, st.st_ino, true);
    if (!rangeLockedByOthers(fd, kInUseLockOffset, 1, false))
        return false;
    if (const int held = FileClaim::heldDescriptor(p); held >= 0) {
        ::close(held);
        return false;
    }
    return ownHoldersOf(p).empty();
}

void FileHolder::registerHolder()
{
    const std::lock_guard lock(g_holdersMutex);
    for (const HolderEntry &e : g_holders)
        if (e.holder == this)
            return;
    g_holders.push_back({this, std::this_thread::get_id()});
}

void FileHolder::unregisterHolder()
{
    {
        const std::lock_guard lock(g_holdersMutex);
        std::erase_if(g_holders, [this](const HolderEntry &e) { return e.holder == this; });
    }
    // A holder that goes while a claim waits to give its files back is not
    // asked to take them up.
    for (FileClaim *claim : t_claims)
        claim->forget(this);
}

FileClaim::FileClaim(const QStringList &paths, OwnHolders own) : own_(own)
{
    result_ = add(paths);
}

FileClaim::~FileClaim()
{
    release();
}

void FileClaim::release()
{
    std::erase(t_claims, this);
    for (const Held &h : held_)
        ::close(h.fd);
    held_.clear();
    takeBack(letGo_);
}

void FileClaim::forget(FileHolder *holder)
{
    std::erase(letGo_, holder);
}

bool FileClaim::holds(const QString &path) const
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) != 0)
        return false;
    return std::any_of(held_.begin(), held_.end(),
                       [&st](const Held &h) { return h.device == st.st_dev && h.inode == st.st_ino; });
}

int FileClaim::claimOne(const QString &path, std::vector<FileHolder *> *letGo, FileResult *refusal)
{
    int fd = openExclusive(path);
    if (fd != -2)
        return fd;
    const std::vector<FileHolder *> own = ownHoldersOf(path);
    if (own.empty()) {
        *refusal = inUse(path);
        return -2;
    }
    // Another program in the way is named as such, and this program's own
    // holders are not disturbed for a claim that cannot succeed.
    if (otherProgramMarks(path)) {
        *refusal = heldElsewhere(path);
        return -2;
    }
    if (own_ == OwnHolders::Refuse) {
        *refusal = heldHere(path, *own.front(), {});
        return -2;
    }
    std::vector<FileHolder *> gone;
    for (FileHolder *holder : own) {
        if (!holder->letGo()) {
            takeBack(gone);
            *refusal = heldHere(path, *holder, holder->whyHeld());
            return -2;
        }
        gone.push_back(holder);
    }
    fd = openExclusive(path);
    if (fd < 0) {
        // With this program's holders gone, only another program (one that
        // marks its files without flock(), say) can still hold it.
        const int err = errno;
        takeBack(gone);
        if (fd == -2)
            *refusal = heldElsewhere(path);
        errno = err;
        return fd;
    }
    letGo->insert(letGo->end(), gone.begin(), gone.end());
    return fd;
}

FileResult FileClaim::add(const QStringList &paths)
{
    // A forked process (another program once it runs) holds none of its
    // parent's claims: it must not reach their files through them.
    static const bool forkForgets = [] {
        ::pthread_atfork(nullptr, nullptr, [] { t_claims.clear(); });
        return true;
    }();
    (void)forkForgets;
    const size_t before = held_.size();
    std::vector<FileHolder *> letGo;
    if (std::find(t_claims.begin(), t_claims.end(), this) == t_claims.end())
        t_claims.push_back(this);
    for (const QString &p : existingOf(paths)) {
        const int held = heldDescriptor(p);
        if (held >= 0) {
            ::close(held);
            continue;
        }
        FileResult refusal;
        const int fd = claimOne(p, &letGo, &refusal);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0) {
            held_.push_back({st.st_dev, st.st_ino, fd});
            continue;
        }
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        for (size_t i = before; i < held_.size(); ++i)
            ::close(held_[i].fd);
        held_.resize(before);
        takeBack(letGo);
        result_ = fd == -2 ? refusal : osError(QStringLiteral("Die Datei kann nicht geändert werden:"), p, err);
        return result_;
    }
    letGo_.insert(letGo_.end(), letGo.begin(), letGo.end());
    result_ = {};
    return result_;
}

int FileClaim::heldDescriptor(const QString &path)
{
    if (t_claims.empty())
        return -1;
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) != 0)
        return -1;
    for (const FileClaim *claim : t_claims)
        for (const Held &h : claim->held_)
            if (h.device == st.st_dev && h.inode == st.st_ino)
                return ::fcntl(h.fd, F_DUPFD_CLOEXEC, 0);
    return -1;
}

bool isFileInUse(const QString &path)
{
    const QString p = findExisting(path);
    if (p.isEmpty())
        return false;
    if (const int held = FileClaim::heldDescriptor(p); held >= 0) {
        ::close(held);
        return false;
    }
    if (rangeIsLocked(p, kInUseLockOffset, 1, true))
        return true;
    // A lock taken to look is given back at once: a peer opening the file
    // just then is refused for that moment, as by any exclusive open.
    const int fd = ::open(nativePath(p).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FdCloser closer{fd};
    return flockedByOthers(fd);
}

FileResult eraseFile(const QString &path)
{
    const QString p = findExisting(path);
    if (p.isEmpty())
        return notFound(path);
    const int fd = openExclusive(p);
    if (fd == -2)
        return inUse(p);
    if (fd == -1)
        return osError(QStringLiteral("Die Datei kann nicht gelöscht werden:"), p, errno);
    FdCloser closer{fd};
    // The lock is held until the name is gone, so nobody can open it in between
    // through our engine and then lose the file under its feet.
    if (::unlink(nativePath(p).constData()) != 0)
        return osError(QStringLiteral("Die Datei kann nicht gelöscht werden:"), p, errno);
    keepGoneFile(std::exchange(closer.fd, -1));
    return {};
}

FileResult replaceFile(const QString &source, const QString &target)
{
    const QString src = findExisting(source);
    if (src.isEmpty())
        return notFound(source);
    const int sfd = openExclusive(src);
    if (sfd == -2)
        return inUse(src);
    if (sfd == -1)
        return osError(QStringLiteral("Die Datei kann nicht ersetzt werden:"), src, errno);
    FdCloser sclose{sfd};
    QString dst = resolvePath(target);
    int dfd = -1;
    if (struct stat st; ::lstat(nativePath(dst).constData(), &st) == 0) {
        dfd = openExclusive(dst);
        if (dfd == -2)
            return inUse(dst);
    }
    FdCloser dclose{dfd};
    if (::rename(nativePath(src).constData(), nativePath(dst).constData()) != 0)
        return osError(QStringLiteral("Die Datei kann nicht ersetzt werden:"), dst, errno);
    if (dfd >= 0)
        keepGoneFile(std::exchange(dclose.fd, -1));
    return {};
}

FileResult copyFile(const QString &source, const QString &target)
{
    const QString src = findExisting(source);
    if (src.isEmpty())
        return notFound(source);
    const QString dst = resolvePath(target);
    const QString tmp = tempNameFor(dst, QStringLiteral("cp"));
    QFile::remove(tmp);
    if (!QFile::copy(src, tmp))
        return {kErrorAccessDenied, QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden.").arg(src, dst)};
    FileResult r = replaceFile(tmp, dst);
    if (!r.ok())
        QFile::remove(tmp);
    return r;
}

void eraseLeftoverTemps(const QStringList &paths)
{
    static const QRegularExpression tag(QStringLiteral("^(new|cp|[0-9a-f]{8})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QStringList> listings;  // the folders listed so far
    for (const QString &path : resolveAll(paths)) {
        const QString folder = folderPart(path);
        const QString prefix = tempNameFor(fileNamePart(path), {});
        auto it = listings.constFind(folder);
        if (it == listings.cend())
            it = listings.insert(folder, listFiles(folder, QStringLiteral("*")));
        for (const QString &name : it.value()) {
            if (name.size() <= prefix.size() || !equalsIgnoreCase(name.left(prefix.size()), prefix) ||
                !tag.match(QStringView(name).mid(prefix.size())).hasMatch())
                continue;
            const QByteArray temp = nativePath(joinPath(folder, name));
            const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            FdCloser closer{fd};
            struct stat st;
            const std::optional<bool> elsewhere = openElsewhere(fd);
            if (elsewhere ? !*elsewhere : ::fstat(fd, &st) == 0 && st.st_mtime < std::time(nullptr) - 60)
                ::unlink(temp.constData());
        }
    }
}

}  // namespace platform
