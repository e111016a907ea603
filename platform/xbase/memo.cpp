#include "memo.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/locks.h"

#include <cstring>

namespace platform::xbase {

namespace {
using namespace bytes;

constexpr std::uint32_t kFptText = 1;
constexpr int kFptBlockHeader = 8;
const char kDbtEnd[2] = {kEofMarker, kEofMarker};
}  // namespace

QByteArray MemoFile::emptyFile(MemoKind kind, int blockSize)
{
    QByteArray h(kMemoHeaderSize, '\0');
    if (kind == MemoKind::Fpt) {
        putBe32(h.data(), std::uint32_t((kMemoHeaderSize + blockSize - 1) / blockSize));
        h[6] = char((blockSize >> 8) & 0xFF);
        h[7] = char(blockSize & 0xFF);
    } else {
        putLe32(h.data(), 1);
        h[16] = 0x03;  // dBASE III memo file
    }
    return h;
}

std::unique_ptr<MemoFile> MemoFile::open(const QString &path, MemoKind kind, bool exclusive, bool readOnly,
                                         QString *errorText, bool *inUse)
{
    std::unique_ptr<MemoFile> m(new MemoFile);
    m->path_ = path;
    m->kind_ = kind;
    m->exclusive_ = exclusive;
    m->readOnly_ = readOnly;
    QString os;
    switch (m->file_.open(path, exclusive, !readOnly, &os)) {
    case FileHandle::OpenResult::Ok: break;
    case FileHandle::OpenResult::InUse:
        if (inUse)
            *inUse = true;
        *errorText = QStringLiteral("Die Memodatei %1 wird von einem anderen Benutzer exklusiv verwendet.").arg(path);
        return nullptr;
    case FileHandle::OpenResult::NotFound:
        *errorText = QStringLiteral("Die Memodatei %1 wurde nicht gefunden.").arg(path);
        return nullptr;
    case FileHandle::OpenResult::Failed:
        *errorText = QStringLiteral("Die Memodatei %1 kann nicht geöffnet werden: %2").arg(path, os);
        return nullptr;
    }
    char h[kMemoHeaderSize];
    const off_t size = m->file_.size();
    if (size < kMemoHeaderSize || !m->file_.readAt(0, h, sizeof h)) {
        *errorText = QStringLiteral("Die Memodatei %1 ist beschädigt: sie ist kürzer als ihr Kopf.").arg(path);
        return nullptr;
    }
    if (kind == MemoKind::Fpt) {
        m->blockSize_ = (static_cast<unsigned char>(h[6]) << 8) | static_cast<unsigned char>(h[7]);
        if (m->blockSize_ < 1) {
            *errorText = QStringLiteral("Die Memodatei %1 ist beschädigt: die Blockgröße ist 0.").arg(path);
            return nullptr;
        }
    }
    const std::uint32_t end = m->blocksFor(size);
    m->next_ = std::max(end, m->firstDataBlock());
    return m;
}

std::uint32_t MemoFile::firstDataBlock() const
{
    return blocksFor(kMemoHeaderSize);
}

std::uint32_t MemoFile::blocksFor(qint64 bytes) const
{
    return std::uint32_t(std::min<qint64>((bytes + blockSize_ - 1) / blockSize_, 0xFFFFFFFFll));
}

bool MemoFile::read(std::uint32_t block, QByteArray *out, QString *reason) const
{
    out->clear();
    if (block == 0)
        return true;
    if (block < firstDataBlock())
        return fail(reason, QStringLiteral("Der Memoverweis %1 zeigt in den Dateikopf.").arg(block));
    const off_t size = file_.size();
    const off_t offset = off_t(block) * blockSize_;
    if (size < 0 || offset >= size)
        return fail(reason, QStringLiteral("Der Memoverweis %1 zeigt hinter das Dateiende.").arg(block));
    return kind_ == MemoKind::Fpt ? readFpt(offset, size, out, reason) : readDbt(offset, size, out, reason);
}

bool MemoFile::readFpt(off_t offset, off_t size, QByteArray *out, QString *reason) const
{
    char bh[kFptBlockHeader];
    if (offset + kFptBlockHeader > size || !file_.readAt(offset, bh, sizeof bh))
        return fail(reason, QStringLiteral("Der Memoblock bei Byte %1 ist abgeschnitten.").arg(offset));
    const qint64 length = be32(bh + 4);
    if (length > size - offset - kFptBlockHeader || length > kMaxMemoSize)
        return fail(
            reason, QStringLiteral("Die Memolänge %1 bei Byte %2 reicht über das Dateiende.").arg(length).arg(offset));
    out->resize(length);
    if (length > 0 && !file_.readAt(offset + kFptBlockHeader, out->data(), size_t(length))) {
        out->clear();
        return fail(reason, QStringLiteral("Der Memoblock bei Byte %1 kann nicht gelesen werden.").arg(offset));
    }
    return true;
}

bool MemoFile::readDbt(off_t offset, off_t size, QByteArray *out, QString *reason) const
{
    // No length is stored: the text runs to the first 0x1A (or the end of the file).
    constexpr size_t kChunk = 4096;
    char buf[kChunk];
    off_t pos = offset;
    while (pos < size) {
        const ssize_t n = file_.readSome(pos, buf, kChunk);
        if (n < 0) {
            out->clear();
            return fail(reason, QStringLiteral("Der Memoblock bei Byte %1 kann nicht gelesen werden.").arg(offset));
        }
        if (n == 0)
            break;
        const void *end = std::memchr(buf, kEofMarker, size_t(n));
        if (end) {
            out->append(buf, static_cast<const char *>(end) - buf);
            return true;
        }
        out->append(buf, n);
        if (out->size() > kMaxMemoSize) {
            out->clear();
            return fail(reason, QStringLiteral("Das Memo bei Byte %1 hat kein Ende.").arg(offset));
        }
        pos += n;
    }
    return true;
}

std::uint32_t MemoFile::fptBlocksInUse(std::uint32_t block, std::uint32_t end) const
{
    if (kind_ != MemoKind::Fpt || block < firstDataBlock() || block >= end)
        return 0;
    char bh[kFptBlockHeader];
    if (!file_.readAt(off_t(block) * blockSize_, bh, sizeof bh))
        return 0;
    const std::uint32_t blocks = blocksFor(qint64(be32(bh + 4)) + kFptBlockHeader);
    return qint64(block) + blocks <= qint64(end) ? blocks : 0;
}

bool MemoFile::write(const QByteArray &data, std::uint32_t oldBlock, std::uint32_t *block, QString *reason)
{
    *block = 0;
    if (readOnly_ || !file_.writable())
        return fail(reason, QStringLiteral("Die Memodatei ist nur zum Lesen geöffnet."));
    if (data.isEmpty())
        return true;
    if (data.size() > kMaxMemoSize)
        return fail(reason, QStringLiteral("Das Memo ist größer als %1 Bytes.").arg(kMaxMemoSize));
    QByteArray bytes;
    if (kind_ == MemoKind::Dbt) {
        if (data.contains(kEofMarker))
            return fail(reason, QStringLiteral("Ein DBT-Memo kann das Zeichen 0x1A nicht enthalten."));
        bytes.reserve(data.size() + 2);
        bytes.append(data).append(kDbtEnd, 2);
    } else {
        char bh[kFptBlockHeader];
        putBe32(bh, kFptText);
        putBe32(bh + 4, std::uint32_t(data.size()));
        bytes.reserve(data.size() + kFptBlockHeader);
        bytes.append(bh, kFptBlockHeader).append(data);
    }
    const std::uint32_t blocks = blocksFor(bytes.size());
    bytes.append(QByteArray(qsizetype(blocks) * blockSize_ - bytes.size(), '\0'));

    // Blocks are handed out under the lock classic programs take around
    // every memo write, byte 0 of the memo file (also between handles of this
    // process: OFD locks). No other lock is held or waited for meanwhile.
    if (exclusive_) {
        std::uint32_t at = next_;
        if (oldBlock != 0 && fptBlocksInUse(oldBlock, next_) >= blocks)
            at = oldBlock;
        if (at != next_) {
            if (!file_.writeAt(off_t(at) * blockSize_, bytes.constData(), size_t(bytes.size())))
                return failWrite(-1, reason);
            *block = at;
            return true;
        }
        if (qint64(next_) + blocks > 0xFFFFFFFFll)
            return fail(reason, QStringLiteral("Die Memodatei ist voll."));
        HeaderLock lock(file_.fd(), kMemoHeaderLockOffset, true);
        if (!lock.held())
            return fail(reason, QStringLiteral("Die Memodatei kann nicht gesperrt werden."));
        const off_t size = file_.size();
        if (!sealTail(size) || !file_.writeAt(off_t(at) * blockSize_, bytes.constData(), size_t(bytes.size())))
            return failWrite(size, reason);
        // The header follows at once: after a crash other tools must not
        // hand out these blocks again.
        next_ += blocks;
        headerDirty_ = !writeHeaderNext(next_);
        *block = at;
        return true;
    }

    // Shared use: allocate at the header's next free block, or at the true
    // end of the file where that lies further (a writer that extends the file
    // before it updates the header), write the memo, then publish the new
    // end in the header. A process that reads the header afterwards never
    // hands out these blocks again.
    HeaderLock lock(file_.fd(), kMemoHeaderLockOffset, true);
    if (!lock.held())
        return fail(reason, QStringLiteral("Die Memodatei kann nicht gesperrt werden."));
    const off_t size = file_.size();
    char h[4];
    if (size < 0 || !file_.readAt(0, h, sizeof h))
        return fail(reason, QStringLiteral("Der Kopf der Memodatei ist nicht lesbar."));
    const std::uint32_t headerNext = kind_ == MemoKind::Fpt ? be32(h) : le32(h);
    const std::uint32_t at = std::max({headerNext, blocksFor(size), firstDataBlock()});
    // A memo that fits the blocks of the one it replaces goes there, as in
    // exclusive use: the record's lock, under which it is written, makes
    // them this handle's. (Under the header lock all the same, where other
    // programs write memos.)
    if (oldBlock != 0 && fptBlocksInUse(oldBlock, at) >= blocks) {
        if (!file_.writeAt(off_t(oldBlock) * blockSize_, bytes.constData(), size_t(bytes.size())))
            return failWrite(-1, reason);
        *block = oldBlock;
        return true;
    }
    if (qint64(at) + blocks > 0xFFFFFFFFll)
        return fail(reason, QStringLiteral("Die Memodatei ist voll."));
    if (!sealTail(size) || !file_.writeAt(off_t(at) * blockSize_, bytes.constData(), size_t(bytes.size())) ||
        !writeHeaderNext(at + blocks))
        return failWrite(size, reason);
    next_ = at + blocks;
    *block = at;
    return true;
}

bool MemoFile::failWrite(off_t size, QString *reason)
{
    const QString why = osErrorText(errno);
    // A memo written in part at the end (a full disk) goes again: the file
    // keeps its length.
    if (size >= 0)
        file_.truncate(size);
    return fail(reason, QStringLiteral("Das Memo kann nicht geschrieben werden: %1").arg(why));
}

bool MemoFile::sealTail(off_t size)
{
    // A DBT memo that runs to the end of a file cut short has no end marker;
    // one is put behind it before the next memo follows in the next block.
    if (kind_ != MemoKind::Dbt || size < 0 || size % blockSize_ == 0)
        return true;
    const off_t room = blockSize_ - size % blockSize_;
    return file_.writeAt(size, kDbtEnd, size_t(std::min<off_t>(room, 2)));
}

bool MemoFile::writeHeaderNext(std::uint32_t next)
{
    char p[4];
    if (kind_ == MemoKind::Fpt)
        putBe32(p, next);
    else
        putLe32(p, next);
    return file_.writeAt(0, p, sizeof p);
}

bool MemoFile::flush(QString *reason)
{
    if (!headerDirty_)
        return true;
    if (!writeHeaderNext(next_))
        return fail(reason, QStringLiteral("Der Kopf der Memodatei kann nicht geschrieben werden: %1")
                                .arg(osErrorText(errno)));
    headerDirty_ = false;
    return true;
}

bool MemoFile::zap(QString *reason)
{
    const QByteArray h = emptyFile(kind_, blockSize_);
    if (!file_.truncate(0) || !file_.writeAt(0, h.constData(), size_t(h.size())))
        return fail(reason, QStringLiteral("Die Memodatei kann nicht geleert werden: %1").arg(osErrorText(errno)));
    next_ = firstDataBlock();
    headerDirty_ = false;
    return true;
}

}  // namespace platform::xbase
