#include "indexorder.h"

#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <array>
#include <optional>
#include <sys/stat.h>

namespace platform::xbase {

namespace {
bool hasExtension(const QString &name)
{
    const QString file = fileNamePart(name);
    return file.lastIndexOf(QLatin1Char('.')) > 0;
}

QString upperBaseName(const QString &path)
{
    QString file = fileNamePart(path);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        file.truncate(dot);
    return upperCp1252(file);
}

// The structural bag's file name: the table's base name as its file has it
// (other programs look for exactly that), the extension in the case of the
// table's own, as for memo files.
QString structuralBagName(const QString &tablePath)
{
    const QString file = fileNamePart(tablePath);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? file.mid(dot + 1) : QString();
    return (dot > 0 ? file.left(dot) : file) +
           (!ext.isEmpty() && ext == ext.toLower() ? QStringLiteral(".cdx") : QStringLiteral(".CDX"));
}

bool isBagPath(const QString &path)
{
    return path.endsWith(QLatin1String(".CDX"), Qt::CaseInsensitive);
}

bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

ExpressionRef compileKey(const Table &table, const QString &text, const QString &indexFile, QString *error)
{
    ExprError e;
    ExpressionRef key = Expression::compile(text, &table, &e);
    if (!key)
        setError(error, QStringLiteral("Der Schlüssel \"%1\" der Indexdatei %2 passt nicht zur Datei %3: %4")
                            .arg(text, indexFile, table.FileSpec(), e.message));
    return key;
}

// Every open index order of the table that lives in path.
std::vector<int> ordersIn(const Table &table, const QString &path)
{
    std::vector<int> out;
    for (int i = 1; i <= table.orderCount(); ++i) {
        auto o = std::dynamic_pointer_cast<IndexOrder>(table.order(i));
        if (o && equalsIgnoreCase(o->filePath(), path))
            out.push_back(i);
    }
    return out;
}

std::shared_ptr<CdxBag> openBagOf(const Table &table, const QString &path)
{
    for (int pos : ordersIn(table, path))
        if (auto o = std::dynamic_pointer_cast<CdxOrder>(table.order(pos)))
            return o->bag();
    return {};
}

// Holds the table for this handle alone while an index file of it is
// replaced: a program that has the table open would go on with the old file.
// A table opened exclusively is held so already.
class TableAlone {
public:
    explicit TableAlone(Table &table, bool needed = true) : table_(table)
    {
        began_ = needed && table.isShared();
        held_ = !began_ || table.beginExclusiveUse();
        began_ = began_ && held_;
    }
    ~TableAlone()
    {
        if (began_)
            table_.endExclusiveUse();
    }
    TableAlone(const TableAlone &) = delete;
    TableAlone &operator=(const TableAlone &) = delete;
    bool held() const { return held_; }
    bool refused(QString *error, const QString &index) const
    {
        if (!table_.Used())  // another program took the file meanwhile
            return setError(error, table_.lastError());
        return setError(error, QStringLiteral("Die Indexdatei %1 kann nicht erneuert werden, solange ein anderes "
                                              "Programm die Datei %2 geöffnet hat.")
                                   .arg(index, table_.FileSpec()));
    }

private:
    Table &table_;
    bool began_ = false;
    bool held_ = false;
};

// Rebuilds an order whose file no longer fits the table. In shared use the
// counts may differ only because other handles append meanwhile: each writes
// a record before its key and holds the record's lock until the key is in.
// While anybody holds a lock the index is taken as it is. With no lock held,
// every record counted before has its key and every key counted has its
// record, so counts between those bounds fit. Only counts outside them are
// checked again under the file lock; taking it just to look would make a
// concurrent append fail.
bool rebuildIfStale(Table &table, IndexOrder &order, int fileKeyWidth, QString *error)
{
    const bool widthFits = fileKeyWidth == order.keyWidth();
    if (widthFits && order.keyCount() == table.RecCount())
        return true;
    bool locked = false;
    if (widthFits && table.isShared()) {
        const std::int64_t records = table.RecCount();
        if (table.lockedByOthers())
            return true;
        const std::int64_t keys = order.keyCount();
        if (keys >= records && keys <= table.RecCount())
            return true;
        if (!table.FLock())
            return true;
        locked = true;
        if (order.keyCount() == table.RecCount()) {
            table.Unlock();
            return true;
        }
    }
    bool ok = true;
    FileClaim claim;
    if (auto *ntx = dynamic_cast<NtxOrder *>(&order)) {
        // An NTX order is rebuilt as a new file renamed over the old one,
        // under a claim on that file alone: a program that has the table open
        // but not the index does not read it, one that has the index open
        // would go on with the old file, so it refuses. This handle lets go
        // of the file first; this program's tables that have it open let go
        // and open the new one once it is in place.
        ntx->closeFile();
        claim.add({order.filePath()});
        // What an earlier rebuild cut short left beside it goes first.
        if (claim.ok())
            eraseLeftoverTemps({order.filePath()});
        if (!claim.ok()) {
            ntx->reopenFile();
            ok = setError(error, QStringLiteral("Die Indexdatei %1 passt nicht zur Datei %2 und kann nicht erneuert "
                                                "werden.\r\n%3")
                                     .arg(order.filePath(), table.FileSpec(), claim.result().message));
        }
    }
    if (ok)
        ok = table.buildOrder(order) || setError(error, table.lastError());
    claim.release();
    if (locked)
        table.Unlock();
    return ok;
}

CdxShare shareOf(const Table &table)
{
    return table.isShared() ? CdxShare::Shared : CdxShare::Exclusive;
}

bool addNtx(Table &table, const QString &path, QString *error, int *added)
{
    NtxOpenOptions options;
    options.exclusive = !table.isShared();
    options.readOnly = table.isReadOnly();
    QString err;
    std::unique_ptr<NtxIndex> index = NtxIndex::open(path, options, &err);
    bool damaged = false;
    if (!index) {
        // Damaged: rebuilt (renamed over the old file) only when nobody else
        // can have it open and we may write; else the open fails.
        if (table.isShared() || table.isReadOnly())
            return setError(error, err);
        // Learn the key expression from the header if it can be read.
        options.verify = false;
        index = NtxIndex::open(path, options, nullptr);
        damaged = true;
        if (!index)
            return setError(error, err);
    }
    ExpressionRef key = compileKey(table, index->keyExpression(), path, error);
    if (!key)
        return false;
    // A damaged file is rebuilt whatever its counts say.
    const int width = damaged ? -1 : index->keyWidth();
    if (table.isReadOnly() && (width != key->width() || index->count() != table.RecCount()))
        return setError(error, QStringLiteral("Die Indexdatei %1 passt nicht zur Datei %2 und kann nur zum Lesen "
                                              "geöffnet nicht erneuert werden.")
                                   .arg(path, table.FileSpec()));
    auto order = std::make_shared<NtxOrder>(std::move(index), key);
    if (!rebuildIfStale(table, *order, width, error))
        return false;
    *added = table.addOrder(order);
    return true;
}

bool isBinaryKeyType(const Expression &key)
{
    return key.type() == Expression::Type::Numeric || key.type() == Expression::Type::Date;
}

// CDX tags keep numeric and date keys as 8-byte binary numbers; this engine
// kept their text before, and such tags stay as they are. The text form is
// known by a width other than 8, or else by its first key: the binary form of
// any number but an absurdly large negative one begins with a byte that no
// key text begins with. An empty tag takes the binary form. The tag is set
// to the form found; false when it cannot be read.
bool chooseKeyForm(CdxTag *tag, const Expression &key)
{
    if (!isBinaryKeyType(key) || tag->keyWidth() != kCdxBinaryKeyWidth)
        return true;
    if (tag->setBinaryKeys(true) != CdxStatus::Ok)
        return false;
    if (key.width() != kCdxBinaryKeyWidth)
        return true;
    // Leaves read as binary keep text keys in order too (a text key's
    // trailing blanks come back as zeros, below any byte that follows them),
    // while binary keys read as text may not be.
    CdxCursor c(tag);
    const CdxStatus first = c.first();
    if (first == CdxStatus::Failed)
        return false;
    if (first == CdxStatus::NotFound)
        return true;
    const QByteArrayView k = c.key();
    const char b = k[0];
    // All zeros: a text key of blanks only (as binary that would be no number).
    const bool blank = std::all_of(k.begin(), k.end(), [](char ch) { return ch == 0; });
    const bool text = blank || b == ' ' || b == '*' || b == '-' || b == '.' || (b >= '0' && b <= '9');
    return !text || tag->setBinaryKeys(false) == CdxStatus::Ok;
}

bool addBag(Table &table, const QString &path, QString *error, int *added)
{
    CdxError err;
    std::shared_ptr<CdxBag> bag = CdxBag::open(path, shareOf(table), &err, table.isReadOnly());
    if (!bag || bag->isDamaged())
        return setError(error, bag ? bag->error().message : err.message);
    for (CdxTag *tag : bag->tags()) {
        QString why;
        ExpressionRef key = compileKey(table, tag->keyExpression(), path, &why);
        if (!key && tag->isMaintainable())
            return setError(error, why);
        // A tag this engine cannot keep up to date is left out rather than
        // served stale, and the table stays unchanged so that the tag stays right.
        if (!key || !tag->isMaintainable()) {
            table.refuseWrites(QStringLiteral("Die Datei %1 kann nicht geändert werden: die Sortierung %2 der "
                                              "Indexdatei %3 kann dieses Programm nicht pflegen.")
                                   .arg(table.FileSpec(), tag->name(), path));
            continue;
        }
        if (!chooseKeyForm(tag, *key))
            return setError(error, bag->error().message);
        auto order = std::make_shared<CdxOrder>(bag, tag, key);
        // A table whose header count is damaged opens read-only: a tag that
        // does not fit it cannot be rebuilt and is left out, so no seek
        // goes through it (the table names the damage).
        if (!table.openWarning().isEmpty() && order->keyCount() != table.RecCount())
            continue;
        if (!rebuildIfStale(table, *order, tag->keyWidth(), error))
            return false;
        const int pos = table.addOrder(order);
        if (*added == 0)
            *added = pos;
    }
    return true;
}
}  // namespace

// Text straight into key bytes, cp1252, at most width of them; answers how
// many were written. Every record of a table passes here when an order on a
// computed key is built.
static qsizetype encodeKeyText(const QString &text, qsizetype width, char *out)
{
    const qsizetype n = std::min(text.size(), width);
    const QChar *in = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (hasOwnByte(c)) {
            out[i] = char(c);
        } else {
            const int b = cp1252Byte(in[i]);
            out[i] = b >= 0 ? char(b) : '?';
        }
    }
    return n;
}

// Text as a key of the given width: one allocation per key.
static QByteArray textKey(const QString &text, qsizetype width, bool pad)
{
    QByteArray bytes(pad ? width : std::min(text.size(), width), ' ');
    encodeKeyText(text, width, bytes.data());
    return bytes;
}

QByteArray indexKeyBytes(const Expression &key, const Value &value, bool pad)
{
    QByteArray bytes;
    switch (key.type()) {
    case Expression::Type::Character: return textKey(value.toString(), key.width(), pad);
    case Expression::Type::Numeric: bytes = Str(value.toNumber(), key.width(), key.decimals()).toLatin1(); break;
    case Expression::Type::Date: bytes = DToS(value.toDate().date).toLatin1(); break;
    case Expression::Type::Logic: bytes = value.toLogic() ? "T" : "F"; break;
    }
    const qsizetype width = key.width();
    if (bytes.size() > width)
        bytes.truncate(width);
    else if (pad && bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), ' '));
    return bytes;
}

// The number a numeric or date value stands for in a binary key.
static double binaryKeyNumber(const Value &value)
{
    if (value.isDate()) {
        const Date d = value.toDate();
        return d.isEmpty() ? 0 : double(d.date.toJulianDay());
    }
    return value.toNumber();
}

void IndexOrder::keyInto(const ExprRecord &record, char *out) const
{
    if (binary_) {
        cdxBinaryKey(binaryKeyNumber(key_->evaluate(record)), out);
        return;
    }
    const qsizetype width = key_->width();
    if (key_->hasByteForm()) {
        if (const char *bytes = record.recordBytes()) {
            key_->writeBytes(bytes, out);
            return;
        }
    }
    const Value value = key_->evaluate(record);
    if (key_->type() == Expression::Type::Character) {
        const qsizetype n = encodeKeyText(value.toString(), width, out);
        std::memset(out + n, ' ', size_t(width - n));
        return;
    }
    const QByteArray bytes = indexKeyBytes(*key_, value);
    std::memcpy(out, bytes.constData(), size_t(width));
}

// Text as a partial key (no padding) written over out.
static void textKeyInto(const QString &text, qsizetype width, QByteArray &out)
{
    // A seek key mostly has the length of the last one: resize() would be
    // a call into the library for nothing.
    if (const qsizetype n = std::min(text.size(), width); out.size() != n)
        out.resize(n);
    encodeKeyText(text, width, out.data());
}

bool IndexOrder::seekKeyInto(const Value &value, QByteArray &out) const
{
    if (binary_) {
        if (key_->type() == Expression::Type::Numeric ? value.isNumeric() : value.isDate()) {
            out.resize(kCdxBinaryKeyWidth);
            cdxBinaryKey(binaryKeyNumber(value), out.data());
            return true;
        }
        // A date as DTOS() text: empty finds any key, like an empty text.
        if (key_->type() != Expression::Type::Date || !value.isString())
            return false;
        const QString text = value.toString();
        if (text.isEmpty()) {
            out.resize(0);
            return true;
        }
        const QDate d = SToD(text);
        if (!d.isValid())
            return false;
        out.resize(kCdxBinaryKeyWidth);
        cdxBinaryKey(double(d.toJulianDay()), out.data());
        return true;
    }
    switch (key_->type()) {
    case Expression::Type::Character:
        if (!value.isString())
            return false;
        textKeyInto(*value.stringIf(), key_->width(), out);
        return true;
    case Expression::Type::Numeric:
        if (!value.isNumeric())
            return false;
        break;
    case Expression::Type::Date:
        if (value.isString()) {
            textKeyInto(value.toString(), key_->width(), out);
            return true;
        }
        if (!value.isDate())
            return false;
        break;
    case Expression::Type::Logic:
        if (!value.isLogic())
            return false;
        break;
    }
    out = indexKeyBytes(*key_, value);
    return true;
}

// --- NTX ---------------------------------------------------------------------

NtxOrder::NtxOrder(std::unique_ptr<NtxIndex> index, ExpressionRef key)
    : IndexOrder(std::move(key)),
      index_(std::move(index)),
      path_(index_->path()),
      exclusive_(index_->isExclusive()),
      readOnly_(index_->isReadOnly())
{
}

QString NtxOrder::name() const
{
    return upperBaseName(path_);
}

QString NtxOrder::filePath() const
{
    return path_;
}

int NtxOrder::descriptor() const
{
    return index_ ? index_->descriptor() : -1;
}

OrderPosition NtxOrder::here() const
{
    if (!index_ || !index_->atEntry())
        return {};
    return {index_->currentKey(), index_->currentRecNo()};
}

OrderPosition NtxOrder::first()
{
    if (index_ && !index_->first() && index_->hasError())
        fail(index_->errorString());
    return here();
}

OrderPosition NtxOrder::last()
{
    if (index_ && !index_->last() && index_->hasError())
        fail(index_->errorString());
    return here();
}

bool NtxOrder::standsOn(const QByteArray &key, std::int64_t recNo) const
{
    return index_->atEntry() && index_->currentRecNo() == quint32(recNo) && index_->currentKey() == key;
}

bool NtxOrder::step(bool forward, QByteArray &key, std::int64_t &recNo)
{
    if (!index_)
        return false;
    // A walk in order finds the cursor where the last step left it.
    if (standsOn(key, recNo)) {
        if (forward)
            index_->next();
        else
            index_->prev();
    } else {
        const NtxIndex::Seek s = index_->seekEntry(key, quint32(recNo));
        if (forward) {
            if (s == NtxIndex::Seek::Eof)
                return false;
            if (s == NtxIndex::Seek::Found)
                index_->next();
        } else if (s == NtxIndex::Seek::Eof) {
            index_->last();  // everything is before the entry
        } else {
            index_->prev();
        }
    }
    if (!index_->atEntry())
        return false;
    assignKeyBytes(key, index_->currentKey());
    recNo = index_->currentRecNo();
    return true;
}

std::int64_t NtxOrder::recNoAhead(bool forward, int distance) const
{
    return index_ ? index_->recNoAhead(forward ? distance : -distance) : 0;
}

bool NtxOrder::seekTo(QByteArrayView key, bool last, QByteArray &found, std::int64_t &recNo)
{
    if (!index_)
        return fail(QStringLiteral("Die Indexdatei %1 ist nicht geöffnet.").arg(path_));
    error_.clear();
    const NtxIndex::Seek s = last ? index_->seekLast(key) : index_->seek(key);
    if (index_->hasError())
        fail(index_->errorString());
    if (s == NtxIndex::Seek::Eof || !index_->atEntry())
        return false;
    assignKeyBytes(found, index_->currentKey());
    recNo = index_->currentRecNo();
    return true;
}

std::int64_t NtxOrder::keyCount()
{
    return index_ ? index_->count() : -1;
}

bool NtxOrder::keyAdded(const QByteArray &key, std::int64_t recNo)
{
    if (!index_)
        return fail(QStringLiteral("Die Indexdatei %1 ist nicht geöffnet.").arg(path_));
    if (!index_->insert(key, quint32(recNo)) && index_->hasError())
        return fail(index_->errorString());
    return true;
}

bool NtxOrder::keyRemoved(const QByteArray &key, std::int64_t recNo)
{
    if (!index_)
        return fail(QStringLiteral("Die Indexdatei %1 ist nicht geöffnet.").arg(path_));
    return index_->remove(key, quint32(recNo)) || !index_->hasError() || fail(index_->errorString());
}

bool NtxOrder::keyChanged(const QByteArray &oldKey, const QByteArray &newKey, std::int64_t recNo)
{
    if (!index_)
        return fail(QStringLiteral("Die Indexdatei %1 ist nicht geöffnet.").arg(path_));
    bool ok;
    {
        NtxIndex::Section section(*index_, true);
        if (!section.ok())
            return fail(index_->errorString());
        ok = (index_->remove(oldKey, quint32(recNo)) || !index_->hasError()) && keyAdded(newKey, recNo);
    }
    // The section's writes reach the file as it ends, and may fail there.
    if (ok && index_->hasError())
        return fail(index_->errorString());
    return ok || fail(index_->errorString());
}

bool NtxOrder::reread()
{
    return !index_ || index_->reread() || fail(index_->errorString());
}

bool NtxOrder::reopenFile()
{
    NtxOpenOptions reopen;
    reopen.exclusive = exclusive_;
    reopen.readOnly = readOnly_;
    reopen.verify = false;
    index_ = NtxIndex::open(path_, reopen, nullptr);
    return index_ != nullptr;
}

bool NtxOrder::rebuild(KeyList keys)
{
    // The file is replaced: our own handle must let go of it first.
    closeFile();
    NtxCreateOptions options;
    options.exclusive = exclusive_;
    options.keyDecimals = key_->decimals();
    QString err;
    index_ = NtxIndex::create(path_, key_->text(), keys, options, &err);
    if (index_)
        return true;
    reopenFile();
    return fail(err);
}

// --- CDX ---------------------------------------------------------------------

CdxOrder::CdxOrder(std::shared_ptr<CdxBag> bag, CdxTag *tag, ExpressionRef key)
    : IndexOrder(std::move(key), tag->hasBinaryKeys()), bag_(std::move(bag)), tag_(tag), name_(tag->name()), cursor_(tag)
{
}

QString CdxOrder::filePath() const
{
    return bag_->path();
}

int CdxOrder::descriptor() const
{
    return bag_->descriptor();
}

bool CdxOrder::failed(CdxStatus s)
{
    if (s == CdxStatus::Failed)
        return !fail(bag_->error().message);
    return false;
}

OrderPosition CdxOrder::here() const
{
    if (!cursor_.isValid())
        return {};
    return {QByteArray(cursor_.key().data(), cursor_.key().size()), cursor_.recno()};
}

OrderPosition CdxOrder::first()
{
    failed(cursor_.first());
    return here();
}

OrderPosition CdxOrder::last()
{
    failed(cursor_.last());
    return here();
}

bool CdxOrder::standsOn(const QByteArray &key, std::int64_t recNo) const
{
    return cursor_.isValid() && cursor_.recno() == std::uint32_t(recNo) && cursor_.key() == QByteArrayView(key);
}

bool CdxOrder::step(bool forward, QByteArray &key, std::int64_t &recNo)
{
    if (standsOn(key, recNo)) {
        failed(forward ? cursor_.next() : cursor_.prev());
    } else {
        const CdxStatus s = cursor_.seekEntry(key, std::uint32_t(recNo));
        if (forward) {
            if (s == CdxStatus::Ok)
                failed(cursor_.next());
            else
                failed(s);
        } else if (!failed(s)) {
            // On the entry's successor (or past the end): one step back is
            // the predecessor in every case.
            failed(cursor_.prev());
        }
    }
    if (!cursor_.isValid())
        return false;
    assignKeyBytes(key, cursor_.key());
    recNo = cursor_.recno();
    return true;
}

std::int64_t CdxOrder::recNoAhead(bool forward, int distance) const
{
    return cursor_.recnoAhead(forward ? distance : -distance);
}

bool CdxOrder::seekTo(QByteArrayView key, bool last, QByteArray &found, std::int64_t &recNo)
{
    // A failed seek finds nothing, wherever the cursor was left.
    error_.clear();
    CdxStatus s = cursor_.seek(key);
    if (failed(s))
        return false;
    if (last && s == CdxStatus::Ok) {
        // The last entry with the prefix is the one before the first entry
        // above every key that begins with it.
        qsizetype n = key.size();
        while (n > 0 && static_cast<unsigned char>(key[n - 1]) == 0xFF)
            --n;
        if (n == 0) {
            s = cursor_.last();
        } else {
            std::array<char, kCdxMaxKeyWidth> above;
            n = std::min<qsizetype>(n, kCdxMaxKeyWidth);
            std::memcpy(above.data(), key.data(), size_t(n));
            above[size_t(n - 1)] = char(static_cast<unsigned char>(above[size_t(n - 1)]) + 1);
            s = cursor_.seek(QByteArrayView(above.data(), n));
            if (!failed(s))
                s = cursor_.prev();
        }
        if (failed(s))
            return false;
    }
    if (!cursor_.isValid())
        return false;
    assignKeyBytes(found, cursor_.key());
    recNo = cursor_.recno();
    return true;
}

std::int64_t CdxOrder::keyCount()
{
    std::int64_t n = -1;
    return tag_->count(&n) == CdxStatus::Ok ? n : -1;
}

bool CdxOrder::keyAdded(const QByteArray &key, std::int64_t recNo)
{
    return !failed(tag_->insert(key, std::uint32_t(recNo)));
}

bool CdxOrder::keyRemoved(const QByteArray &key, std::int64_t recNo)
{
    return !failed(tag_->remove(key, std::uint32_t(recNo)));
}

bool CdxOrder::keyChanged(const QByteArray &oldKey, const QByteArray &newKey, std::int64_t recNo)
{
    const bool locked = !bag_->isExclusive() && bag_->lock(true) == CdxStatus::Ok;
    const bool removed = !failed(tag_->remove(oldKey, std::uint32_t(recNo)));
    const bool ok = removed && keyAdded(newKey, recNo);
    if (removed && !ok)
        tag_->insert(oldKey, std::uint32_t(recNo));  // back where it was: it fitted there
    if (locked)
        bag_->unlock();
    return ok;
}

bool CdxOrder::rebuild(KeyList keys)
{
    CdxTag *tag = nullptr;
    if (failed(bag_->addTag(name_, key_->text(), keys, &tag, binary_)) || !tag)
        return false;
    tag_ = tag;
    cursor_ = CdxCursor(tag_);
    return true;
}

bool CdxOrder::reread()
{
    return !failed(bag_->reread());
}

bool CdxOrder::flush()
{
    return !failed(bag_->flush());
}

// --- index files of a table --------------------------------------------------

QString indexExtension(const Table &table)
{
    return table.driver().compare(QLatin1String("DBFCDX"), Qt::CaseInsensitive) == 0 ? QStringLiteral(".CDX")
                                                                                    : QStringLiteral(".NTX");
}

QString indexPath(const Table &table, const QString &file, const QString &ext)
{
    QString name = file.trimmed();
    if (!hasExtension(name))
        name += ext;
    if (name.startsWith(QLatin1Char('/')))
        return resolvePath(name);
    return resolveIn(folderPart(table.FileSpec()), name);
}

bool SetIndex(Table &table, const QString &file, QString *error)
{
    if (!table.Used())
        return setError(error, QStringLiteral("Die Tabelle ist nicht geöffnet."));
    const QString path = indexPath(table, file, indexExtension(table));
    QString why;
    int added = 0;
    bool ok;
    if (!fileExists(path)) {
        why = QStringLiteral("Die Indexdatei %1 gibt es nicht.").arg(path);
        ok = false;
    } else if (!ordersIn(table, path).empty()) {
        return true;  // open already
    } else {
        ok = isBagPath(path) ? addBag(table, path, &why, &added) : addNtx(table, path, &why, &added);
    }
    if (!ok) {
        table.noteIndexFailure(why);
        return setError(error, why);
    }
    if (added > 0 && table.currentOrder() == 0)
        table.SetOrder(added);
    return true;
}

bool CreateIndex(Table &table, const QString &file, const QString &keyExpression, QString *error)
{
    if (!table.Used())
        return setError(error, QStringLiteral("Die Tabelle ist nicht geöffnet."));
    const QString path = indexPath(table, file, indexExtension(table));
    if (isBagPath(path))
        return CreateOrder(table, upperBaseName(path), path, keyExpression, error);
    ExpressionRef key = compileKey(table, keyExpression, path, error);
    if (!key)
        return false;
    NtxCreateOptions options;
    options.exclusive = !table.isShared();
    options.keyDecimals = key->decimals();
    // A refusal leaves the table's orders as they were.
    const TableAlone alone(table, fileExists(path));
    if (!alone.held())
        return alone.refused(error, path);
    ClearIndex(table);
    QString err;
    std::unique_ptr<NtxIndex> index = NtxIndex::create(path, key->text(), NtxKeys(key->width()), options, &err);
    if (!index)
        return setError(error, err);
    auto order = std::make_shared<NtxOrder>(std::move(index), key);
    const int pos = table.addOrder(order);
    if (!table.buildOrder(*order))
        return setError(error, table.lastError());
    table.SetOrder(pos);
    return true;
}

bool CreateOrder(Table &table, const QString &tag, const QString &bag, const QString &keyExpression, QString *error)
{
    if (!table.Used())
        return setError(error, QStringLiteral("Die Tabelle ist nicht geöffnet."));
    const QString path = indexPath(table, bag.trimmed().isEmpty() ? structuralBagName(table.FileSpec()) : bag,
                                   QStringLiteral(".CDX"));
    const QString name = upperCp1252(tag.trimmed());
    if (name.isEmpty() || name.size() > kCdxMaxTagName)
        return setError(error, QStringLiteral("Der Name \"%1\" taugt nicht als Sortierung in %2.").arg(tag, path));
    ExpressionRef key = compileKey(table, keyExpression, path, error);
    if (!key)
        return false;
    if (key->width() > kCdxMaxKeyWidth)
        return setError(error, QStringLiteral("Der Schlüssel \"%1\" ist für die Indexdatei %2 zu lang.")
                                   .arg(keyExpression, path));
    const bool binary = isBinaryKeyType(*key);
    // A tag of that name that is open already is rebuilt in place.
    for (int pos : ordersIn(table, path)) {
        auto o = std::dynamic_pointer_cast<CdxOrder>(table.order(pos));
        if (o && o->name() == name && o->keyExpression() == key->text() && o->hasBinaryKeys() == binary) {
            if (!table.buildOrder(*o))
                return setError(error, table.lastError());
            return table.SetOrder(pos) || setError(error, table.lastError());
        }
    }
    std::shared_ptr<CdxBag> b = openBagOf(table, path);
    const bool wasOpen = b != nullptr;
    if (!b) {
        CdxError err;
        if (fileExists(path))
            b = CdxBag::open(path, shareOf(table), &err);
        if (!b || b->isDamaged()) {
            // A damaged bag holds nothing worth keeping: make a new one.
            b.reset();
            const CdxShare share = shareOf(table);
            const TableAlone alone(table, fileExists(path));
            if (!alone.held())
                return alone.refused(error, path);
            b = CdxBag::create(path, share, &err);
        }
        if (!b)
            return setError(error, err.message);
    }
    CdxTag *created = nullptr;
    if (b->addTag(name, key->text(), CdxKeyList(binary ? kCdxBinaryKeyWidth : key->width()), &created, binary) !=
            CdxStatus::Ok ||
        !created)
        return setError(error, b->error().message);
    if (wasOpen) {
        // Orders of the same name from this bag go; the new one replaces them.
        std::vector<std::shared_ptr<Order>> keep;
        for (int i = 1; i <= table.orderCount(); ++i) {
            auto o = std::dynamic_pointer_cast<CdxOrder>(table.order(i));
            if (o && o->bag() == b && o->name() == name)
                continue;
            keep.push_back(table.order(i));
        }
        table.clearOrders();
        for (auto &o : keep)
            table.addOrder(o);
    }
    auto order = std::make_shared<CdxOrder>(b, created, key);
    const int pos = table.addOrder(order);
    if (!table.buildOrder(*order))
        return setError(error, table.lastError());
    if (!order->flush())
        return setError(error, order->lastError());
    table.SetOrder(pos);
    return true;
}

namespace {

// The file's time of last change in nanoseconds; nullopt when unknown.
std::optional<std::int64_t> changedAt(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

bool OrderFitsTable(Table &table, const QString &tag, const QString &keyExpression)
{
    const int pos = table.orderPos(tag.trimmed());
    auto order = pos > 0 ? std::dynamic_pointer_cast<IndexOrder>(table.order(pos)) : nullptr;
    if (!order)
        return false;
    const ExpressionRef key = compileKey(table, keyExpression, order->filePath(), nullptr);
    if (!key || order->keyExpression() != key->text() || order->hasBinaryKeys() != isBinaryKeyType(*key))
        return false;
    // Writers that keep the index write a key after its record, mostly in
    // the same tick of the file clock; a program that changes the table and
    // leaves the index alone leaves the table the newer file.
    const auto indexAt = changedAt(order->filePath());
    const auto tableAt = changedAt(table.FileSpec());
    return indexAt && tableAt && *indexAt >= *tableAt;
}

bool ClearIndex(Table &table)
{
    if (!table.Used())
        return false;
    for (int i = 1; i <= table.orderCount(); ++i)
        table.order(i)->flush();
    table.SetOrder(0);
    table.clearOrders();
    table.refuseWrites({});
    return true;
}

bool OpenStructuralBag(Table &table, QString *error)
{
    if (!table.Used() || indexExtension(table) != QLatin1String(".CDX"))
        return true;
    const QString path = indexPath(table, structuralBagName(table.FileSpec()), QStringLiteral(".CDX"));
    if (!fileExists(path))
        return true;
    // A bag whose check fails is not dropped or rebuilt: its tags' names and
    // key expressions live only in it, and a table changed without them would
    // leave the bag wrong for every other program. The open fails naming it.
    QString err;
    if (SetIndex(table, path, &err))
        return true;
    return setError(error, err);
}

QString structuralBagPath(const QString &table)
{
    return folderPart(table) + structuralBagName(table);
}

}  // namespace platform::xbase
