#include "filenames.h"

#include "cp1252.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <pthread.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

QByteArray nativePath(const QString &path)
{
    return path.toUtf8();
}

bool hasNativeForm(const QString &path)
{
    return QString::fromUtf8(nativePath(path)) == path;
}

namespace {
bool existsExactly(const QString &path)
{
    struct stat st;
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

// The entries of folders read so far, by the folder as the resolver names it.
using Listings = QHash<QString, QStringList>;

// The entry of dir whose name equals name without case, or empty. listings,
// when given, keeps the folders read for the next name.
QString matchInDir(const QString &dir, const QString &name, Listings *listings = nullptr)
{
    const auto read = [&dir] {
        return QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    QStringList once;
    const QStringList *entries = &once;
    if (!listings)
        once = read();
    else if (const auto it = listings->constFind(dir); it != listings->cend())
        entries = &it.value();
    else
        entries = &listings->insert(dir, read()).value();
    for (const QString &e : *entries)
        if (equalsIgnoreCase(e, name))
            return e;
    return {};
}

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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

// Whether another open file has the file of fd open (in this process or
// another): a write lease is granted only while none has. nullopt when that
// cannot be asked (a file system without leases, another user's file). An
// open in the moment the lease stands would signal its holder; SIGURG, which
// nothing here asks for, is ignored unless handled, where SIGIO would end
// the program.
std::mutex g_openElsewhereSeamMutex;
OpenElsewhereSeam g_openElsewhereSeam;

std::optional<bool> openElsewhere(int fd)
{
    {
        std::unique_lock lock(g_openElsewhereSeamMutex);
        if (const OpenElsewhereSeam seam = g_openElsewhereSeam) {
            lock.unlock();
            return seam(fd);
        }
    }
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    if (errno == EAGAIN)
        return true;
    return std::nullopt;
}

// The files erased or replaced under this program's exclusive marks, kept
// open with them while another open file has them (see eraseFile). A thread
// of their own, started with the first, gives them up once nobody else has
// them open; not sooner than kSettle after they went, as an open() under way
// in that moment counts for the lease only once the kernel is done with it,
// and a peer between its open() and its flock() is far past both calls by
// then. Of a file whose lease cannot be asked (one of another user on a
// shared folder) it cannot be told when nobody has it any more: such files
// are kept until more than kRoom wait, and then the oldest of them go first,
// before those known to be open elsewhere; never one younger than kSettle.
class GoneFiles {
public:
    // Never destroyed: its thread may outlive the program's static objects.
    static GoneFiles &instance()
    {
        static GoneFiles *const gone = new GoneFiles;
        return *gone;
    }

    // Keeps fd, the descriptor of a file that has just gone and that holds
    // its marks. On a network file system nothing is kept: no flock() is
    // taken there.
    void keep(int fd)
    {
        if (onNetworkFileSystem(fd)) {
            ::close(fd);
            return;
        }
        const std::lock_guard lock(mutex_);
        files_.push_back({fd, std::chrono::steady_clock::now()});
        if (files_.size() > kRoom)
            sweep();
        if (sweeping_) {
            wake_.notify_one();
        } else {
            try {
                std::thread([this] { run(); }).detach();
                sweeping_ = true;
            } catch (const std::system_error &) {
                // Given up at the next file that goes.
            }
        }
    }

private:
    struct Gone {
        int fd;
        std::chrono::steady_clock::time_point since;
        std::optional<bool> openElsewhere = true;  // as last asked
    };
    static constexpr std::chrono::seconds kSettle{2};
    static constexpr size_t kRoom = 64;

    GoneFiles()
    {
        // A forked process has no sweeping thread; the lock is not held
        // across the fork.
        ::pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                         [] {
                             instance().sweeping_ = false;
                             instance().mutex_.unlock();
                         });
    }

    void sweep()
    {
        const auto now = std::chrono::steady_clock::now();
        const auto settled = [&now](const Gone &g) { return now - g.since >= kSettle; };
        for (Gone &g : files_)
            if (settled(g))
                g.openElsewhere = openElsewhere(g.fd);
        std::erase_if(files_, [&settled](const Gone &g) {
            if (!settled(g) || g.openElsewhere != std::optional<bool>(false))
                return false;
            ::close(g.fd);
            return true;
        });
        // Over the room, the oldest settled ones go: first those of which
        // nothing can be told, then those another open file still has.
        for (const bool told : {false, true}) {
            for (auto it = files_.begin(); it != files_.end() && files_.size() > kRoom;) {
                if (settled(*it) && it->openElsewhere.has_value() == told) {
                    ::close(it->fd);
                    it = files_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // The thread stays for the rest of the run, waiting while nothing is
    // kept: one that ended while another forked could leave the child a
    // lock of the allocator held.
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Bounded: a forked child's copy of the condition may count a
            // waiter that is not there and lose a wake-up to it.
            wake_.wait_for(lock, std::chrono::seconds(1));
            sweep();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Gone> files_;
    bool sweeping_ = false;
};

// Whether another process holds a flock() on the file at path.
bool otherProgramMarks(const QString &path)
{
    struct stat st;
    return ::stat(nativePath(path).constData(), &st) == 0 && flockedByOtherProcess(st.st_dev, st.st_ino);
}

// The claims of this thread, innermost last.
thread_local std::vector<FileClaim *> t_claims;
}  // namespace

bool onNetworkFileSystem(int fd)
{
    struct statfs fs {};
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

namespace {
// Whether /proc/locks lists a flock() on the file (device, inode) of a
// process other than this one; only LOCK_EX ones with exclusiveOnly.
bool flockedByOtherProcess(dev_t device, ino_t inode, bool exclusiveOnly)
{
    // "1: FLOCK  ADVISORY  READ  1234 08:01:5678 0 EOF"; waiters, marked
    // "->", hold nothing.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray file = QByteArray::number(major(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(inode));
    const QByteArray self = QByteArray::number(::getpid());
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 6 && words[1] == "FLOCK" && words[5] == file && words[4] != self &&
            (!exclusiveOnly || words[3] == "WRITE"))
            return true;
    }
    return false;
}
}  // namespace

bool flockedByOtherProcess(dev_t device, ino_t inode)
{
    return flockedByOtherProcess(device, inode, false);
}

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

bool flockedByOtherProcess(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && flockedByOtherProcess(st.st_dev, st.st_ino);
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

namespace {

QString resolveWith(const QString &path, Listings *listings)
{
    if (path.isEmpty() || existsExactly(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty()) {
            continue;  // leading "/" or doubled separators
        }
        QString next = part;
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString candidate = current + part;
            if (!existsExactly(candidate)) {
                const QString found = matchInDir(current, part, listings);
                if (found.isEmpty())
                    matching = false;
                else
                    next = found;
            }
        }
        current += next;
        if (i + 1 < parts.size())
            current += QLatin1Char('/');
    }
    return current;
}

}  // namespace

QString resolvePath(const QString &path)
{
    return resolveWith(path, nullptr);
}

QStringList resolveAll(const QStringList &paths)
{
    Listings listings;
    QStringList out;
    out.reserve(paths.size());
    for (const QString &path : paths)
        out << resolveWith(path, &listings);
    return out;
}

QStringList existingOf(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : resolveAll(paths))
        if (!p.isEmpty() && existsExactly(p))
            out << p;
    return out;
}

QString resolveIn(const QString &folder, const QString &name)
{
    return resolvePath(joinPath(folder, name));
}

bool fileExists(const QString &path)
{
    const QString p = resolvePath(path);
    struct stat st;
    return !p.isEmpty() && ::stat(nativePath(p).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dirExists(const QString &path)
{
    const QString p = resolvePath(path);
    struct stat st;
    return !p.isEmpty() && ::stat(nativePath(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString findExisting(const QString &path)
{
    const QString p = resolvePath(path);
    return (!p.isEmpty() && existsExactly(p)) ? p : QString();
}

QString realPath(const QString &path)
{
    const QString p = resolvePath(path);
    if (p.isEmpty())
        return {};
    const QFileInfo info(p);
    if (info.exists())
        return info.canonicalFilePath();
    if (info.isSymLink())
        return {};
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : joinPath(folder, info.fileName());
}

bool staysInFolder(const QString &path)
{
    const QString p = resolvePath(path);
    const QFileInfo info(p);
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString real = realPath(p);
    const QString folder = realPath(info.absolutePath());
    return !real.isEmpty() && !folder.isEmpty() && folderPart(real) == folderValue(folder);
}

QString folderValue(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString n = name;
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return folderValue(folder) + n;
}

QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString withoutExtension(const QString &path)
{
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(path.size() - (name.size() - dot));
}

QStringList listFiles(const QString &folder, const QString &pattern)
{
    const QString dir = resolvePath(folder);
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QStringList entries = QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
                                    .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &e : entries)
        if (re.match(e).hasMatch())
            out << e;
    return out;
}

bool holdInUse(int fd, bool exclusive)
{
    return lockRange(fd, kInUseLockOffset, 1, exclusive, false);
}

bool holdInUse(int fd, bool exclusive, const QString &path, bool writable)
{
    if (writable)
        return holdInUse(fd, exclusive);
    return !(exclusive && rangeIsLocked(path, kInUseLockOffset, 1, true)) && holdInUse(fd, false);
}

bool lockRange(int fd, off_t offset, off_t length, bool exclusive, bool wait)
{
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;
    int rc;
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

bool unlockRange(int fd, off_t offset, off_t length)
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool rangeIsLocked(const QString &path, off_t offset, off_t length, bool exclusive)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FdCloser closer{fd};
    return rangeLockedByOthers(fd, offset, length, exclusive);
}

bool rangeLockedByOthers(int fd, off_t offset, off_t length, bool exclusive)
{
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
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
    GoneFiles::instance().keep(std::exchange(closer.fd, -1));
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
    if (existsExactly(dst)) {
        dfd = openExclusive(dst);
        if (dfd == -2)
            return inUse(dst);
    }
    FdCloser dclose{dfd};
    if (::rename(nativePath(src).constData(), nativePath(dst).constData()) != 0)
        return osError(QStringLiteral("Die Datei kann nicht ersetzt werden:"), dst, errno);
    if (dfd >= 0)
        GoneFiles::instance().keep(std::exchange(dclose.fd, -1));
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

QString tempNameFor(const QString &target, const QString &tag)
{
    return target + QStringLiteral(".~") + tag;
}

void setOpenElsewhereSeam(OpenElsewhereSeam seam)
{
    const std::lock_guard lock(g_openElsewhereSeamMutex);
    g_openElsewhereSeam = std::move(seam);
}

void eraseLeftoverTemps(const QStringList &paths)
{
    static const QRegularExpression tag(QStringLiteral("^(new|cp|[0-9a-f]{8})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    Listings listings;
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
