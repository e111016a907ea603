#include "atomicfile.h"

#include "filelocks.h"
#include "filenames.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString FileUpdateLock::lockPathFor(const QString &path)
{
    const QFileInfo fi(path);
    return joinPath(fi.path(), QLatin1Char('.') + fi.fileName() + QStringLiteral(".lock"));
}

FileUpdateLock::FileUpdateLock(const QString &path, bool wait) : lockFile_(nativePath(lockPathFor(path)))
{
    // Each round that loses the file to its holder finds a new one; the bound
    // only guards against a folder that cannot keep a file.
    for (int round = 0; round < 10000; ++round) {
        const int fd = ::open(lockFile_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        if (!lockRange(fd, 0, 1, true, wait)) {
            heldByAnother_ = !wait;
            ::close(fd);
            return;
        }
        // The lock counts only while it is the lock file's: the holder before
        // us may have removed the file we waited on.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(lockFile_.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

FileUpdateLock::~FileUpdateLock()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so nobody holds a lock on a file that a
    // newcomer no longer finds.
    ::unlink(lockFile_.constData());
    ::close(fd_);  // closing the description drops its lock
}

namespace {
FileResult writeError(const QString &path, int err)
{
    return {kErrorAccessDenied, QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(err)))};
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}
}  // namespace

FileResult writeFileAtomically(const QString &path, const QByteArray &data)
{
    const QFileInfo fi(path);
    QByteArray tmpl = nativePath(joinPath(fi.path(), QLatin1Char('.') + fi.fileName() + QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return writeError(path, errno);
    struct stat st;
    const mode_t mode = ::stat(nativePath(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmpl.constData(), nativePath(path).constData()) != 0) {
        const int e = ok ? errno : err;
        ::unlink(tmpl.constData());
        return writeError(path, e);
    }
    return {};
}

}  // namespace platform
