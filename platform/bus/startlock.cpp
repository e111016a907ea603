#include "startlock.h"

#include "platform/registry/registry.h"

#include <QStringList>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::bus {

namespace {

// The start lock this process inherited from the client that started it:
// the descriptor and the class it was taken for.
struct InheritedLock {
    std::mutex mutex;
    int fd = -1;
    QString clsid;
};

// Takes over the lock named in the environment: the descriptor is closed at
// every exec from now on, and the variable goes, so that no child of this
// process takes either for its own. The value names the descriptor with the
// device and inode of the file it was opened on: a descriptor that is no
// longer that file (the variable came down from further above) is left alone.
InheritedLock &inherited()
{
    static InheritedLock lock;
    static std::once_flag adopted;
    std::call_once(adopted, [] {
        const char *value = std::getenv(kStartLockVariable);
        if (!value)
            return;
        const QStringList parts = QString::fromLatin1(value).split(u':');
        ::unsetenv(kStartLockVariable);
        if (parts.size() != 4)
            return;
        bool fdOk = false, devOk = false, inoOk = false;
        const int fd = parts[0].toInt(&fdOk);
        const qulonglong dev = parts[1].toULongLong(&devOk);
        const qulonglong ino = parts[2].toULongLong(&inoOk);
        struct stat st {};
        if (!fdOk || !devOk || !inoOk || fd < 0 || ::fstat(fd, &st) != 0 || qulonglong(st.st_dev) != dev ||
            qulonglong(st.st_ino) != ino)
            return;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        lock.fd = fd;
        lock.clsid = parts[3];
    });
    return lock;
}

// At the library's load, before the program's main can start any child.
[[maybe_unused]] const bool kStartLockTakenOver = inherited().fd >= 0;

}  // namespace

QString startLockPath(const ClassId &clsid)
{
    return platform::registry::storeFolder() + QStringLiteral("/.start-") + clsid.toString() +
           QStringLiteral(".lock");
}

QString startLockHandOver(int fd, const ClassId &clsid)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return QStringLiteral("%1:%2:%3:%4")
        .arg(fd)
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(clsid.toString());
}

void releaseStartLock(const ClassId &clsid)
{
    InheritedLock &lock = inherited();
    const std::lock_guard guard(lock.mutex);
    if (lock.fd < 0 || lock.clsid != clsid.toString())
        return;
    // Closed, not unlocked: the lock is the client's as much as ours, and
    // holds on while that client still waits for us.
    ::close(lock.fd);
    lock.fd = -1;
}

}  // namespace platform::bus
