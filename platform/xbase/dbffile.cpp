#include "dbffile.h"

#include "platform/core/filelocks.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/locks.h"

#include <QDate>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xbase {

namespace {
constexpr std::int64_t kWindowBytes = 256 * 1024;
// An exclusive table up to this size is read whole into the window on the
// first jump: walks through an index order then cost no system call.
constexpr std::int64_t kWholeFileBytes = 32 * 1024 * 1024;
constexpr std::int64_t kPackChunkBytes = 1024 * 1024;
// Address room mapped past the end of a shared file, for the records others append.
constexpr off_t kMapRoom = off_t(1) << 30;

// The date of last update and the count into a header prefix. The date is
// asked of the system at most once a minute (the local date costs a look at
// the time zone file) and kept as the header's three bytes, read by every
// append without a lock: two threads that ask at once store the same.
void putCountAndToday(char *prefix, std::uint32_t count)
{
    static std::atomic<std::int64_t> askedAt{0};     // seconds of the coarse monotonic clock
    static std::atomic<std::uint32_t> dateBytes{0};  // year - 1900, month, day; 0 before the first
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    std::uint32_t date = dateBytes.load(std::memory_order_relaxed);
    if (date == 0 || now.tv_sec - askedAt.load(std::memory_order_relaxed) > 60) {
        char fresh[kDbfPrefixSize] = {};
        putCountAndDate(fresh, 0, QDate::currentDate());
        date = std::uint32_t(std::uint8_t(fresh[1])) << 16 | std::uint32_t(std::uint8_t(fresh[2])) << 8 |
               std::uint8_t(fresh[3]);
        dateBytes.store(date, std::memory_order_relaxed);
        askedAt.store(now.tv_sec, std::memory_order_relaxed);
    }
    prefix[1] = char(date >> 16);
    prefix[2] = char(date >> 8);
    prefix[3] = char(date);
    bytes::putLe32(prefix + 4, count);
}

ExclusiveUseSeam &exclusiveUseSeam()
{
    static ExclusiveUseSeam seam;
    return seam;
}

void reachSeam(ExclusiveUseStep step)
{
    if (const ExclusiveUseSeam &seam = exclusiveUseSeam())
        seam(step);
}

}  // namespace

void setExclusiveUseSeam(ExclusiveUseSeam seam)
{
    exclusiveUseSeam() = std::move(seam);
}

bool DbfFile::ioError(QString *error, const QString &what) const
{
    if (error)
        *error = QStringLiteral("%1 (Datei %2): %3").arg(what, path_, osErrorText(errno));
    return false;
}

bool DbfFile::setOpenMode(bool exclusive)
{
    // The open mode as the usual peer on Linux expresses it.
    if (!openModeLocks_)
        return true;
    return ::flock(file_.fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

bool DbfFile::convertToExclusive()
{
    if (!openModeLocks_)
        return true;
    // Converting a flock() is not atomic: a refused LOCK_EX has dropped the
    // LOCK_SH, and a program that asks just then is granted an exclusive
    // open beside this one. So a holder that is known is not asked for at
    // all, and after a refusal the shared mark is taken again before this
    // returns, waiting a while for an exclusive holder that slipped in to
    // end. Such a holder may have changed the file (packed, zapped it): with
    // the mark back, the header is read again.
    if (flockedByOtherProcess(file_.fd()))
        return false;
    reachSeam(ExclusiveUseStep::Converting);
    if (::flock(file_.fd(), LOCK_EX | LOCK_NB) == 0)
        return true;
    reachSeam(ExclusiveUseStep::Refused);
    if (holdSharedMark()) {
        rereadHeader();
        markRetaken_ = true;
    }
    return false;
}

bool DbfFile::holdSharedMark()
{
    // Back from exclusive (or from a refused conversion) to shared: the
    // change is not atomic either, so it waits for a holder that slipped in,
    // as long as for any lock. Past that the file is another program's: it
    // is closed here, and nothing more is written to it.
    if (!openModeLocks_)
        return true;
    if (takeWithinLockWait([this] { return ::flock(file_.fd(), LOCK_SH | LOCK_NB) == 0; }))
        return true;
    lost_ = QStringLiteral("Ein anderes Programm hat die Datei %1 exklusiv geöffnet; sie ist in diesem Programm "
                           "geschlossen.")
                .arg(path_);
    shut();
    return false;
}

void DbfFile::rereadHeader()
{
    // Records read ahead under this handle's file lock may have moved.
    dropWindow();
    // Under the header lock, as at the open: the count and the size belong
    // together.
    char prefix[kDbfPrefixSize];
    off_t size;
    {
        HeaderLock lock(file_.fd(), scheme_.base, false);
        size = file_.size();
        if (size < 0 || !file_.readAt(0, prefix, sizeof prefix))
            return;
    }
    knownSize_ = size;
    const std::int64_t n = countFromPrefix(prefix);
    const std::int64_t whole = std::max<off_t>(0, size - header_.headerLength) / std::max(1, header_.recordLength);
    count_ = diskCount_ = countFits(n, size, nullptr) ? n : std::min(count_, whole);
}

DbfFile::OpenResult DbfFile::open(const QString &path, bool exclusive, bool readOnly, QString *error, Locks locks)
{
    close(nullptr);
    path_ = path;
    lost_.clear();
    scheme_ = kClipperLocks;
    QString os;
    FileHandle::OpenResult opened = file_.open(path, exclusive, !readOnly, &os);
    if (opened == FileHandle::OpenResult::Ok) {
        // No flock() on a network file system: it would become a whole-file
        // byte-range lock there (see locks.h).
        openModeLocks_ = !onNetworkFileSystem(file_.fd()) && !file_.claimed();
        // Nobody else can have a claimed file: it is used exclusively.
        exclusive = exclusive || file_.claimed();
        if (!setOpenMode(exclusive)) {
            file_.close();
            opened = FileHandle::OpenResult::InUse;
        }
    }
    switch (opened) {
    case FileHandle::OpenResult::Ok: break;
    case FileHandle::OpenResult::NotFound:
        *error = QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(path);
        return OpenResult::NotFound;
    case FileHandle::OpenResult::InUse:
        *error = exclusive
            ? QStringLiteral("Die Datei %1 ist von einem anderen Benutzer geöffnet; sie kann nicht "
                             "exklusiv geöffnet werden.")
                  .arg(path)
            : QStringLiteral("Die Datei %1 wird von einem anderen Benutzer exklusiv verwendet.").arg(path);
        return OpenResult::InUse;
    case FileHandle::OpenResult::Failed:
        *error = QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(path, os);
        return OpenResult::Failed;
    }
    // The scheme follows from bytes no append changes, so they are read
    // before the header lock, which is the scheme's.
    if (locks == Locks::FoxPro) {
        char prefix[kDbfPrefixSize];
        const bool bag = file_.readSome(0, prefix, sizeof prefix) < ssize_t(sizeof prefix) ||
            (static_cast<unsigned char>(prefix[28]) & kDbfStructuralBag) != 0;
        scheme_ = bag ? kFoxProLocks : foxProLocksWithoutBag(bytes::le16(prefix + 8), bytes::le16(prefix + 10));
    }
    // Under the header lock: an append elsewhere must not fall between
    // reading the size and reading the count.
    off_t size;
    QByteArray head;
    ssize_t got;
    {
        HeaderLock lock(file_.fd(), scheme_.base, false);
        size = file_.size();
        head.resize(std::min<qint64>(std::max<qint64>(size, 0), 65535 + 1));
        got = file_.readSome(0, head.data(), size_t(head.size()));
    }
    QString reason;
    DbfHeader h;
    if (size < 0 || got < 0) {
        ioError(error, QStringLiteral("Der Tabellenkopf kann nicht gelesen werden"));
        file_.close();
        return OpenResult::Failed;
    }
    if (!parseDbfHeader(head.constData(), got, size, &h, &reason)) {
        *error = QStringLiteral("Die Datei %1 ist beschädigt oder keine dBASE-Tabelle: %2").arg(path, reason);
        file_.close();
        return OpenResult::Damaged;
    }
    // Behind the counted records stand the end marker and at most one record
    // (or part of one) of an append that stopped before it wrote the count.
    // More is damage: the count is too low, and an append would overwrite
    // records that are there. Such a file is only read.
    damage_.clear();
    const off_t counted = off_t(h.headerLength) + off_t(h.recordCount) * h.recordLength;
    if (size - counted > off_t(h.recordLength) + 1)
        damage_ = QStringLiteral("Die Tabelle %1 ist beschädigt: hinter den %2 Datensätzen des Kopfes stehen weitere. "
                                 "Sie wird nur zum Lesen geöffnet.")
                      .arg(path)
                      .arg(h.recordCount);
    header_ = std::move(h);
    exclusive_ = openedExclusive_ = exclusive;
    readOnly_ = readOnly || !damage_.isEmpty();
    count_ = diskCount_ = header_.recordCount;
    knownSize_ = size;
    headerDirty_ = false;
    dateWritten_ = false;
    reserved_ = 0;
    writeThrough_ = false;
    dropWindow();
    if (!exclusive && openModeLocks_) {
        mapFile(size);
        if (!readOnly_ && file_.writable()) {
            void *m = ::mmap(nullptr, kDbfPrefixSize, PROT_READ | PROT_WRITE, MAP_SHARED, file_.fd(), 0);
            if (m != MAP_FAILED)
                writableHead_ = static_cast<char *>(m);
        }
    }
    return OpenResult::Ok;
}

bool DbfFile::mapFile(off_t size)
{
    unmapFile();
    const long page = ::sysconf(_SC_PAGESIZE);
    const off_t length = (std::max<off_t>(size, 1) + page - 1) / page * page + kMapRoom;
    void *m = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, file_.fd(), 0);
    if (m == MAP_FAILED) {
        m = ::mmap(nullptr, kDbfPrefixSize, PROT_READ, MAP_SHARED, file_.fd(), 0);
        if (m == MAP_FAILED)
            return false;
        mappedHead_ = static_cast<const char *>(m);
        mappedLength_ = kDbfPrefixSize;
        return false;
    }
    mappedHead_ = static_cast<const char *>(m);
    mappedLength_ = length;
    return true;
}

void DbfFile::unmapFile()
{
    if (mappedHead_)
        ::munmap(const_cast<char *>(mappedHead_), size_t(mappedLength_));
    mappedHead_ = nullptr;
    mappedLength_ = 0;
}

bool DbfFile::close(QString *error)
{
    if (!file_.isOpen())
        return true;
    bool ok = true;
    if (!readOnly_)
        ok = flush(error);
    shut();
    return ok;
}

void DbfFile::shut()
{
    releaseReserve();
    unmapFile();
    if (writableHead_)
        ::munmap(writableHead_, kDbfPrefixSize);
    writableHead_ = nullptr;
    file_.close();
    dropWindow();
    locked_.clear();
    fileLocked_ = false;
}

void DbfFile::ensureWindow()
{
    if (win_.empty())
        win_.resize(size_t(winCap_ * header_.recordLength + 1));  // one spare byte for the end marker
}

void DbfFile::dropWindow()
{
    winFirst_ = winCount_ = 0;
    dirtyLo_ = dirtyHi_ = 0;
    // The window's memory is taken when it is first used.
    winCap_ = (exclusive_ || fileLocked_) && header_.recordLength > 0
                  ? std::max<std::int64_t>(1, kWindowBytes / header_.recordLength)
                  : 0;
    win_.clear();
    win_.shrink_to_fit();
}

bool DbfFile::countFits(std::int64_t n, off_t size, QString *error) const
{
    // A count that the file cannot hold was written by something else; it is
    // never trusted, lest a write lands far behind the data.
    if (size >= 0 && offsetOf(n + 1) <= size)
        return true;
    if (error)
        *error = QStringLiteral("Die Datei %1 ist beschädigt: die Satzanzahl %2 im Kopf reicht über das Dateiende.")
                     .arg(path_)
                     .arg(n);
    return false;
}

bool DbfFile::readPrefix(char *prefix) const
{
    if (mappedHead_) {
        std::memcpy(prefix, mappedHead_, kDbfPrefixSize);
        return true;
    }
    return file_.readAt(0, prefix, kDbfPrefixSize);
}

bool DbfFile::countFitsFile(std::int64_t n, QString *error)
{
    if (offsetOf(n + 1) <= knownSize_)
        return true;
    const off_t size = file_.size();
    knownSize_ = std::max(knownSize_, size);
    return countFits(n, size, error);
}

bool DbfFile::refreshCount(QString *error)
{
    if (exclusive_ || !file_.isOpen())
        return true;
    char prefix[kDbfPrefixSize];
    // Mostly the count is unchanged, which on a local file system a read
    // without the header lock tells as well: a count being rewritten reads
    // as the old one only when no changed byte was seen yet, as if read just
    // before. (A network file system shows others' writes after a lock.)
    if (mappedHead_ && readPrefix(prefix) && countFromPrefix(prefix) == std::uint32_t(count_))
        return true;
    {
        HeaderLock lock(file_.fd(), scheme_.base, false);
        if (!readPrefix(prefix))
            return ioError(error, QStringLiteral("Der Tabellenkopf kann nicht gelesen werden"));
    }
    // The size only grows while the file is open here, and a counted record
    // is in the file before the count: looking at it after the count is safe.
    const std::int64_t n = countFromPrefix(prefix);
    if (!countFitsFile(n, error))
        return false;
    count_ = n;
    return true;
}

bool DbfFile::read(std::int64_t recno, char *record, QString *error)
{
    if (recno < 1 || recno > count_) {
        if (error)
            *error = QStringLiteral("Den Satz %1 gibt es in der Datei %2 nicht.").arg(recno).arg(path_);
        return false;
    }
    const int len = header_.recordLength;
    if (!exclusive_ && !fileLocked_) {
        const off_t end = offsetOf(recno) + len;
        if (end <= knownSize_ && (end <= mappedLength_ || (mappedLength_ > kDbfPrefixSize && mapFile(knownSize_))) &&
            copyMapped(record, mappedHead_ + offsetOf(recno), size_t(len)))
            return true;
        if (!file_.readAt(offsetOf(recno), record, size_t(len)))
            return ioError(error, QStringLiteral("Der Satz %1 kann nicht gelesen werden").arg(recno));
        return true;
    }
    if (recno < winFirst_ || recno >= winFirst_ + winCount_) {
        if (!flushWindow(error) || !loadWindow(recno, error))
            return false;
    }
    std::memcpy(record, win_.data() + (recno - winFirst_) * len, size_t(len));
    return true;
}

bool DbfFile::loadWindow(std::int64_t recno, QString *error)
{
    // Only reading in file order fills the window (backward reading toward
    // the start of the file); a jump, as in a walk through an index order,
    // reads the one record, so random access costs no more than it needs.
    const std::int64_t len = header_.recordLength;
    if (exclusive_ && count_ * len <= kWholeFileBytes && count_ > winCap_ && winCount_ > 0 &&
        recno != winFirst_ + winCount_ && recno != winFirst_ - 1) {
        winCap_ = count_;
        win_.assign(size_t(winCap_ * len + 1), '\0');
    }
    if (exclusive_ && count_ <= winCap_) {
        winFirst_ = 1;
        winCount_ = 0;
        ensureWindow();
        if (!file_.readAt(offsetOf(1), win_.data(), size_t(count_ * len)))
            return ioError(error, QStringLiteral("Die Sätze ab 1 können nicht gelesen werden"));
        winCount_ = count_;
        return true;
    }
    const bool forward = winCount_ > 0 && recno == winFirst_ + winCount_;
    const bool backward = winCount_ > 0 && recno == winFirst_ - 1;
    std::int64_t start = recno;
    std::int64_t n = 1;
    if (backward) {
        start = std::max<std::int64_t>(1, recno - winCap_ + 1);
        n = recno - start + 1;
    } else if (forward || winCount_ == 0) {
        n = std::min(winCap_, count_ - start + 1);
    }
    winFirst_ = start;
    winCount_ = 0;
    ensureWindow();
    if (!file_.readAt(offsetOf(start), win_.data(), size_t(n * header_.recordLength)))
        return ioError(error, QStringLiteral("Die Sätze ab %1 können nicht gelesen werden").arg(start));
    winCount_ = n;
    return true;
}

bool DbfFile::write(std::int64_t recno, const char *record, QString *error)
{
    if (recno < 1 || recno > count_) {
        if (error)
            *error = QStringLiteral("Den Satz %1 gibt es in der Datei %2 nicht.").arg(recno).arg(path_);
        return false;
    }
    const int len = header_.recordLength;
    if (!exclusive_) {
        if (!file_.writeAt(offsetOf(recno), record, size_t(len)))
            return ioError(error, QStringLiteral("Der Satz %1 kann nicht geschrieben werden").arg(recno));
        if (recno >= winFirst_ && recno < winFirst_ + winCount_)  // read ahead under the file lock
            std::memcpy(win_.data() + (recno - winFirst_) * len, record, size_t(len));
        if (!dateWritten_) {
            // Only the date: the count belongs to whoever appends under the header lock.
            char prefix[kDbfPrefixSize] = {};
            putCountAndToday(prefix, 0);
            dateWritten_ = writeHead(prefix, 3);
        }
        return true;
    }
    const bool inWindow = recno >= winFirst_ && recno < winFirst_ + winCount_;
    ensureWindow();
    if (!inWindow) {
        if (winCount_ > 0 && recno == winFirst_ + winCount_ && winCount_ < winCap_) {
            ++winCount_;
        } else {
            if (!flushWindow(error))
                return false;
            winFirst_ = recno;
            winCount_ = 1;
        }
    }
    std::memcpy(win_.data() + (recno - winFirst_) * len, record, size_t(len));
    dirtyLo_ = dirtyLo_ == 0 ? recno : std::min(dirtyLo_, recno);
    dirtyHi_ = std::max(dirtyHi_, recno);
    headerDirty_ = true;
    return true;
}

bool DbfFile::append(const char *record, std::int64_t *recno, QString *error, bool releaseLocks, RecordChange *before,
                     const std::vector<std::int64_t> *only)
{
    // Only a shared, writable handle is given a change before.
    const auto writeBefore = [&] {
        if (before && !before->written)
            before->written = write(before->recno, before->record, &before->error);
    };
    if (readOnly_) {
        if (error)
            *error = damage_.isEmpty() ? QStringLiteral("Die Datei %1 ist nur zum Lesen geöffnet.").arg(path_) : damage_;
        return false;
    }
    const int len = header_.recordLength;
    const bool releaseOthers = releaseLocks && !fileLocked_;
    if (exclusive_) {
        if (releaseOthers)
            unlockAll();
        if (count_ >= 0xFFFFFFFFll) {
            if (error)
                *error = QStringLiteral("Die Datei %1 ist voll.").arg(path_);
            return false;
        }
        // The record reaches the file with the window, later; its room is
        // taken now, so that a full disk or a file size limit fails this
        // append and not a later write of many records.
        if (!reserve(offsetOf(count_ + 2) + 1, error))
            return false;
        ++count_;
        if (!write(count_, record, error)) {
            --count_;
            return false;
        }
        if (writeThrough_ && !flushWindow(error)) {
            undoAppend(count_, nullptr);
            return false;
        }
        *recno = count_;
        return true;
    }
    HeaderLock lock(file_.fd(), scheme_.base, true);
    std::int64_t n = -1;  // the count, read under the header lock
    auto release = qScopeGuard([&] {
        if (!releaseOthers)
            return;
        const bool keepNew = n >= 0 && locked_.erase(n + 1) > 0;
        if (only && !locked_.within(*only)) {
            // Locks taken since a deferred append was made stay.
            for (std::int64_t r : *only)
                unlockRecord(r);
        } else if (lock.held() && !locked_.empty() && locked_.last() <= n && (!scheme_.descending || n < scheme_.base)) {
            // The header byte and the record locks up to record n lie in one
            // range in every scheme: one unlock gives them all back.
            const auto [offset, length] = scheme_.throughRecord(n);
            lock.releaseWith(offset, length);
            locked_.clear();
        } else {
            unlockAll();
        }
        if (keepNew)
            locked_.insert(n + 1);
    });
    // The change before goes out on its own unless it joins the new record's
    // write below; in any case before a lock is given back.
    auto beforeAlone = qScopeGuard(writeBefore);
    if (!lock.held())
        return ioError(error, QStringLiteral("Der Tabellenkopf kann nicht gesperrt werden"));
    char prefix[kDbfPrefixSize];
    if (!readPrefix(prefix))
        return ioError(error, QStringLiteral("Der Tabellenkopf kann nicht gelesen werden"));
    n = countFromPrefix(prefix);
    if (!countFitsFile(n, error))
        return false;
    if (n >= 0xFFFFFFFFll) {
        if (error)
            *error = QStringLiteral("Die Datei %1 ist voll.").arg(path_);
        return false;
    }
    if (!lockRecord(n + 1)) {
        if (error)
            *error =
                QStringLiteral("In die Datei %1 kann kein Satz angehängt werden: sie ist von einem anderen Benutzer "
                               "gesperrt.")
                    .arg(path_);
        return false;
    }
    // This handle's change of the last record goes with the new record.
    const bool join = before && !before->written && before->recno == n && n >= 1 && !fileLocked_;
    const size_t lead = join ? size_t(len) : 0;
    std::vector<char> &buf = appendBuf_;
    buf.resize(lead + size_t(len) + 1);
    if (join)
        std::memcpy(buf.data(), before->record, lead);
    std::memcpy(buf.data() + lead, record, size_t(len));
    buf[lead + size_t(len)] = kEofMarker;
    // A write that fails (a full disk, a file size limit) leaves no torn
    // record: the file ends after the counted records and their end marker,
    // the count stays. (A torn tail an earlier append left goes with it.)
    auto failAppend = [&](const QString &what) {
        ioError(error, what);
        const off_t before = offsetOf(n + 1) + 1;
        restoreTail(before, n);
        knownSize_ = std::min(knownSize_, before);
        unlockRecord(n + 1);
        return false;
    };
    if (!file_.writeAt(offsetOf(n + 1) - off_t(lead), buf.data(), buf.size()))
        return failAppend(QStringLiteral("Der neue Satz kann nicht geschrieben werden"));
    if (join)
        before->written = true;
    putCountAndToday(prefix, std::uint32_t(n + 1));
    if (!writeHead(prefix, 7))
        return failAppend(QStringLiteral("Der Tabellenkopf kann nicht geschrieben werden"));
    dateWritten_ = true;
    knownSize_ = std::max(knownSize_, offsetOf(n + 2) + 1);
    count_ = n + 1;
    *recno = count_;
    return true;
}

bool DbfFile::readRange(std::int64_t first, std::int64_t n, char *records, QString *error)
{
    if (first < 1 || n < 0 || first + n - 1 > count_) {
        if (error)
            *error = QStringLiteral("Die Sätze %1 bis %2 gibt es in der Datei %3 nicht.")
                         .arg(first)
                         .arg(first + n - 1)
                         .arg(path_);
        return false;
    }
    if (exclusive_ && !flushWindow(error))
        return false;
    if (!file_.readAt(offsetOf(first), records, size_t(n * header_.recordLength)))
        return ioError(error, QStringLiteral("Die Sätze ab %1 können nicht gelesen werden").arg(first));
    return true;
}

bool DbfFile::reserve(off_t end, QString *error)
{
    if (end <= reserved_ || writeThrough_)
        return true;
    // Blocks past the end, the size unchanged: a crash leaves no bytes
    // behind the records. Close gives back what was not used.
    const off_t reserved = reserveRoom(file_.fd(), end, end + kWindowBytes);
    if (reserved < 0)
        return ioError(error, QStringLiteral("Der neue Satz kann nicht geschrieben werden"));
    if (reserved == 0)
        writeThrough_ = true;  // a file system that cannot reserve: every append is written at once
    else
        reserved_ = reserved;
    return true;
}

void DbfFile::releaseReserve()
{
    // Truncating to the size frees the blocks reserved past it.
    if (reserved_ > 0) {
        const off_t size = file_.size();
        if (size >= 0)
            file_.truncate(size);
    }
    reserved_ = 0;
}

void DbfFile::forgetLast()
{
    // The last record was appended in the window only: it goes.
    if (winCount_ > 0 && winFirst_ + winCount_ - 1 == count_)
        --winCount_;
    if (dirtyHi_ == count_ && --dirtyHi_ < dirtyLo_)
        dirtyLo_ = dirtyHi_ = 0;
    --count_;
}

bool DbfFile::undoAppend(std::int64_t recno, QString *error)
{
    if (readOnly_ || recno < 1)
        return false;
    if (exclusive_) {
        if (recno != count_)
            return false;
        if (diskCount_ >= recno) {
            // In the file already (and maybe counted in its header).
            if (!file_.truncate(offsetOf(recno)) || !writeEof(recno - 1) || !writeHeaderCount(recno - 1))
                return ioError(error, QStringLiteral("Der Satz %1 kann nicht zurückgenommen werden").arg(recno));
            diskCount_ = recno - 1;
        }
        forgetLast();
        return true;
    }
    // Shared use: only while nobody appended behind it.
    HeaderLock lock(file_.fd(), scheme_.base, true);
    char prefix[kDbfPrefixSize];
    if (!lock.held() || !file_.readAt(0, prefix, sizeof prefix) || countFromPrefix(prefix) != std::uint32_t(recno))
        return false;
    if (!file_.truncate(offsetOf(recno)) || !writeEof(recno - 1) || !writeHeaderCount(recno - 1))
        return ioError(error, QStringLiteral("Der Satz %1 kann nicht zurückgenommen werden").arg(recno));
    count_ = recno - 1;
    unlockRecord(recno);
    return true;
}

void DbfFile::restoreTail(off_t size, std::int64_t count)
{
    // Keeps errno: the caller reports the failure that led here.
    const int err = errno;
    file_.truncate(size);
    if (size > offsetOf(count + 1))
        writeEof(count);
    errno = err;
}

bool DbfFile::writeHead(const char *prefix, int n)
{
    // Bytes 1..n of the header: the date of last update, then the count.
    if (writableHead_) {
        std::memcpy(writableHead_ + 1, prefix + 1, size_t(n));
        return true;
    }
    return file_.writeAt(1, prefix + 1, size_t(n));
}

bool DbfFile::writeHeaderCount(std::int64_t count)
{
    char prefix[kDbfPrefixSize] = {};
    putCountAndToday(prefix, std::uint32_t(count));
    return writeHead(prefix, 7);
}

bool DbfFile::writeEof(std::int64_t count)
{
    const char eof = kEofMarker;
    return file_.writeAt(offsetOf(count + 1), &eof, 1);
}

bool DbfFile::flushWindow(QString *error)
{
    if (dirtyLo_ != 0) {
        const int len = header_.recordLength;
        char *from = win_.data() + (dirtyLo_ - winFirst_) * len;
        size_t bytes = size_t((dirtyHi_ - dirtyLo_ + 1) * len);
        // Records that extend the file carry the end marker in the same write
        // (the window has a spare byte behind its last record).
        const bool tail = dirtyHi_ >= diskCount_;
        const off_t before = tail ? file_.size() : 0;
        const char saved = from[bytes];
        if (tail)
            from[bytes++] = kEofMarker;
        const bool written = file_.writeAt(offsetOf(dirtyLo_), from, bytes);
        if (tail)
            from[bytes - 1] = saved;
        if (!written) {
            ioError(error, QStringLiteral("Die Sätze ab %1 können nicht geschrieben werden").arg(dirtyLo_));
            if (tail && before >= 0)
                restoreTail(before, diskCount_);  // no torn record behind the count
            return false;
        }
        diskCount_ = std::max(diskCount_, dirtyHi_);
        dirtyLo_ = dirtyHi_ = 0;
    }
    if (headerDirty_) {
        // The header never counts a record that is not in the file yet.
        if (!writeHeaderCount(diskCount_))
            return ioError(error, QStringLiteral("Der Tabellenkopf kann nicht geschrieben werden"));
        headerDirty_ = diskCount_ != count_;
    }
    return true;
}

bool DbfFile::flush(QString *error)
{
    if (!file_.isOpen() || readOnly_)
        return true;
    return flushWindow(error);
}

bool DbfFile::commit(QString *error)
{
    if (!flush(error))
        return false;
    if (!readOnly_ && !file_.sync())
        return ioError(error, QStringLiteral("Die Datei kann nicht auf die Platte geschrieben werden"));
    return true;
}

bool DbfFile::beginExclusiveUse()
{
    if (exclusive_)
        return true;
    if (readOnly_ || !file_.writable() || !holdInUse(file_.fd(), true))
        return false;
    if (!convertToExclusive()) {
        if (file_.isOpen())
            holdInUse(file_.fd(), false);
        return false;
    }
    // From now on nobody else can open the file: take the true count once.
    char prefix[kDbfPrefixSize];
    if (!file_.readAt(0, prefix, sizeof prefix)) {
        holdSharedMark();
        holdInUse(file_.fd(), false);
        return false;
    }
    const std::int64_t n = countFromPrefix(prefix);
    const off_t size = file_.size();
    if (!countFits(n, size, nullptr)) {
        holdSharedMark();
        holdInUse(file_.fd(), false);
        return false;
    }
    count_ = diskCount_ = n;
    exclusive_ = true;
    dropWindow();
    return true;
}

void DbfFile::endExclusiveUse()
{
    if (openedExclusive_ || !exclusive_)
        return;
    flushWindow(nullptr);
    releaseReserve();
    exclusive_ = false;
    dropWindow();
    if (holdSharedMark())
        holdInUse(file_.fd(), false);
}

bool DbfFile::pack(std::int64_t *kept, QString *error)
{
    if (!exclusive_ || readOnly_) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nur bei exklusivem Zugriff gepackt werden.").arg(path_);
        return false;
    }
    if (!flushWindow(error))
        return false;
    dropWindow();
    const int len = header_.recordLength;
    const std::int64_t chunk = std::max<std::int64_t>(1, std::min<std::int64_t>(kPackChunkBytes / len, count_));
    std::vector<char> buf(size_t(chunk * len));
    std::int64_t out = 1;  // next record number to write
    for (std::int64_t in = 1; in <= count_; in += chunk) {
        const std::int64_t n = std::min(chunk, count_ - in + 1);
        if (!file_.readAt(offsetOf(in), buf.data(), size_t(n * len)))
            return ioError(error, QStringLiteral("Die Sätze ab %1 können nicht gelesen werden").arg(in));
        std::int64_t keep = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const char *rec = buf.data() + i * len;
            if (rec[0] == '*')
                continue;
            if (keep != i)
                std::memcpy(buf.data() + keep * len, rec, size_t(len));
            ++keep;
        }
        // Records before the first deleted one stay where they are.
        if (keep > 0 && !(out == in && keep == n) &&
            !file_.writeAt(offsetOf(out), buf.data(), size_t(keep * len)))
            return ioError(error, QStringLiteral("Die Sätze ab %1 können nicht geschrieben werden").arg(out));
        out += keep;
    }
    const std::int64_t n = out - 1;
    if (!writeEof(n) || !file_.truncate(offsetOf(n + 1) + 1) || !writeHeaderCount(n))
        return ioError(error, QStringLiteral("Die gepackte Datei kann nicht abgeschlossen werden"));
    count_ = diskCount_ = n;
    knownSize_ = 0;
    headerDirty_ = false;
    reserved_ = 0;
    *kept = n;
    return true;
}

bool DbfFile::zap(QString *error)
{
    if (!exclusive_ || readOnly_) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nur bei exklusivem Zugriff geleert werden.").arg(path_);
        return false;
    }
    dropWindow();
    if (!file_.truncate(offsetOf(1)) || !writeEof(0) || !writeHeaderCount(0))
        return ioError(error, QStringLiteral("Die Datei kann nicht geleert werden"));
    count_ = diskCount_ = 0;
    knownSize_ = 0;
    headerDirty_ = false;
    reserved_ = 0;
    return true;
}

bool DbfFile::lockRecord(std::int64_t recno)
{
    if (exclusive_ || fileLocked_ || locked_.count(recno))
        return true;
    const off_t at = scheme_.record(recno);
    if (at == 0 || !lockRange(file_.fd(), at, 1, true, false))
        return false;
    locked_.insert(recno);
    return true;
}

void DbfFile::unlockRecordAt(std::int64_t recno)
{
    if (const off_t at = scheme_.record(recno))
        unlockRange(file_.fd(), at, 1);
}

void DbfFile::unlockRecord(std::int64_t recno)
{
    if (fileLocked_ || !locked_.erase(recno))
        return;
    unlockRecordAt(recno);
}

bool DbfFile::lockFile()
{
    if (fileLocked_)
        return true;
    if (!exclusive_ && !lockRange(file_.fd(), scheme_.fileOffset, scheme_.fileLength, true, false))
        return false;
    // Our own record locks inside the range are merged into the file lock;
    // those beyond it (records the scheme's range does not reach) go. While
    // it is held nobody else can change or append records, so reading ahead
    // is safe.
    for (std::int64_t r : locked_)
        if (!scheme_.inFileRange(scheme_.record(r)))
            unlockRecordAt(r);
    locked_.clear();
    fileLocked_ = true;
    if (!exclusive_)
        dropWindow();
    return true;
}

void DbfFile::giveBackFileLock(const std::vector<std::int64_t> &heldBefore)
{
    if (!fileLocked_)
        return;
    fileLocked_ = false;
    locked_.clear();
    // In exclusive use no system lock was taken, as for records.
    if (exclusive_ || !file_.isOpen())
        return;
    // The range is unlocked around the bytes of the records held before, so
    // they stay ours throughout; those beyond the range, which lockFile let
    // go, are taken again if nobody took them meanwhile.
    std::vector<off_t> kept;
    for (std::int64_t r : heldBefore)
        if (const off_t at = scheme_.record(r); scheme_.inFileRange(at))
            kept.push_back(at);
    std::sort(kept.begin(), kept.end());
    off_t from = scheme_.fileOffset;
    for (off_t at : kept) {
        if (at > from)
            unlockRange(file_.fd(), from, at - from);
        from = std::max(from, at + 1);
    }
    if (const off_t end = scheme_.fileOffset + scheme_.fileLength; from < end)
        unlockRange(file_.fd(), from, end - from);
    for (std::int64_t r : heldBefore) {
        if (scheme_.inFileRange(scheme_.record(r)))
            locked_.insert(r);
        else
            lockRecord(r);
    }
    dropWindow();
}

bool DbfFile::lockedByOthers() const
{
    // The range lockFile takes: whatever would make it fail.
    return !exclusive_ && file_.isOpen() &&
        rangeLockedByOthers(file_.fd(), scheme_.fileOffset, scheme_.fileLength, true);
}

void DbfFile::unlockAll()
{
    if (file_.isOpen()) {
        if (fileLocked_)
            unlockRange(file_.fd(), scheme_.fileOffset, scheme_.fileLength);
        for (std::int64_t r : locked_)
            unlockRecordAt(r);
    }
    locked_.clear();
    const bool readingAhead = fileLocked_ && !exclusive_;
    fileLocked_ = false;
    if (readingAhead)
        dropWindow();
}

}  // namespace platform::xbase
