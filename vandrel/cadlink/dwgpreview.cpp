#include "dwgpreview.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <optional>

namespace vandrel {

namespace {

// Where the header keeps the address of the image section.
constexpr qint64 kImageSeekerOffset = 0x0D;
constexpr char kImageSentinel[16] = {'\x1F', '\x25', '\x6D', '\x07', '\xD4', '\x36', '\x28', '\x28',
                                     '\x9D', '\x57', '\xCA', '\x3F', '\x9D', '\x44', '\x10', '\x2B'};

quint32 u32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
qint32 i32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}
quint16 u16(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Exactly length bytes at offset, or nothing when the file does not hold them.
std::optional<QByteArray> readAt(QFile &file, qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0 || offset > file.size() || length > file.size() - offset)
        return std::nullopt;
    if (!file.seek(offset))
        return std::nullopt;
    QByteArray data = file.read(length);
    if (data.size() != length)
        return std::nullopt;
    return data;
}

// "AC1012" (release 13) and every later version string.
bool isDrawingVersion(const QByteArray &head)
{
    if (!head.startsWith("AC10"))
        return false;
    const char d1 = head.at(4), d2 = head.at(5);
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9')
        return false;
    return (d1 - '0') * 10 + (d2 - '0') >= 12;
}

QImage imageFromPng(const QByteArray &png)
{
    if (!png.startsWith("\x89PNG\r\n\x1A\n"))
        return {};
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kDwgPreviewMaxSide || size.height() > kDwgPreviewMaxSide)
        return {};
    return reader.read();
}

}  // namespace

QImage imageFromDib(const QByteArray &dib)
{
    if (dib.size() < 40)
        return {};
    const quint32 headerSize = u32(dib, 0);
    if (headerSize < 40 || headerSize > 124 || headerSize > quint32(dib.size()))
        return {};
    const qint64 width = i32(dib, 4);
    const qint64 height = i32(dib, 8);
    const int planes = u16(dib, 12);
    const int bits = u16(dib, 14);
    const quint32 compression = u32(dib, 16);
    const quint32 colorsUsed = u32(dib, 32);
    const qint64 rows = height < 0 ? -height : height;
    if (width < 1 || width > kDwgPreviewMaxSide || rows < 1 || rows > kDwgPreviewMaxSide || planes != 1)
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {};
    // 0 plain, 1 and 2 run-length (8 and 4 bits, bottom-up), 3 bit fields (16 and 32 bits).
    const bool sound = compression == 0 || (compression == 1 && bits == 8 && height > 0) ||
                       (compression == 2 && bits == 4 && height > 0) ||
                       (compression == 3 && (bits == 16 || bits == 32));
    if (!sound)
        return {};
    if (bits <= 8 && colorsUsed > (1u << bits))
        return {};
    const qint64 colors = colorsUsed ? colorsUsed : (bits <= 8 ? (1 << bits) : 0);
    if (colors > 256)
        return {};
    const qint64 masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    const qint64 bitsOffset = headerSize + masks + 4 * colors;
    if (bitsOffset > dib.size())
        return {};
    if (compression == 0 || compression == 3) {
        const qint64 rowBytes = (width * bits + 31) / 32 * 4;
        if (rowBytes * rows > dib.size() - bitsOffset)
            return {};
    }
    // The file header that a bitmap file puts in front of the same bytes.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(14 + bitsOffset), file.data() + 10);
    file += dib;
    QImage image;
    if (!image.loadFromData(file, "BMP"))
        return {};
    return image;
}

QImage readDwgPreview(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto head = readAt(file, 0, kImageSeekerOffset + 4);
    if (!head || !isDrawingVersion(*head))
        return {};
    const qint64 section = u32(*head, kImageSeekerOffset);
    // Sentinel, overall size (4 bytes) and the number of entries (1 byte).
    const auto sectionHead = readAt(file, section, 16 + 4 + 1);
    if (!sectionHead || !sectionHead->startsWith(QByteArray(kImageSentinel, 16)))
        return {};
    const int count = quint8(sectionHead->at(20));
    // Each entry: code (1 byte), start and size (4 bytes each).
    const auto entries = readAt(file, section + 21, qint64(count) * 9);
    if (!entries)
        return {};
    for (int i = 0; i < count; ++i) {
        const int code = quint8(entries->at(i * 9));
        if (code != kDwgPreviewBmp && code != kDwgPreviewPng)
            continue;
        const qint64 start = u32(*entries, i * 9 + 1);
        const qint64 size = u32(*entries, i * 9 + 5);
        if (size < 1 || size > kDwgPreviewMaxBytes)
            continue;
        const auto data = readAt(file, start, size);
        if (!data)
            continue;
        const QImage image = code == kDwgPreviewBmp ? imageFromDib(*data) : imageFromPng(*data);
        if (!image.isNull())
            return image;
    }
    return {};
}

}  // namespace vandrel
