// Fuzzes reading and maintaining NTX files. The first input byte chooses what
// the rest is: the whole file, or patches (3-byte offset, value) applied to a
// valid three-level index, which reaches deep into the tree checks quickly.
// The file is opened with and without the full check; either way walking,
// seeking and changing it must end in a result or an error, never a crash.

#include "platform/xbase/ntx.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

using namespace platform::xbase;

namespace {

const QString &folder()
{
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/fuzz_ntx_%1").arg(::getpid());
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

QByteArray keyOf(int i)
{
    return QByteArray::number(i * 7919 % 1000).rightJustified(40, 'k');
}

const QByteArray &baseImage()
{
    static const QByteArray image = [] {
        NtxKeys keys(40);
        for (int i = 1; i <= 400; ++i)
            keys.append(keyOf(i), quint32(i));
        const QString path = folder() + QStringLiteral("/BASE.NTX");
        NtxIndex::create(path, QStringLiteral("UPPER(NAME)"), keys).reset();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return image;
}

void exercise(NtxIndex &index, const uint8_t *data, size_t size, int limit)
{
    int steps = 0;
    for (bool on = index.first(); on && steps < limit; on = index.next())
        ++steps;
    steps = 0;
    for (bool on = index.last(); on && steps < limit; on = index.prev())
        ++steps;
    for (size_t i = 0; i + 2 <= size && i < 16; i += 2) {
        const QByteArray probe(reinterpret_cast<const char *>(data + i), 2);
        index.seek(probe);
        index.seekLast(probe);
        index.next();
        index.prev();
    }
    for (int i = 1; i <= 40; ++i) {
        const int k = (i * 31 + int(size)) % 500;
        if (i % 3 == 0)
            index.remove(keyOf(k), quint32(k));
        else
            index.insert(keyOf(k), quint32(k));
    }
    index.count();
    index.check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray file;
    if (data[0] % 2 == 0) {
        file = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    } else {
        file = baseImage();
        for (size_t i = 1; i + 4 <= size && !file.isEmpty(); i += 4) {
            const size_t at = (data[i] | data[i + 1] << 8 | data[i + 2] << 16) % size_t(file.size());
            file[qsizetype(at)] = char(data[i + 3]);
        }
    }
    const QString path = folder() + QStringLiteral("/F.NTX");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(file);
    }
    for (bool verify : {true, false}) {
        NtxOpenOptions options;
        options.verify = verify;
        options.exclusive = verify;
        if (auto index = NtxIndex::open(path, options))
            exercise(*index, data, size, verify ? 1 << 20 : 2000);
    }
    return 0;
}
