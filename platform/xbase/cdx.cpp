#include "platform/xbase/cdx.h"

#include "platform/core/filelocks.h"
#include "platform/core/filenames.h"
#include "platform/xbase/cdx_bag.h"
#include "platform/xbase/fileio.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::xbase {

using namespace cdx_detail;

// ---- CdxTag -------------------------------------------------------------------

CdxTag::CdxTag(BagImpl *bag) : bag_(bag), tree_(std::make_unique<Tree>()) {}
CdxTag::~CdxTag() = default;

QString CdxTag::name() const
{
    return tree_->name;
}
QString CdxTag::keyExpression() const
{
    return tree_->keyExpr;
}
QString CdxTag::forExpression() const
{
    return tree_->forExpr;
}
int CdxTag::keyWidth() const
{
    return tree_->width;
}
bool CdxTag::isUnique() const
{
    return (tree_->options & (kOptUnique | kOptCandidate)) != 0;
}
bool CdxTag::isDescending() const
{
    return tree_->descending;
}
bool CdxTag::isMaintainable() const
{
    return tree_->maintainable();
}
bool CdxTag::exists() const
{
    return tree_->exists;
}
bool CdxTag::hasBinaryKeys() const
{
    return tree_->pad == cdx_detail::kBinaryPad;
}
CdxStatus CdxTag::setBinaryKeys(bool binary)
{
    return bag_->setPad(*tree_, binary ? cdx_detail::kBinaryPad : cdx_detail::kPad);
}

void cdxBinaryKey(double value, char *out)
{
    if (value == 0)
        value = 0;  // -0 sorts as 0
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
    for (int i = 0; i < 8; ++i)
        out[i] = char(std::uint8_t(bits >> (56 - 8 * i)));
}
CdxBag &CdxTag::bag() const
{
    return *bag_->owner;
}

// ---- CdxBag -------------------------------------------------------------------

CdxBag::CdxBag() : d(std::make_unique<BagImpl>())
{
    d->owner = this;
}

CdxBag::~CdxBag()
{
    while (d->lockDepth > 0)
        d->release();
    if (d->exclusive && !d->damaged)
        d->flushAll();
}

namespace {

void report(CdxError *error, CdxFailure kind, const QString &message)
{
    if (error)
        *error = {kind, message};
}

}  // namespace

std::unique_ptr<CdxBag> CdxBag::open(const QString &path, CdxShare share, CdxError *error, bool readOnly)
{
    report(error, CdxFailure::None, {});
    const QString resolved = findExisting(path);
    if (resolved.isEmpty()) {
        report(error, CdxFailure::NotFound, QStringLiteral("Die Indexdatei \"%1\" gibt es nicht.").arg(path));
        return nullptr;
    }
    std::unique_ptr<CdxBag> bag(new CdxBag);
    BagImpl &b = *bag->d;
    b.path = resolved;
    bool claimed = false, marked = false;
    b.readOnly = readOnly;
    const bool exclusive = share == CdxShare::Exclusive;
    b.fd = openMarked(
        resolved, [&] { return openDescriptor(resolved, readOnly ? O_RDONLY : O_RDWR, &claimed); },
        [&](int fd) { return claimed || holdInUse(fd, exclusive, resolved, !readOnly); }, &marked);
    b.exclusive = exclusive || claimed;
    if (b.fd < 0) {
        report(error, errno == ENOENT ? CdxFailure::NotFound : CdxFailure::Io,
               QStringLiteral("Die Indexdatei \"%1\" kann nicht geöffnet werden: %2.")
                   .arg(resolved, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    if (!marked) {
        report(error, CdxFailure::InUse,
               QStringLiteral("Die Indexdatei \"%1\" wird von einem anderen Programm benutzt.").arg(resolved));
        return nullptr;
    }
    if (!b.initialLoad()) {
        if (error)
            *error = b.error;
        return nullptr;
    }
    return bag;
}

std::unique_ptr<CdxBag> CdxBag::create(const QString &path, CdxShare share, CdxError *error)
{
    report(error, CdxFailure::None, {});
    const QString target = resolvePath(path);
    std::unique_ptr<CdxBag> bag(new CdxBag);
    BagImpl &b = *bag->d;
    b.path = target;
    bool claimed = false;
    b.fd = openDescriptor(target, O_RDWR | O_CREAT, &claimed);
    b.exclusive = share == CdxShare::Exclusive || claimed;
    if (b.fd < 0) {
        report(error, CdxFailure::Io, QStringLiteral("Die Indexdatei \"%1\" kann nicht angelegt werden: %2.")
                                          .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    if (!claimed && !holdInUse(b.fd, true)) {
        report(error, CdxFailure::InUse, QStringLiteral("Die Indexdatei \"%1\" wird von einem anderen Programm benutzt.")
                                             .arg(target));
        return nullptr;
    }
    // An empty bag: the directory header and its empty root leaf.
    QByteArray image = makeHeader(kHeaderSize, kDirKeyWidth, kOptBag, {}, {});
    Node root;
    root.reset(Kind::Leaf, kDirKeyWidth);
    root.root = true;
    std::uint8_t page[kPage];
    encodeNode(root, page);
    image.append(reinterpret_cast<const char *>(page), kPage);
    std::vector<iovec> iov{{image.data(), std::size_t(image.size())}};
    b.fileSize = std::uint64_t(image.size());
    if (::ftruncate(b.fd, 0) != 0 || !b.writeVector(0, iov)) {
        if (!b.damaged)
            b.ioFailure(QStringLiteral("angelegt"));
        if (error)
            *error = b.error;
        return nullptr;
    }
    if (!b.exclusive)
        holdInUse(b.fd, false);
    if (!b.initialLoad()) {
        if (error)
            *error = b.error;
        return nullptr;
    }
    return bag;
}

const QString &CdxBag::path() const
{
    return d->path;
}
int CdxBag::descriptor() const
{
    return d->fd;
}
bool CdxBag::isExclusive() const
{
    return d->exclusive;
}
bool CdxBag::isReadOnly() const
{
    return d->readOnly;
}

std::vector<CdxTag *> CdxBag::tags()
{
    std::vector<CdxTag *> result;
    d->readOp([&] {
        result.clear();
        for (const auto &object : d->tagObjects)
            if (object->tree_->exists)
                result.push_back(object.get());
        std::sort(result.begin(), result.end(),
                  [](const CdxTag *a, const CdxTag *b) { return a->tree_->header < b->tree_->header; });
        return CdxStatus::Ok;
    });
    return result;
}

CdxTag *CdxBag::tag(const QString &name)
{
    CdxTag *found = nullptr;
    d->readOp([&] {
        found = d->findTag(name);
        return CdxStatus::Ok;
    });
    return found;
}

CdxStatus CdxBag::addTag(const QString &name, const QString &keyExpression, const CdxKeyList &entries,
                         CdxTag **created, bool binaryKeys)
{
    return d->addTag(name, keyExpression, entries, binaryKeys, created);
}

CdxStatus CdxBag::removeTag(const QString &name)
{
    return d->removeTag(name);
}

CdxStatus CdxBag::lock(bool write)
{
    if (!d->begin())
        return CdxStatus::Failed;
    if (write && d->readOnly) {
        d->refuse(QStringLiteral("nur zum Lesen geöffnet"));
        return CdxStatus::Failed;
    }
    return d->acquire(write) ? CdxStatus::Ok : CdxStatus::Failed;
}

CdxStatus CdxBag::unlock()
{
    return d->release() ? CdxStatus::Ok : CdxStatus::Failed;
}

CdxStatus CdxBag::flush()
{
    if (!d->begin())
        return CdxStatus::Failed;
    if (!d->exclusive)
        return CdxStatus::Ok;  // shared handles write when they unlock
    const bool ok = d->flushAll();
    if (!ok)
        d->dropState();
    return ok ? CdxStatus::Ok : CdxStatus::Failed;
}

CdxStatus CdxBag::reread()
{
    if (!d->begin())
        return CdxStatus::Failed;
    if (d->exclusive)
        return CdxStatus::Ok;
    if (!d->acquire(false))
        return CdxStatus::Failed;
    const bool read = d->reload();
    return d->release() && read ? CdxStatus::Ok : CdxStatus::Failed;
}

CdxStatus CdxBag::verify()
{
    return d->verify();
}

const CdxError &CdxBag::error() const
{
    return d->error;
}

bool CdxBag::isDamaged() const
{
    return d->damaged;
}

}  // namespace platform::xbase
