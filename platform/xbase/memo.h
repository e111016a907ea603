#pragma once
// Memo files beside a table.
//
// DBT (dBASE III): 512-byte blocks; block 0 is the header, whose first four
// bytes (little-endian) give the next free block. A memo is its text ended by
// 0x1A 0x1A, so it cannot hold the byte 0x1A itself.
//
// FPT (FoxPro): the header (512 bytes) gives the next free block (big-endian,
// bytes 0-3) and the block size (big-endian, bytes 6-7). Every memo starts
// with its type (1 text) and its length (both big-endian), so it holds any
// bytes.
//
// New memos go to the end of the file. A memo that still fits into the FPT
// blocks of the one it replaces is rewritten in place, in exclusive and in
// shared use (there the caller holds the lock of the memo's record, so no
// other writer changes that memo meanwhile). No list of free blocks is kept:
// other programs would not know it.

#include "platform/xbase/dbf.h"
#include "platform/xbase/fileio.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform::xbase {

constexpr int kMemoHeaderSize = 512;
constexpr int kDbtBlockSize = 512;
constexpr int kFptDefaultBlockSize = 64;
constexpr qint64 kMaxMemoSize = qint64(1) << 30;

class MemoFile {
public:
    // The bytes of a new, empty memo file.
    static QByteArray emptyFile(MemoKind kind, int blockSize = kFptDefaultBlockSize);

    // Opens an existing memo file of the given kind. errorText says what
    // failed (German, names the file).
    static std::unique_ptr<MemoFile> open(const QString &path, MemoKind kind, bool exclusive, bool readOnly,
                                          QString *errorText, bool *inUse = nullptr);

    MemoKind kind() const { return kind_; }
    const QString &path() const { return path_; }
    int descriptor() const { return file_.fd(); }
    int blockSize() const { return blockSize_; }

    // The memo at block; block 0 is the empty memo. False with a German
    // reason (without the file name) when the block does not hold a memo.
    bool read(std::uint32_t block, QByteArray *out, QString *reason) const;
    // Stores data and answers its first block (0 for empty data). oldBlock is
    // the memo being replaced (0 for none); in shared use the caller holds
    // the lock of the record whose memo it is.
    bool write(const QByteArray &data, std::uint32_t oldBlock, std::uint32_t *block, QString *reason);
    // Writes the header's next free block if an earlier attempt failed.
    bool flush(QString *reason);
    // Empties the file.
    bool zap(QString *reason);
    bool sync() const { return file_.sync(); }

private:
    MemoFile() = default;
    std::uint32_t firstDataBlock() const;
    std::uint32_t blocksFor(qint64 bytes) const;
    bool readDbt(off_t offset, off_t size, QByteArray *out, QString *reason) const;
    bool readFpt(off_t offset, off_t size, QByteArray *out, QString *reason) const;
    bool writeHeaderNext(std::uint32_t next);
    bool sealTail(off_t size);
    // A failed write at the end: the file back at size (unless -1); false.
    bool failWrite(off_t size, QString *reason);
    // The FPT block count of the memo at block, or 0 when it cannot be reused
    // (end: the first block not handed out).
    std::uint32_t fptBlocksInUse(std::uint32_t block, std::uint32_t end) const;

    FileHandle file_;
    QString path_;
    MemoKind kind_ = MemoKind::None;
    int blockSize_ = kDbtBlockSize;
    bool exclusive_ = false;
    bool readOnly_ = true;
    // Exclusive use: the next free block and whether the header must be written.
    std::uint32_t next_ = 0;
    bool headerDirty_ = false;
};

}  // namespace platform::xbase
