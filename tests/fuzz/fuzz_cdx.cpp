// Fuzzes reading and maintaining compound index bags. The first input byte
// chooses the form of the rest: the whole file, or patches (3-byte offset,
// value) applied to a valid bag with a three-level tag, a wide-key tag, a
// small tag, a tag of binary number keys and a free list, which reaches deep
// into the page checks quickly.
// Opening, checking, walking, seeking and changing must end in a result or an
// error, never a crash; and a bag that passed the full check must pass it
// again after this engine changed it, also when opened anew.

#include "platform/xbase/cdx.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace platform::xbase;

namespace {

const QString &folder()
{
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/fuzz_cdx_%1").arg(::getpid());
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray &baseImage()
{
    static const QByteArray image = [] {
        const QString path = folder() + QStringLiteral("/BASE.CDX");
        {
            auto bag = CdxBag::create(path);
            CdxKeyList deep(10);
            for (int i = 1; i <= 3000; ++i)
                deep.append(QByteArray::number(i * 7919 % 1000), std::uint32_t(i));
            bag->addTag("DEEP", "UPPER(NAME)", deep);
            CdxKeyList wide(100);
            for (int i = 1; i <= 60; ++i)
                wide.append(QByteArray(90, 'w') + QByteArray::number(i % 7), std::uint32_t(i * 1000));
            bag->addTag("WIDE", "NAME+TEXT", wide);
            CdxKeyList gone(6);
            for (int i = 1; i <= 300; ++i)
                gone.append(QByteArray::number(i), std::uint32_t(i));
            bag->addTag("GONE", "X", gone);
            CdxKeyList small(4);
            small.append("AB", 1);
            small.append("B", 2);
            bag->addTag("SMALL", "DTOS(D)", small);
            CdxKeyList numbers(kCdxBinaryKeyWidth);
            char key[kCdxBinaryKeyWidth];
            for (int i = 1; i <= 400; ++i) {
                cdxBinaryKey((i % 37 - 18) * 0.25, key);  // many trailing zero bytes, equal keys
                numbers.append(QByteArray(key, sizeof key), std::uint32_t(i));
            }
            bag->addTag("NUM", "N", numbers, nullptr, true);
            bag->removeTag("GONE");
        }
        return readAll(path);
    }();
    return image;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Which tags hold binary keys is the caller's knowledge: here the tag NUM.
void markBinary(CdxBag &bag)
{
    if (CdxTag *tag = bag.tag("NUM"))
        tag->setBinaryKeys(true);
}

void exercise(CdxBag &bag, const uint8_t *data, size_t size, bool sound)
{
    for (CdxTag *tag : bag.tags()) {
        CdxCursor c(tag);
        int steps = 0;
        for (auto st = c.first(); st == CdxStatus::Ok && steps < 4000; st = c.next())
            ++steps;
        steps = 0;
        for (auto st = c.last(); st == CdxStatus::Ok && steps < 4000; st = c.prev())
            ++steps;
        for (size_t i = 0; i + 2 <= size && i < 12; i += 2) {
            const QByteArray probe(reinterpret_cast<const char *>(data + i), 2);
            c.seek(probe);
            c.next();
            c.seekEntry(probe, data[i]);
            c.prev();
        }
        std::int64_t count = 0;
        tag->count(&count);
        if (!sound || !tag->isMaintainable())
            continue;
        // Changes on a sound tree: inserts from the input, then some removes.
        for (size_t i = 0; i + 3 <= size && i < 300; i += 3) {
            const QByteArray key(reinterpret_cast<const char *>(data + i),
                                 qsizetype(std::min<size_t>(1 + data[i + 1] % 12, size - i)));
            check(tag->insert(key, std::uint32_t(data[i + 2]) << (data[i] % 24)) == CdxStatus::Ok);
        }
        CdxCursor r(tag);
        for (int i = 0; i < int(size % 64) && r.first() == CdxStatus::Ok; ++i) {
            const QByteArray key = r.key().toByteArray();
            check(tag->remove(key, r.recno()) == CdxStatus::Ok);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray image;
    if (data[0] & 1) {
        image = baseImage();
        for (size_t i = 1; i + 4 <= size; i += 4) {
            const qsizetype at = qsizetype(data[i] | (data[i + 1] << 8) | (data[i + 2] << 16));
            if (at < image.size())
                image[at] = char(data[i + 3]);
        }
    } else {
        image = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    }
    const QString path = folder() + QStringLiteral("/BAG.CDX");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(image);
    }
    const CdxShare share = (data[0] & 2) ? CdxShare::Shared : CdxShare::Exclusive;
    bool sound = false;
    {
        auto bag = CdxBag::open(path, share);
        if (!bag)
            return 0;
        markBinary(*bag);
        sound = bag->verify() == CdxStatus::Ok;
        exercise(*bag, data + 1, size - 1, sound);
        if (sound)
            check(bag->verify() == CdxStatus::Ok);
    }
    if (sound) {
        auto again = CdxBag::open(path, CdxShare::Shared);
        check(again != nullptr);
        markBinary(*again);
        check(again->verify() == CdxStatus::Ok);
    }
    return 0;
}
