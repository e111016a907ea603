#include "table.h"

#include "platform/xbase/indexorder.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/dbffile.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/tablefiles.h"

#include <QDate>
#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xbase {

namespace {
std::mutex &settingsMutex()
{
    static std::mutex m;
    return m;
}

QString &programDir()
{
    static QString dir;
    return dir;
}

std::atomic<bool> g_deletedHidden{false};
std::atomic<bool> g_shared{true};

constexpr std::int64_t kScanChunkBytes = 1024 * 1024;

QString normalizedDriver(const QString &driver)
{
    const QString d = driver.trimmed().toUpper();
    return d.isEmpty() ? QStringLiteral("DBFNTX") : d;
}

MemoKind driverMemo(const QString &driver)
{
    return driver.contains(QLatin1String("CDX")) ? MemoKind::Fpt : MemoKind::Dbt;
}

// The memo file beside a table: same base name; the extension follows the
// case of the table's extension.
QString memoPathFor(const QString &dbfPath, MemoKind kind)
{
    const QString name = fileNamePart(dbfPath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? dbfPath : dbfPath.left(dbfPath.size() - (name.size() - dot));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    QString memoExt = kind == MemoKind::Fpt ? QStringLiteral(".FPT") : QStringLiteral(".DBT");
    if (!ext.isEmpty() && ext == ext.toLower())
        memoExt = memoExt.toLower();
    return resolvePath(base + memoExt);
}

// Which kinds of field take each other's values in AppendDB and CopyDB.
int fieldFamily(char type)
{
    switch (type) {
    case 'C':
    case 'M': return 1;
    case 'N':
    case 'F': return 2;
    case 'D': return 3;
    case 'L': return 4;
    default: return 0;
    }
}

// Whether key begins with prefix, asked on every seek.
bool hasPrefix(const QByteArray &key, const QByteArray &prefix)
{
    return key.size() >= prefix.size() &&
           (prefix.isEmpty() || std::memcmp(key.constData(), prefix.constData(), size_t(prefix.size())) == 0);
}

// Writes bytes to a new file next to target and moves it over target, so a
// target that somebody has open is refused, not damaged. With keep an
// existing target is never replaced: the finished file is linked to the
// target's name, which fails when that name exists.
bool writeTableFile(const QString &target, const QByteArray &bytes, Table::IfExists existing, QString *error)
{
    auto failWith = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(target, reason);
        return false;
    };
    // Such a name would be written under one spelling and renamed, linked or
    // removed under another, leaving the temporary file behind.
    if (!hasNativeForm(target))
        return failWith(QStringLiteral("Der Name enthält Zeichen, die kein Dateiname aufnehmen kann."));
    const QString tmp = tempNameFor(target, QStringLiteral("new"));
    QFile::remove(tmp);  // a leftover (or a planted link) is never written through
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        const QString reason = f.errorString();
        f.remove();
        return failWith(reason);
    }
    f.close();
    if (existing == Table::IfExists::Keep) {
        const QByteArray from = nativePath(tmp), to = nativePath(target);
        const int linked = ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
        ::unlink(from.constData());
        if (linked == EEXIST)
            return failWith(QStringLiteral("Sie besteht bereits."));
        if (linked == 0)
            return true;
        // A file system without hard links: claim the name directly.
        QFile direct(target);
        if (!direct.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failWith(direct.errorString());
        if (direct.write(bytes) != bytes.size() || !direct.flush()) {
            const QString reason = direct.errorString();
            direct.remove();
            return failWith(reason);
        }
        return true;
    }
    const FileResult r = replaceFile(tmp, target);
    if (!r.ok()) {
        QFile::remove(tmp);
        if (error)
            *error = r.message;
        return false;
    }
    return true;
}
}  // namespace

void setProgramDirectory(const QString &dir)
{
    std::lock_guard lock(settingsMutex());
    programDir() = dir;
}

QString programDirectory()
{
    std::lock_guard lock(settingsMutex());
    return programDir();
}

void setDeletedHiddenDefault(bool hidden)
{
    g_deletedHidden = hidden;
}

bool deletedHiddenDefault()
{
    return g_deletedHidden;
}

void setSharedDefault(bool shared)
{
    g_shared = shared;
}

bool sharedDefault()
{
    return g_shared;
}

bool recordStateChecked()
{
#ifdef VANDREL_CHECK_INVARIANTS
    return true;
#else
    return false;
#endif
}

namespace {
std::atomic<AppendHook> g_appendHook{nullptr};

LostFileReport &lostFileReport()
{
    static LostFileReport report;
    return report;
}
}  // namespace

void setAppendHook(AppendHook hook)
{
    g_appendHook = hook;
}

void setLostFileReport(LostFileReport report)
{
    lostFileReport() = std::move(report);
}

// ---------------------------------------------------------------------------
// Files

Table::Table() = default;

Table::~Table()
{
    // Clients may be gone already; they hear nothing of a destruction.
    ++suspended_;
    Close();
}

bool Table::holdsFile(dev_t device, ino_t inode) const
{
    if (!Used())
        return false;
    std::vector<int> fds{file_->descriptor(), memo_ ? memo_->descriptor() : -1};
    for (const auto &o : orders_)
        if (const auto *io = dynamic_cast<const IndexOrder *>(o.get()))
            fds.push_back(io->descriptor());
    struct stat st;
    return std::any_of(fds.begin(), fds.end(), [&](int fd) {
        return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
    });
}

bool Table::letGo()
{
    whyHeld_.clear();
    if (!Used())
        return true;
    std::vector<std::int64_t> locked;
    file_->lockedRecordsInto(locked);
    if (Changed() || appendPending())
        whyHeld_ = QStringLiteral("Dort sind Änderungen noch nicht gespeichert.");
    else if (file_->fileLocked() || !locked.empty())
        whyHeld_ = QStringLiteral("Dort sind Datensätze gesperrt.");
    else if (file_->exclusive())
        whyHeld_ = QStringLiteral("Dort ist die Datei exklusiv geöffnet.");
    if (!whyHeld_.isEmpty())
        return false;
    Reopen r;
    r.path = FileSpec();
    r.driver = driver_;
    r.shared = isShared();
    r.readOnly = file_->readOnly() && file_->damage().isEmpty();
    for (const auto &o : orders_)
        if (const auto *io = dynamic_cast<const IndexOrder *>(o.get()))
            r.orders.push_back({io->filePath(), io->name(), io->keyExpression()});
    if (const auto current = order(current_))
        r.order = current->name();
    r.recNo = atEnd() ? 0 : RecNo();
    r.filter = filter_;
    r.filterText = filterText_;
    ++suspended_;
    closeFiles();
    --suspended_;
    reopen_ = std::move(r);
    return true;
}

void Table::takeBack()
{
    if (!reopen_)
        return;
    const Reopen r = std::move(*reopen_);
    reopen_.reset();
    ++suspended_;
    bool opened = Open(r.path, r.shared, r.readOnly, r.driver);
    if (opened) {
        // An index file that went with the old table is built anew from the
        // rows, with the orders this table had in it; then every file is
        // opened in the order the table had them.
        QStringList files, rebuilt;
        for (const Reopen::IndexedOrder &o : r.orders) {
            if (!files.contains(o.file)) {
                files << o.file;
                if (!fileExists(o.file))
                    rebuilt << o.file;
            }
            if (!rebuilt.contains(o.file))
                continue;
            if (o.file.endsWith(QLatin1String(".CDX"), Qt::CaseInsensitive))
                CreateOrder(*this, o.name, o.file, o.key);
            else
                CreateIndex(*this, o.file, o.key);
        }
        ClearIndex(*this);
        OpenStructuralBag(*this, nullptr);
        for (const QString &index : files)
            SetIndex(*this, index);
        if (!r.order.isEmpty())
            SetOrder(r.order);
        filter_ = r.filter;
        filterText_ = r.filterText;
        if (r.recNo > 0)
            GoTo(r.recNo);
        else
            toEof();
    }
    --suspended_;
    Notify(opened ? kNotifyFileChange : kNotifyClose);
}

QString Table::holderName() const
{
    return const_cast<Table *>(this)->Notify(kNotifyHolderName).toString();
}

QString Table::resolveTableName(const QString &file)
{
    if (file.isEmpty())
        return {};
    QString path = file;
    if (!path.startsWith(QLatin1Char('/'))) {
        const QString dir = programDirectory();
        if (dir.isEmpty())
            return {};
        path = joinPath(dir, path);
    }
    if (!fileNamePart(path).contains(QLatin1Char('.')))
        path += QStringLiteral(".DBF");
    return resolvePath(path);
}

bool Table::Create(const QString &file, const FieldList &fields, const QString &driver, QString *error,
                   IfExists existing, QString *memoFile)
{
    auto failWith = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString path = resolveTableName(file);
    if (path.isEmpty())
        return failWith(QStringLiteral("Für die Tabelle %1 ist kein Programmverzeichnis gesetzt.").arg(file));
    const QString drv = normalizedDriver(driver);
    if (drv != QLatin1String("DBFNTX") && drv != QLatin1String("DBFCDX"))
        return failWith(QStringLiteral("Der Tabellentreiber %1 ist unbekannt.").arg(driver));
    FieldList normalized;
    QString reason;
    if (!checkFieldList(fields, &normalized, &reason))
        return failWith(QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2").arg(path, reason));
    const MemoKind memo = driverMemo(drv);
    DbfHeader h = newHeader(normalized, memo, QDate::currentDate());
    const QString memoPath = h.hasMemoFields() ? memoPathFor(path, memo) : QString();
    // The table's files are claimed before any is touched, and stay claimed
    // until the new ones are in place; those the owner of its files holds
    // already are its.
    FileClaim claim(FileClaim::OwnHolders::Refuse);
    if (!claim.add(QStringList(TableFiles(path).files()) << memoPath).ok())
        return failWith(claim.result().message);
    if (existing == IfExists::Keep && fileExists(path))
        return failWith(QStringLiteral("Die Tabelle %1 besteht bereits.").arg(path));
    QByteArray bytes = headerBytes(h);
    bytes.append(kEofMarker);
    if (!writeTableFile(path, bytes, existing, error))
        return false;
    // A memo file without its table belongs to nothing and is replaced.
    if (!memoPath.isEmpty() && !writeTableFile(memoPath, MemoFile::emptyFile(memo), IfExists::Replace, error)) {
        if (existing == IfExists::Keep)
            QFile::remove(path);
        return false;
    }
    if (memoFile)
        *memoFile = memoPath;
    return true;
}

bool Table::Open(const QString &file, std::optional<bool> shared, bool readOnly, const QString &driver)
{
    if (Used())
        Close();
    reopen_.reset();
    openRefusedInUse_ = false;
    const QString drv = normalizedDriver(driver);
    if (drv != QLatin1String("DBFNTX") && drv != QLatin1String("DBFCDX"))
        return fail(QStringLiteral("Der Tabellentreiber %1 ist unbekannt.").arg(driver));
    const QString path = resolveTableName(file);
    if (path.isEmpty())
        return fail(QStringLiteral("Für die Tabelle %1 ist kein Programmverzeichnis gesetzt.").arg(file));
    auto f = std::make_unique<DbfFile>();
    QString err;
    const auto locks = drv == QLatin1String("DBFCDX") ? DbfFile::Locks::FoxPro : DbfFile::Locks::Clipper;
    const DbfFile::OpenResult opened = f->open(path, !shared.value_or(sharedDefault()), readOnly, &err, locks);
    if (opened != DbfFile::OpenResult::Ok) {
        openRefusedInUse_ = opened == DbfFile::OpenResult::InUse;
        return fail(err);
    }
    const DbfHeader &h = f->header();
    std::unique_ptr<MemoFile> memo;
    if (h.hasMemoFields()) {
        // The version byte names the memo format; a table that does not say
        // (or says wrongly) gets the memo file that is there.
        const MemoKind declared = h.declaredMemo();
        const MemoKind preferred = declared != MemoKind::None ? declared : driverMemo(drv);
        const MemoKind other = preferred == MemoKind::Fpt ? MemoKind::Dbt : MemoKind::Fpt;
        MemoKind kind = MemoKind::None;
        QString memoPath;
        for (MemoKind k : {preferred, other}) {
            const QString p = memoPathFor(path, k);
            if (fileExists(p)) {
                kind = k;
                memoPath = p;
                break;
            }
        }
        if (kind == MemoKind::None)
            return fail(QStringLiteral("Die Memodatei zur Tabelle %1 fehlt.").arg(path));
        memo = MemoFile::open(memoPath, kind, f->exclusive(), f->readOnly(), &err);
        if (!memo)
            return fail(err);
    }
    file_ = std::move(f);
    memo_ = std::move(memo);
    writable_ = !file_->readOnly();  // a damaged file is only read
    driver_ = drv;
    fields_.clear();
    fieldIndex_.clear();
    struct_.clear();
    for (const FieldLayout &fl : h.fields) {
        fieldIndex_.insert(fl.def.name, int(fields_.size()));  // the first of equal names wins
        fields_.push_back(fl);
        struct_.push_back(fl.def);
    }
    const size_t len = size_t(h.recordLength);
    blank_.resize(len);
    blankRecord(h, blank_.data());
    rec_.open(len, h.hasMemoFields());
    found_ = false;
    current_ = 0;
    // The structural bag opens with the table, so that its orders are kept
    // up to date by every handle that writes. A bag that cannot be opened
    // fails the open: the table is never used without its orders.
    QString bagError;
    if (!OpenStructuralBag(*this, &bagError)) {
        Close();
        return fail(bagError);
    }
    registerHolder();
    // The table is open even when its first record cannot be read; that
    // failure stays in lastError() like any later one.
    goTopQuiet();
    return true;
}

bool Table::Close()
{
    // A table that let go of its files for a claim does not take them up.
    reopen_.reset();
    unregisterHolder();
    if (!Used())
        return false;
    Notify(kNotifyClose);
    return closeFiles();
}

bool Table::closeFiles()
{
    bool ok = flushBuffer();
    for (const auto &o : orders_)
        if (!o->flush())
            ok = fail(o->lastError());
    QString err;
    if (memo_ && !memo_->flush(&err))
        ok = fail(err);
    if (!file_->close(&err))
        ok = fail(err);
    file_.reset();
    memo_.reset();
    orders_.clear();
    indexFailure_.clear();
    writeRefusal_.clear();
    writable_ = false;
    current_ = 0;
    filter_ = nullptr;
    filterText_.clear();
    locate_ = nullptr;
    fields_.clear();
    fieldIndex_.clear();
    struct_.clear();
    rec_.close();
    bof_ = true;
    found_ = false;
    return ok;
}

bool Table::Used() const
{
    return file_ != nullptr;
}

QString Table::FileSpec() const
{
    return file_ ? file_->path() : QString();
}

QString Table::memoFileSpec() const
{
    return memo_ ? memo_->path() : QString();
}

MemoKind Table::memoKind() const
{
    return memo_ ? memo_->kind() : MemoKind::None;
}

bool Table::isShared() const
{
    return file_ && !file_->exclusive();
}

bool Table::isReadOnly() const
{
    return !file_ || file_->readOnly();
}

bool Table::fail(const QString &message) const
{
    error_ = message;
    ++failures_;
    return false;
}

bool Table::failField(int pos, const QString &reason) const
{
    return fail(QStringLiteral("Feld %1 der Datei %2: %3").arg(FieldName(pos), FileSpec(), reason));
}

bool Table::noField(int pos) const
{
    if (!Used())
        return false;
    return fail(QStringLiteral("Das Feld Nr. %1 gibt es in der Datei %2 nicht.").arg(pos).arg(FileSpec()));
}

QString Table::openWarning() const
{
    return file_ ? file_->damage() : QString();
}

void Table::refuseWrites(const QString &why)
{
    writeRefusal_ = why;
    writable_ = file_ && !file_->readOnly() && why.isEmpty();
}

bool Table::notWritable()
{
    if (!file_->damage().isEmpty())
        return fail(file_->damage());
    if (file_->readOnly())
        return fail(QStringLiteral("Die Datei %1 ist nur zum Lesen geöffnet.").arg(FileSpec()));
    if (!writeRefusal_.isEmpty())
        return fail(writeRefusal_);
    return true;
}

// ---------------------------------------------------------------------------
// Record buffer

bool Table::load(std::int64_t recNo)
{
    QString err;
    if (recNo > file_->count() && !file_->exclusive() && !file_->refreshCount(&err)) {
        toEof();
        return fail(err);
    }
    if (recNo < 1 || recNo > file_->count()) {
        toEof();
        return true;
    }
    // The bytes are taken at the first look at them, so a walk or seek that
    // looks at none reads none. In shared use they are read from the file
    // then, with the changes others made until then. In exclusive use nobody
    // but this handle changes the file, so the look reads what the move
    // found.
    rec_.standOnUnread(recNo);
    return true;
}

bool Table::flushBuffer()
{
    if (!rec_.unwritten())
        return true;
    if (writeBuffer())
        return true;
    rec_.dropChanges();
    return false;
}

bool Table::readDeferred() const
{
    QString err;
    const std::int64_t recNo = rec_.recNo();
    if (rec_.readIn([&](char *into) { return file_->read(recNo, into, &err); }, file_->isLocked(recNo)))
        return true;
    return fail(err);
}

void Table::toEof()
{
    rec_.toEof(file_->count() + 1);
}

bool Table::stillHeld() const
{
    return rec_.held() && file_->isLocked(rec_.recNo());
}

bool Table::writeBuffer()
{
    return writeBufferWith(
        [this](const char *record, QString *error) { return file_->write(rec_.recNo(), record, error); });
}

bool Table::writeMemoField(size_t i, std::uint32_t old, char *record)
{
    const Field &f = fields_[i];
    std::uint32_t block = 0;
    QString reason;
    if (!memo_->write(*rec_.memo(i), old, &block, &reason))
        return fail(QStringLiteral("Das Memo %1 kann nicht in %2 geschrieben werden: %3")
                        .arg(f.def.name, memo_->path(), reason));
    putMemoBlock(record + f.offset, f.def.length, block);
    return true;
}

bool Table::writePending()
{
    // The record with its fields (and memos) goes into the file in one
    // append, body before count: there never is a blank record to be seen.
    std::vector<char> &record = merged_;
    record = rec_.bytes();
    for (size_t i = 0; i < fields_.size(); ++i)
        if (rec_.memoPending(i) && !writeMemoField(i, 0, record.data()))
            return false;
    std::int64_t recNo = 0;
    const bool appended = appendRecord(record.data(), &recNo, true, nullptr, &rec_.givesBack());
    if (recNo == 0)
        return false;  // nothing was added; the buffer keeps the record
    rec_.standOn(recNo, record, file_->isLocked(recNo));
    return appended;
}

template <class Put>
bool Table::writeBufferWith(const Put &put)
{
    if (rec_.state() == CurrentRecord::State::Appended)
        return writePending();
    if (rec_.state() != CurrentRecord::State::Changed)
        return true;
    if (file_->readOnly()) {
        rec_.dropChanges();
        return true;
    }
    const std::int64_t recNo = rec_.recNo();
    const bool shared = !file_->exclusive();
    bool tempLock = false;
    if (shared && !file_->isLocked(recNo)) {
        if (!file_->lockRecord(recNo))
            return fail(QStringLiteral("Der Satz %1 der Datei %2 ist von einem anderen Benutzer gesperrt; die Änderung "
                                       "wurde nicht gespeichert.")
                            .arg(recNo)
                            .arg(FileSpec()));
        tempLock = true;
    }
    auto unlock = qScopeGuard([&] {
        if (tempLock)
            file_->unlockRecord(recNo);
    });
    // What is in the file now: another process may have written other fields,
    // unless this handle held the record's lock since it read it.
    QString err;
    const bool reread = shared && !rec_.held();
    if (reread) {
        fresh_.resize(rec_.length());
        if (!file_->read(recNo, fresh_.data(), &err))
            return fail(err);
    }
    const std::vector<char> &fresh = reread ? fresh_ : rec_.asRead();
    // Where nobody else can have written the record since it was read and
    // no memo goes with the change, the buffer is the record to write: every
    // byte in it that was not put is the record's as read.
    const bool asBuffer = !reread && !rec_.anyMemoPending();
    if (!asBuffer) {
        rec_.mergeInto(fresh, merged_);
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (!rec_.memoPending(i))
                continue;
            const Field &f = fields_[i];
            bool ok;
            const std::uint32_t old = memoBlock(fresh.data() + f.offset, f.def.length, &ok);
            if (!writeMemoField(i, ok ? old : 0, merged_.data()))
                return false;
        }
    }
    const std::vector<char> &merged = asBuffer ? rec_.bytes() : merged_;
    if (!put(merged.data(), &err))
        return fail(err);
    for (size_t i = 0; i < orders_.size(); ++i) {
        Order &o = *orders_[i];
        const QByteArray oldKey = o.keyOf(RecordView(*this, fresh.data(), recNo));
        const QByteArray newKey = o.keyOf(RecordView(*this, merged.data(), recNo));
        bool done = oldKey == newKey || o.keyChanged(oldKey, newKey, recNo);
        if (done && fresh[0] != merged[0])
            done = merged[0] == '*' ? o.recordDeleted(newKey, recNo) : o.recordRecalled(newKey, recNo);
        if (!done) {
            // An index that did not take the change (a full disk): the record
            // goes back to what it was, and so do the orders before, so that
            // table and indexes stay alike. The buffer keeps the change.
            const QString why = o.lastError();
            file_->write(recNo, fresh.data(), &err);
            for (size_t j = 0; j < i; ++j) {
                Order &p = *orders_[j];
                const QByteArray back = p.keyOf(RecordView(*this, fresh.data(), recNo));
                const QByteArray changed = p.keyOf(RecordView(*this, merged.data(), recNo));
                if (back != changed && !p.keyChanged(changed, back, recNo))
                    buildOrder(p);
            }
            rec_.writeTakenBack(reread ? &fresh_ : nullptr);
            return fail(why);
        }
        if (int(i) + 1 == current_) {
            curKey_ = newKey;
            rec_.keyFound();
        }
    }
    rec_.written(asBuffer ? nullptr : &merged_, stillHeld());
    return true;
}

bool Table::readMemo(const char *fieldBytes, int index, QByteArray *out) const
{
    out->clear();
    const Field &f = fields_[size_t(index)];
    bool ok;
    const std::uint32_t block = memoBlock(fieldBytes, f.def.length, &ok);
    if (!ok)
        return fail(QStringLiteral("Die Datei %1 ist beschädigt: das Memofeld %2 enthält keinen gültigen Verweis.")
                        .arg(FileSpec(), f.def.name));
    QString reason;
    if (!memo_ || !memo_->read(block, out, &reason))
        return fail(QStringLiteral("Die Memodatei %1 ist beschädigt: %2 (Feld %3)")
                        .arg(memoFileSpec(), reason, f.def.name));
    return true;
}

Value Table::valueFromBytes(int index, const char *record) const
{
    if (index < 0 || index >= int(fields_.size()))
        return {};
    const Field &f = fields_[size_t(index)];
    if (f.def.type == 'M') {
        QByteArray bytes;
        readMemo(record + f.offset, index, &bytes);
        return Value(fromCp1252(bytes));
    }
    return decodeField(f.def, record + f.offset);
}

Value Table::RecordView::fieldValue(int index) const
{
    return table_.valueFromBytes(index, bytes_);
}

int Table::FCount() const
{
    return int(fields_.size());
}

int Table::fieldIndex(const QString &name) const
{
    const auto it = fieldIndex_.constFind(upperCp1252(name.trimmed()));
    return it == fieldIndex_.constEnd() ? -1 : it.value();
}

const FieldDef &Table::field(int index) const
{
    static const FieldDef none;
    return index >= 0 && index < int(fields_.size()) ? fields_[size_t(index)].def : none;
}

int Table::FieldPos(const QString &name) const
{
    return fieldIndex(name) + 1;
}

QString Table::FieldName(int pos) const
{
    return field(pos - 1).name;
}

FieldList Table::DbStruct() const
{
    return struct_;
}

int Table::fieldOffset(int index) const
{
    return index >= 0 && index < int(fields_.size()) ? fields_[size_t(index)].offset : -1;
}

Value Table::fieldValue(int index) const
{
    return FieldGet(index + 1);
}

Value Table::FieldGet(int pos) const
{
    if (!checkField(pos))
        return {};
    const bool read = ensureRead();
    const size_t i = size_t(pos - 1);
    const Field &f = fields_[i];
    if (f.def.type == 'M') {
        if (!read)
            return Value(QString());  // nothing to cache: the next look reads again
        if (const auto &memo = rec_.memo(i))
            return Value(fromCp1252(*memo));
        QByteArray bytes;
        readMemo(rec_.bytes().data() + f.offset, int(i), &bytes);
        return Value(fromCp1252(rec_.cacheMemo(i, std::move(bytes))));
    }
    return decodeField(f.def, rec_.bytes().data() + f.offset);
}

QByteArrayView Table::FieldBytes(int pos) const
{
    if (!checkField(pos))
        return {};
    ensureRead();
    const Field &f = fields_[size_t(pos - 1)];
    return f.def.type == 'M' ? QByteArrayView() : QByteArrayView(rec_.bytes().data() + f.offset, f.def.length);
}

Value Table::FieldGetTrim(int pos) const
{
    Value v = FieldGet(pos);
    return v.isString() ? Value(RTrim(v.toString())) : v;
}

bool Table::FieldPut(const QString &name, const Value &value)
{
    const int pos = FieldPos(name);
    if (Used() && pos == 0)
        return fail(QStringLiteral("Das Feld %1 gibt es in der Datei %2 nicht.").arg(name, FileSpec()));
    return FieldPut(pos, value);
}

bool Table::FieldPut(int pos, const Value &value)
{
    if (!checkField(pos) || !checkWritable())
        return false;
    if (atEnd())
        return fail(QStringLiteral("Die Datei %1 steht am Dateiende; dort gibt es keinen Satz für das Feld %2.")
                        .arg(FileSpec(), FieldName(pos)));
    if (!ensureRead())
        return false;
    const size_t i = size_t(pos - 1);
    const Field &f = fields_[i];
    if (f.def.type == 'M') {
        if (!value.isNil() && !value.isString())
            return failField(pos, QStringLiteral("Ein Wert vom Typ %1 passt nicht in ein Memofeld.")
                                      .arg(QChar::fromLatin1(value.typeLetter())));
        const QString text = value.toString();
        const auto bytes = toCp1252(text);
        if (!bytes) {
            const qsizetype bad = firstNonCp1252(text);
            return failField(pos, QStringLiteral("Das Zeichen \"%1\" ist in Windows-1252 nicht darstellbar.")
                                      .arg(text.at(bad)));
        }
        return putMemoBytes(pos, *bytes);
    }
    // Straight into the record: a refused value writes nothing. (Encoded
    // aside and copied in, each put waited for its own byte stores.)
    QString reason;
    if (!rec_.putField(i, [&](char *at) { return encodeField(f.def, value, at, &reason); }))
        return failField(pos, reason);
    if (!clients_.empty())  // no argument to build for nobody
        Notify(kNotifyFieldChange, pos);
    return true;
}

QByteArray Table::fieldBytes(int pos) const
{
    if (!checkField(pos))
        return {};
    ensureRead();
    const Field &f = fields_[size_t(pos - 1)];
    return QByteArray(rec_.bytes().data() + f.offset, f.def.length);
}

QByteArray Table::memoBytes(int pos) const
{
    if (!checkField(pos))
        return {};
    const size_t i = size_t(pos - 1);
    if (fields_[i].def.type != 'M')
        return {};
    if (const auto &memo = rec_.memo(i))
        return *memo;
    if (!ensureRead())
        return {};
    QByteArray bytes;
    readMemo(rec_.bytes().data() + fields_[i].offset, int(i), &bytes);
    return rec_.cacheMemo(i, std::move(bytes));
}

bool Table::putMemoBytes(int pos, const QByteArray &bytes)
{
    if (!checkField(pos) || !checkWritable())
        return false;
    const size_t i = size_t(pos - 1);
    if (fields_[i].def.type != 'M')
        return failField(pos, QStringLiteral("Das Feld ist kein Memofeld."));
    if (atEnd())
        return fail(QStringLiteral("Die Datei %1 steht am Dateiende; dort gibt es keinen Satz für das Feld %2.")
                        .arg(FileSpec(), FieldName(pos)));
    if (memo_->kind() == MemoKind::Dbt && bytes.contains(kEofMarker))
        return failField(pos, QStringLiteral("Ein DBT-Memo kann das Zeichen 0x1A nicht enthalten."));
    if (bytes.size() > kMaxMemoSize)
        return failField(pos, QStringLiteral("Das Memo ist größer als %1 Bytes.").arg(kMaxMemoSize));
    if (!ensureRead())
        return false;
    rec_.putMemo(i, bytes);
    Notify(kNotifyFieldChange, pos);
    return true;
}

// ---------------------------------------------------------------------------
// Navigation

bool Table::deletedHidden() const
{
    return deletedHidden_.value_or(deletedHiddenDefault());
}

bool Table::visible() const
{
    if (atEnd())
        return false;
    if (deletedHidden() && Deleted())
        return false;
    return !filter_ || filter_(*this);
}

bool Table::BoF() const
{
    return !Used() || bof_;
}

bool Table::EoF() const
{
    return !Used() || atEnd();
}

std::int64_t Table::RecNo() const
{
    return Used() ? rec_.recNo() : 0;
}

std::int64_t Table::RecCount()
{
    if (!Used())
        return 0;
    QString err;
    if (!file_->refreshCount(&err))
        fail(err);
    return file_->count();
}

bool Table::Deleted() const
{
    if (!Used() || atEnd())
        return false;
    ensureRead();
    return rec_.bytes()[0] == '*';
}

const QByteArray &Table::currentKey()
{
    if (!rec_.keyKnown()) {
        const bool read = ensureRead();
        curKey_ = orders_[size_t(current_ - 1)]->keyOf(RecordView(*this, rec_.asRead().data(), rec_.recNo()));
        if (read)  // a blank record's key is not the record's
            rec_.keyFound();
    }
    return curKey_;
}

bool Table::refreshOrder()
{
    Order &o = *orders_[size_t(current_ - 1)];
    if (!file_->exclusive() && !o.refresh())
        return fail(o.lastError());
    return true;
}

void Table::moved()
{
    if (!clients_.empty())
        Notify(kNotifyRecordChange);
}

namespace {
// How many entries ahead a walk through an order fetches the record: enough
// to hide the memory latency of a record read in no particular order.
constexpr int kReadAhead = 6;

// Bounds every walk through an order: a damaged index must not loop forever.
std::int64_t walkLimit(std::int64_t count)
{
    return 2 * count + 16;
}
}  // namespace

bool Table::goTopQuiet()
{
    return goEndQuiet(true);
}

bool Table::goBottomQuiet()
{
    return goEndQuiet(false);
}

// The first (top) or last visible record, or end of file when there is none.
bool Table::goEndQuiet(bool top)
{
    bof_ = false;
    QString err;
    if (!file_->refreshCount(&err))
        return fail(err);
    if (current_ == 0) {
        const std::int64_t n = file_->count();
        for (std::int64_t i = 0; i < n; ++i) {
            if (!load(top ? i + 1 : n - i))
                return false;
            if (visible())
                return true;
        }
        toEof();
        return true;
    }
    if (!refreshOrder()) {
        toEof();
        return false;
    }
    Order &o = *orders_[size_t(current_ - 1)];
    std::int64_t limit = walkLimit(file_->count());
    auto step = [&](const OrderPosition &p) { return top ? o.next(p.key, p.recNo) : o.prev(p.key, p.recNo); };
    for (OrderPosition p = top ? o.first() : o.last(); p.valid(); p = step(p)) {
        if (--limit < 0)
            break;
        if (!load(p.recNo))
            return false;
        curKey_ = p.key;
        if (!atEnd())
            rec_.keyFound();
        if (visible())
            return true;
    }
    toEof();
    return limit >= 0 ||
        fail(QStringLiteral("Die Sortierung %1 der Datei %2 ist beschädigt.").arg(o.name(), FileSpec()));
}

// One visible record forward or back from a record (not from end of file).
// Past the end: end of file. Before the start: the first visible record
// with BoF set.
bool Table::stepQuiet(int direction)
{
    bool ok = true;
    bool found = false;
    if (current_ == 0) {
        std::int64_t r = rec_.recNo() + direction;
        QString err;
        while (r >= 1) {
            if (r > file_->count()) {
                if (!file_->refreshCount(&err))
                    ok = fail(err);
                if (r > file_->count())
                    break;
            }
            if (!load(r))
                return false;
            if (visible()) {
                found = true;
                break;
            }
            r += direction;
        }
    } else {
        ok = refreshOrder();
        Order &o = *orders_[size_t(current_ - 1)];
        // A record that cannot be read gives no key to walk on from.
        if (!rec_.keyKnown() && !ensureRead()) {
            toEof();
            return false;
        }
        // The walk steps curKey_ in place: no key is copied or allocated.
        currentKey();
        std::int64_t r = rec_.recNo();
        std::int64_t limit = walkLimit(file_->count());
        while (o.step(direction > 0, curKey_, r)) {
            if (const std::int64_t soon = o.recNoAhead(direction > 0, kReadAhead))
                file_->prefetch(soon);
            if (--limit < 0) {
                ok = fail(QStringLiteral("Die Sortierung %1 der Datei %2 ist beschädigt.").arg(o.name(), FileSpec()));
                break;
            }
            if (!load(r))
                return false;
            if (!atEnd())
                rec_.keyFound();
            if (visible()) {
                found = true;
                break;
            }
        }
    }
    if (found)
        return ok;
    if (direction > 0) {
        toEof();
        return ok;
    }
    ok = goTopQuiet() && ok;
    bof_ = true;
    return ok;
}

bool Table::skipQuiet(std::int64_t n)
{
    if (n == 0) {
        if (atEnd()) {
            QString err;
            if (!file_->refreshCount(&err))
                return fail(err);
            toEof();
            return true;
        }
        return load(rec_.recNo());
    }
    bof_ = false;
    bool ok = true;
    if (n > 0) {
        // Without filter, hidden records or order the target is known.
        if (current_ == 0 && !filter_ && !deletedHidden() && !atEnd()) {
            const std::int64_t target = rec_.recNo() + n;
            return load(target);  // beyond the end: end of file
        }
        for (std::int64_t i = 0; i < n && !atEnd(); ++i)
            ok = stepQuiet(1) && ok;
        return ok;
    }
    std::int64_t steps = -n;
    if (atEnd()) {
        ok = goBottomQuiet();
        --steps;
        if (atEnd()) {  // nothing visible at all
            bof_ = true;
            return ok;
        }
    }
    for (std::int64_t i = 0; i < steps && !bof_; ++i)
        ok = stepQuiet(-1) && ok;
    return ok;
}

// A move as callers see it: a changed buffer is written first, the move
// happens in any case, and the bound clients hear of it.
template <class Step>
bool Table::publicMove(Step step)
{
    if (!Used())
        return false;
    bool ok = flushBuffer();
    ok = step() && ok;
    found_ = false;
    moved();
    return ok;
}

bool Table::GoTop()
{
    return publicMove([this] { return goTopQuiet(); });
}

bool Table::GoBottom()
{
    return publicMove([this] { return goBottomQuiet(); });
}

bool Table::GoTo(std::int64_t recNo)
{
    return publicMove([this, recNo] {
        bof_ = false;
        return load(recNo) && !atEnd();
    });
}

bool Table::Skip(std::int64_t n)
{
    return publicMove([this, n] { return skipQuiet(n); });
}

void Table::SetFilter(Predicate predicate, const QString &text)
{
    filter_ = std::move(predicate);
    filterText_ = text;
}

void Table::ClearFilter()
{
    filter_ = nullptr;
    filterText_.clear();
}

bool Table::locateFrom(bool fromTop)
{
    found_ = false;
    bool ok = fromTop ? goTopQuiet() : (atEnd() || stepQuiet(1));
    while (ok && !atEnd()) {
        if (locate_(*this)) {
            found_ = true;
            break;
        }
        ok = stepQuiet(1);
    }
    return ok;
}

bool Table::Locate(Predicate condition)
{
    if (!Used())
        return false;
    bool ok = flushBuffer();
    locate_ = std::move(condition);
    if (!locate_)
        return false;
    ok = locateFrom(true) && ok;
    moved();
    return ok && found_;
}

bool Table::Continue()
{
    if (!Used() || !locate_)
        return false;
    bool ok = flushBuffer();
    ok = locateFrom(false) && ok;
    moved();
    return ok && found_;
}

// ---------------------------------------------------------------------------
// Records

bool Table::appendRecord(const char *record, std::int64_t *recNo, bool releaseLocks, RecordChange *before,
                         const std::vector<std::int64_t> *only)
{
    QString err;
    if (!file_->append(record, recNo, &err, releaseLocks, before, only))
        return fail(err);
    const RecordView view(*this, record, *recNo);
    for (size_t i = 0; i < orders_.size(); ++i) {
        Order &o = *orders_[i];
        if (o.keyAdded(o.keyOf(view), *recNo))
            continue;
        // An index that did not take the key (a full disk): the record is
        // taken back with the keys the other orders got, so that table and
        // indexes stay alike. Where that cannot be (another process appended
        // behind it) the record stays, and the index that lacks it is
        // rebuilt when it is next opened, as its count differs.
        const QString why = o.lastError();
        if (file_->undoAppend(*recNo, &err)) {
            for (size_t j = 0; j < i; ++j)
                if (!orders_[j]->keyRemoved(orders_[j]->keyOf(view), *recNo))
                    buildOrder(*orders_[j]);
            *recNo = 0;
        }
        return fail(why);
    }
    return true;
}

bool Table::Append()
{
    if (!Used() || !checkWritable())
        return false;
    const std::vector<char> &blank = blank_;
    std::int64_t recNo = 0;
    bool appended = true;
    bool ok;
    if (deferAppend_) {
        ok = flushBuffer();
        QString err;
        if (!file_->exclusive() && !file_->refreshCount(&err))
            fail(err);
        recNo = file_->count() + 1;
    } else {
        bool joined = false;
        // A change of the record this handle appended last and holds since
        // goes into the file with the new record, in one write. Not with
        // orders: their keys must change while the record is still locked,
        // and the append gives its lock back.
        if (rec_.state() == CurrentRecord::State::Changed && rec_.held() && !file_->exclusive() &&
            !file_->fileLocked() && orders_.empty() && rec_.recNo() == file_->count()) {
            ok = writeBufferWith([&](const char *record, QString *error) {
                joined = true;
                RecordChange before;
                before.recno = rec_.recNo();
                before.record = record;
                appended = appendRecord(blank.data(), &recNo, true, &before);
                *error = before.error;
                return before.written;
            });
            // A joined write that succeeded marked the locks given back
            // with it (written).
            if (!ok) {
                rec_.locksChanged(stillHeld());
                rec_.dropChanges();
            }
        } else {
            ok = flushBuffer();
        }
        // The record locks held (not the file lock) are given back, also
        // when the append fails.
        if (!joined) {
            appended = appendRecord(blank.data(), &recNo, true);
            rec_.locksChanged(stillHeld());
        }
        if (recNo == 0)
            return false;
    }
    // The new record is what was written (or will be); there is nothing to
    // read back.
    if (deferAppend_)
        rec_.standOnAppended(recNo, blank);
    else
        rec_.standOn(recNo, blank, file_->isLocked(recNo));
    bof_ = false;
    found_ = false;
    moved();
    if (AppendHook hook = g_appendHook; hook && ok && appended)
        hook(*this);
    return ok && appended;
}

bool Table::setDeletionFlag(char flag)
{
    if (!Used() || !checkWritable())
        return false;
    if (atEnd())
        return fail(QStringLiteral("Die Datei %1 steht am Dateiende; dort gibt es keinen Satz zum Löschen oder "
                                   "Zurückholen.")
                        .arg(FileSpec()));
    if (!ensureRead())
        return false;
    const CurrentRecord::FlagBefore before = rec_.putFlag(flag);
    if (!writeBuffer()) {
        // Nothing happened; changes put before stay in the buffer.
        rec_.takeBackFlag(before);
        return false;
    }
    Notify(kNotifyDelete);
    return true;
}

bool Table::Delete()
{
    return setDeletionFlag('*');
}

bool Table::Recall()
{
    return setDeletionFlag(' ');
}

bool Table::EmptyRecord()
{
    if (!Used() || !checkWritable())
        return false;
    if (atEnd())
        return fail(QStringLiteral("Die Datei %1 steht am Dateiende; es gibt keinen Satz zum Leeren.").arg(FileSpec()));
    if (!ensureRead())
        return false;
    rec_.blankFields();
    Notify(kNotifyFieldChange, 0);
    return true;
}

bool Table::SaveRecord()
{
    if (!Used())
        return false;
    return writeBuffer();
}

bool Table::Commit()
{
    if (!Used())
        return false;
    bool ok = writeBuffer();
    QString err;
    if (!file_->commit(&err))
        ok = fail(err);
    if (memo_ && !file_->readOnly() && (!memo_->flush(&err) || !memo_->sync()))
        ok = fail(err.isEmpty() ? QStringLiteral("Die Memodatei %1 kann nicht geschrieben werden.").arg(memoFileSpec())
                                : err);
    for (const auto &o : orders_)
        if (!o->flush())
            ok = fail(o->lastError());
    return ok;
}

bool Table::Refresh()
{
    if (!Used())
        return false;
    bool ok;
    if (atEnd() || rec_.state() == CurrentRecord::State::Appended) {
        QString err;
        ok = file_->refreshCount(&err) || fail(err);
        toEof();
    } else {
        ok = load(rec_.recNo());
    }
    moved();
    return ok;
}

bool Table::rebuildOrders()
{
    bool ok = true;
    for (const auto &o : orders_)
        ok = buildOrder(*o) && ok;
    return ok;
}

bool Table::Pack()
{
    if (!Used() || !checkWritable())
        return false;
    // A refusal leaves the buffer as it was (a pending append stays pending).
    if (!file_->beginExclusiveUse())
        return fileKept() && fail(QStringLiteral("Die Datei %1 wird noch von einem anderen Benutzer verwendet; zum "
                                                 "Packen ist exklusiver Zugriff nötig.")
                                      .arg(FileSpec()));
    bool ok = flushBuffer();
    std::int64_t kept = 0;
    QString err;
    const bool packed = file_->pack(&kept, &err);
    if (!packed)
        ok = fail(err);
    else
        ok = rebuildOrders() && ok;
    file_->endExclusiveUse();
    if (!fileKept())
        return false;
    Notify(kNotifyFileChange);
    ok = goTopQuiet() && ok;
    moved();
    return ok && packed;
}

bool Table::beginExclusiveUse()
{
    if (!Used())
        return false;
    if (file_->beginExclusiveUse())
        return true;
    fileKept();
    return false;
}

void Table::endExclusiveUse()
{
    if (Used()) {
        file_->endExclusiveUse();
        fileKept();
    }
}

bool Table::fileKept()
{
    if (!file_)
        return true;
    if (file_->isOpen()) {
        if (file_->takeMarkRetaken())
            takeUpAfterGap();
        return true;
    }
    // Nothing may be written without the mark: the unsaved change goes, and
    // with the file its locks, so the record is held no longer.
    const QString why = file_->lost();
    const QString holder = holderName();
    rec_.locksChanged(false);
    rec_.dropChanges();
    ++suspended_;
    Close();
    --suspended_;
    Notify(kNotifyClose);
    error_ = why;
    if (const LostFileReport &report = lostFileReport())
        report(holder, why);
    return false;
}

void Table::takeUpAfterGap()
{
    // The header is read again already. A peer that packed, zapped or
    // reindexed the table rebuilt its index files in place, perhaps without
    // counting the change: the orders read them afresh. It ignored this
    // handle's record locks, too: the record is not known to be as read.
    for (const auto &o : orders_)
        if (!o->reread())
            fail(o->lastError());
    rec_.locksChanged(false);
}

bool Table::Zap()
{
    if (!Used() || !checkWritable())
        return false;
    if (!file_->beginExclusiveUse())
        return fileKept() && fail(QStringLiteral("Die Datei %1 wird noch von einem anderen Benutzer verwendet; zum "
                                                 "Leeren ist exklusiver Zugriff nötig.")
                                      .arg(FileSpec()));
    flushBuffer();
    QString err;
    bool ok = file_->zap(&err) || fail(err);
    if (ok && memo_)
        ok = memo_->zap(&err) || fail(err);
    if (ok)
        ok = rebuildOrders();
    file_->endExclusiveUse();
    if (!fileKept())
        return false;
    Notify(kNotifyFileChange);
    ok = goTopQuiet() && ok;
    moved();
    return ok;
}

bool Table::copyRecordFrom(const Table &source, const char *sourceBytes, const std::vector<int> &map,
                           std::vector<char> &out)
{
    blankRecord(file_->header(), out.data());
    out[0] = sourceBytes[0] == '*' ? '*' : ' ';
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int j = map[i];
        if (j < 0)
            continue;
        const Field &d = fields_[i];
        const Field &s = source.fields_[size_t(j)];
        const char *from = sourceBytes + s.offset;
        char *to = out.data() + d.offset;
        if (d.def.type == 'M') {
            QByteArray bytes;
            if (s.def.type == 'M') {
                if (!source.readMemo(from, j, &bytes))
                    return fail(source.lastError());
            } else {
                bytes = QByteArray(from, s.def.length);
                while (bytes.endsWith(' '))
                    bytes.chop(1);
            }
            std::uint32_t block = 0;
            QString reason;
            if (!memo_->write(bytes, 0, &block, &reason))
                return fail(QStringLiteral("Das Memo %1 kann nicht in %2 geschrieben werden: %3")
                                .arg(d.def.name, memo_->path(), reason));
            putMemoBlock(to, d.def.length, block);
            continue;
        }
        if (d.def.type == s.def.type && d.def.length == s.def.length && d.def.decimals == s.def.decimals) {
            std::memcpy(to, from, size_t(d.def.length));
            continue;
        }
        const Value v = source.valueFromBytes(j, sourceBytes);
        QString reason;
        if (!encodeField(d.def, v, to, &reason))
            return fail(QStringLiteral("Feld %1 der Datei %2: %3").arg(d.def.name, FileSpec(), reason));
    }
    return true;
}

bool Table::AppendDB(const QString &source, const QString &driver)
{
    if (!Used() || !checkWritable())
        return false;
    bool ok = flushBuffer();
    Table src;
    src.suspended_ = 1;
    if (!src.Open(source, true, true, driver.isEmpty() ? driver_ : driver))
        return fail(src.lastError());
    std::vector<int> map(fields_.size(), -1);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int j = src.fieldIndex(fields_[i].def.name);
        if (j >= 0 && fieldFamily(src.fields_[size_t(j)].def.type) == fieldFamily(fields_[i].def.type))
            map[i] = j;
    }
    std::vector<char> rec(rec_.length());
    std::int64_t last = 0;
    bool copied = true;
    const bool hideDeleted = deletedHidden();
    const bool scanned = src.scanRecords([&](std::int64_t recNo, const char *bytes) {
        if (bytes[0] == '*' && hideDeleted)
            return true;
        std::int64_t added = 0;
        if (!copyRecordFrom(src, bytes, map, rec) || !appendRecord(rec.data(), &added)) {
            copied = false;
            fail(QStringLiteral("%1 (Satz %2 von %3)").arg(error_).arg(recNo).arg(src.FileSpec()));
            return false;
        }
        // Appends in shared use lock each new record; bulk appends keep none.
        if (!file_->fileLocked())
            file_->unlockRecord(added);
        last = added;
        return true;
    });
    if (!scanned && copied)
        ok = fail(src.lastError());
    src.Close();
    Notify(kNotifyFileChange);
    if (last > 0) {
        ok = load(last) && ok;
        bof_ = false;
    }
    moved();
    return ok && copied && scanned;
}

bool Table::CopyDB(const QString &target)
{
    if (!Used())
        return false;
    bool ok = flushBuffer();
    QString err;
    // As COPY TO, the copy replaces an existing target.
    if (!Create(target, struct_, driver_, &err, IfExists::Replace))
        return fail(err);
    Table dst;
    dst.suspended_ = 1;
    if (!dst.Open(target, false, false, driver_))
        return fail(dst.lastError());
    std::vector<int> map(fields_.size());
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = int(i);
    const std::int64_t saved = rec_.recNo();
    const bool savedEof = atEnd();
    std::vector<char> rec(rec_.length());
    bool copied = goTopQuiet();
    while (copied && !atEnd()) {
        std::int64_t added = 0;
        if (!ensureRead()) {
            copied = false;  // the read's error stands
            break;
        }
        if (!dst.copyRecordFrom(*this, rec_.asRead().data(), map, rec) || !dst.appendRecord(rec.data(), &added)) {
            copied = fail(dst.lastError());
            break;
        }
        copied = stepQuiet(1);
    }
    if (!dst.Close() && copied)
        copied = fail(dst.lastError());
    if (savedEof)
        toEof();
    else
        load(saved);
    return ok && copied;
}

// ---------------------------------------------------------------------------
// Locks

bool Table::RLock(std::int64_t recNo)
{
    if (!Used())
        return false;
    std::int64_t target = recNo;
    if (recNo == 0) {
        if (atEnd())
            return fail(
                QStringLiteral("Die Datei %1 steht am Dateiende; es gibt keinen Satz zum Sperren.").arg(FileSpec()));
        // A deferred append is made now: there is no record to lock before.
        if (rec_.state() == CurrentRecord::State::Appended && !writeBuffer())
            return false;
        target = rec_.recNo();
        if (!file_->fileLocked())
            for (std::int64_t r : file_->lockedRecords())
                if (r != target)
                    file_->unlockRecord(r);
    } else if (recNo < 1 || recNo > RecCount()) {
        return fail(QStringLiteral("Den Satz %1 gibt es in der Datei %2 nicht.").arg(recNo).arg(FileSpec()));
    }
    const bool heldBefore = file_->isLocked(target);
    if (!file_->lockRecord(target))
        return fail(QStringLiteral("Der Satz %1 der Datei %2 ist von einem anderen Benutzer gesperrt.")
                        .arg(target)
                        .arg(FileSpec()));
    rec_.lockTaken(target);
    if (target != rec_.recNo() || reloadLocked())
        return true;
    // A caller told no does not unlock: a lock taken here for a record that
    // cannot be read goes back, lest it refuse everybody else until the close.
    if (!heldBefore) {
        file_->unlockRecord(target);
        rec_.locksChanged(stillHeld());
    }
    return false;
}

// Under a new lock the record is read again, so changes are made to what the
// file holds now: what this handle put since its last write is laid over it,
// as a write would. The clients hear of it when it differs from what they saw.
// In exclusive use nobody else writes; a pending append is not in the file.
bool Table::reloadLocked()
{
    const CurrentRecord::State state = rec_.state();
    if (file_->exclusive() || state == CurrentRecord::State::AtEnd || state == CurrentRecord::State::Appended)
        return true;
    const std::int64_t recNo = rec_.recNo();
    if (state != CurrentRecord::State::Changed) {
        const bool seen = state != CurrentRecord::State::NotRead;
        if (seen)
            fresh_ = rec_.asRead();
        if (!load(recNo))
            return false;
        if (!ensureRead()) {
            toEof();
            return false;
        }
        if (seen && fresh_ != rec_.asRead())
            moved();
        return true;
    }
    QString err;
    fresh_.resize(rec_.length());
    if (!file_->read(recNo, fresh_.data(), &err))
        return fail(err);
    if (rec_.readUnderLock(fresh_, merged_, file_->isLocked(recNo)))
        moved();
    return true;
}

bool Table::FLock()
{
    if (!Used())
        return false;
    const bool heldBefore = file_->fileLocked();
    const std::vector<std::int64_t> recordsBefore = file_->lockedRecords();
    if (!file_->lockFile())
        return fail(QStringLiteral("Die Datei %1 kann nicht gesperrt werden; ein anderer Benutzer hält Sperren darauf.")
                        .arg(FileSpec()));
    if (reloadLocked())
        return true;
    // As with a record lock: a caller told no does not unlock, so a file lock
    // taken here goes back; the record locks held before it stay.
    if (!heldBefore) {
        file_->giveBackFileLock(recordsBefore);
        rec_.locksChanged(stillHeld());
    }
    return false;
}

bool Table::Unlock(std::int64_t recNo)
{
    if (!Used())
        return false;
    // A change is written while its lock is still held.
    const bool ok = writeBuffer();
    if (recNo == 0)
        file_->unlockAll();
    else
        file_->unlockRecord(recNo);
    rec_.locksChanged(stillHeld());
    return ok;
}

bool Table::isLocked(std::int64_t recNo) const
{
    if (!Used())
        return false;
    return file_->isLocked(recNo == 0 ? rec_.recNo() : recNo) || file_->exclusive();
}

bool Table::lockedByOthers() const
{
    return Used() && file_->lockedByOthers();
}

// ---------------------------------------------------------------------------
// Orders

int Table::addOrder(std::shared_ptr<Order> order)
{
    if (!Used() || !order)
        return 0;
    orders_.push_back(std::move(order));
    return int(orders_.size());
}

void Table::clearOrders()
{
    orders_.clear();
    indexFailure_.clear();
    current_ = 0;
    rec_.keyLost();
}

std::shared_ptr<Order> Table::order(int pos) const
{
    return pos >= 1 && pos <= int(orders_.size()) ? orders_[size_t(pos - 1)] : nullptr;
}

int Table::orderPos(const QString &name) const
{
    for (size_t i = 0; i < orders_.size(); ++i)
        if (equalsIgnoreCase(orders_[i]->name(), name.trimmed()))
            return int(i) + 1;
    return 0;
}

bool Table::SetOrder(int pos)
{
    if (!Used())
        return false;
    if (pos < 0 || pos > int(orders_.size())) {
        // No order is left controlling that was not asked for: a seek meant
        // for the missing one fails instead of searching another.
        current_ = 0;
        rec_.keyLost();
        return fail(QStringLiteral("Die Sortierung Nr. %1 gibt es für die Datei %2 nicht.").arg(pos).arg(FileSpec()));
    }
    current_ = pos;
    rec_.keyLost();
    return true;
}

bool Table::SetOrder(const QString &name)
{
    if (!Used())
        return false;
    const int pos = orderPos(name);
    if (pos == 0) {
        current_ = 0;  // as above
        rec_.keyLost();
        if (!indexFailure_.isEmpty())
            return fail(QStringLiteral("Die Sortierung %1 gibt es für die Datei %2 nicht: %3")
                            .arg(name, FileSpec(), indexFailure_));
        return fail(QStringLiteral("Die Sortierung %1 gibt es für die Datei %2 nicht.").arg(name, FileSpec()));
    }
    return SetOrder(pos);
}

bool Table::buildOrder(Order &order)
{
    if (!Used())
        return false;
    KeyList keys(order.keyWidth());
    keys.reserve(qsizetype(std::max<std::int64_t>(file_->count(), 0)));
    const bool scanned = scanRecords([&](std::int64_t recNo, const char *bytes) {
        order.keyInto(RecordView(*this, bytes, recNo), keys.appendBlank(std::uint32_t(recNo)));
        return true;
    });
    if (!scanned)
        return false;
    if (!order.rebuild(std::move(keys)))
        return fail(order.lastError());
    rec_.keyLost();
    return true;
}

bool Table::Seek(const Value &key, bool softSeek, bool last)
{
    if (!Used())
        return false;
    found_ = false;
    bool ok = flushBuffer();
    if (current_ == 0) {
        // Without its order a seek finds nothing; it must not leave the
        // caller on whatever record it stood on.
        bof_ = false;
        toEof();
        moved();
        // An index that could not be opened is why, when there was one.
        if (!indexFailure_.isEmpty())
            return fail(QStringLiteral("Für die Datei %1 ist keine Sortierung eingestellt: %2")
                            .arg(FileSpec(), indexFailure_));
        return fail(QStringLiteral("Für die Datei %1 ist keine Sortierung eingestellt.").arg(FileSpec()));
    }
    Order &o = *orders_[size_t(current_ - 1)];
    // The key sought and the entries found are written over buffers the
    // table keeps: a repeated seek allocates nothing.
    QByteArray &k = seekKey_;
    if (!o.seekKeyInto(key, k))
        return fail(QStringLiteral("Der Suchbegriff %1 passt nicht zum Schlüssel der Sortierung %2 der Datei %3.")
                        .arg(key.debugString(), o.name(), FileSpec()));
    bof_ = false;
    ok = refreshOrder() && ok;
    QString err;
    if (!file_->refreshCount(&err))
        ok = fail(err);
    std::int64_t limit = walkLimit(file_->count());
    // From the entry in curKey_ and recNo on: the first visible record.
    std::int64_t recNo = 0;
    auto settle = [&](bool at, bool forward, bool withinKey) {
        for (; at; at = o.step(forward, curKey_, recNo)) {
            if (--limit < 0 || (withinKey && !hasPrefix(curKey_, k)))
                break;
            if (!load(recNo))
                return false;
            if (!atEnd())
                rec_.keyFound();
            if (visible())
                return true;
        }
        return false;
    };
    const bool start = o.seekTo(k, last, curKey_, recNo);
    if (!start && !o.lastError().isEmpty())
        ok = fail(o.lastError());  // the order failed: nothing is found
    bool onRecord;
    if (last && start && hasPrefix(curKey_, k)) {
        assignKeyBytes(seekFound_, curKey_);
        const std::int64_t startRecNo = recNo;
        onRecord = settle(true, false, true);
        if (!onRecord) {
            assignKeyBytes(curKey_, seekFound_);
            recNo = startRecNo;
            onRecord = settle(o.step(true, curKey_, recNo), true, false);
        }
    } else {
        onRecord = settle(start, true, false);
    }
    found_ = onRecord && hasPrefix(curKey_, k);
    if (!onRecord || (!found_ && !softSeek))
        toEof();
    if (limit < 0)
        ok = fail(QStringLiteral("Die Sortierung %1 der Datei %2 ist beschädigt.").arg(o.name(), FileSpec()));
    moved();
    return ok && found_;
}

bool Table::scanRecords(const std::function<bool(std::int64_t, const char *)> &visit)
{
    if (!Used())
        return false;
    bool ok = flushBuffer();
    QString err;
    if (!file_->refreshCount(&err))
        return fail(err);
    const std::int64_t len = file_->recordLength();
    const std::int64_t chunk = std::max<std::int64_t>(1, kScanChunkBytes / len);
    const std::int64_t count = file_->count();
    std::vector<char> block(size_t(std::min(chunk, std::max<std::int64_t>(count, 1)) * len));
    for (std::int64_t first = 1; first <= count; first += chunk) {
        const std::int64_t n = std::min(chunk, count - first + 1);
        if (!file_->readRange(first, n, block.data(), &err))
            return fail(err);
        for (std::int64_t i = 0; i < n; ++i)
            if (!visit(first + i, block.data() + i * len))
                return ok;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Notification

void Table::bindClient(TableClient *client)
{
    if (client && std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void Table::unbindClient(TableClient *client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

Value Table::Notify(int code, const Value &arg)
{
    if (suspended_ > 0 || clients_.empty())
        return {};
    Value answer;
    const std::vector<TableClient *> clients = clients_;  // a client may unbind while it is told
    for (TableClient *c : clients) {
        if (std::find(clients_.begin(), clients_.end(), c) == clients_.end())
            continue;
        Value v = c->Notify(code, arg);
        if (!v.isNil())
            answer = std::move(v);
    }
    return answer;
}

}  // namespace platform::xbase
