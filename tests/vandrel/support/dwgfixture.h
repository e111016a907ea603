#pragma once
// Drawing files with a preview picture, made by tests and benchmarks: the
// version string, the header with the address of the image section, and
// the section with its directory and data.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QtEndian>

namespace dwgfixture {

inline const QByteArray kSentinel = QByteArray::fromHex("1F256D07D43628289D57CA3F9D44102B");

struct Section {
    int code;
    QByteArray data;
};

inline void putU32(QByteArray &b, qint64 at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

// A drawing file: the version string, the header with the address of the
// image section, and the section with its directory and data.
inline QByteArray makeDwg(const QList<Section> &sections, const QByteArray &version = "AC1015")
{
    QByteArray file = version;
    file.resize(0x80, '\0');
    const qint64 section = file.size();
    putU32(file, 0x0D, quint32(section));
    QByteArray head = kSentinel;
    head.resize(16 + 4 + 1 + 9 * sections.size(), '\0');
    head[20] = char(sections.size());
    qint64 at = section + head.size();
    QByteArray data;
    for (int i = 0; i < sections.size(); ++i) {
        head[21 + 9 * i] = char(sections[i].code);
        putU32(head, 21 + 9 * i + 1, quint32(at));
        putU32(head, 21 + 9 * i + 5, quint32(sections[i].data.size()));
        at += sections[i].data.size();
        data += sections[i].data;
    }
    putU32(head, 16, quint32(head.size() + data.size()));
    return file + head + data + QByteArray::fromHex("E0DA92F82BC9D7D762A835C062BBEFD4");
}

inline QImage sample()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, 4, 3, Qt::red);
    p.fillRect(4, 3, 4, 3, Qt::blue);
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

inline QByteArray dibOf(const QImage &image)
{
    return encoded(image, "BMP").mid(14);  // without the bitmap file header
}

// Writes bytes to path (its folder made when missing); false when it cannot.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A drawing whose preview is image, as a bitmap section.
inline QByteArray dwgWithPreview(const QImage &image = sample())
{
    return makeDwg({{2, dibOf(image)}});
}

}  // namespace dwgfixture
