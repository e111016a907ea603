#pragma once
// The preview picture that a drawing file (DWG, release 13 and later) keeps
// inside: the file header points to an image section whose directory lists a
// device-independent bitmap (code 2) or a PNG picture (code 6). Every offset
// and size read from the file is checked against the file before it is used,
// so damaged or hostile files give no picture rather than a fault.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vandrel {

// The image section directory codes.
inline constexpr int kDwgPreviewBmp = 2;
inline constexpr int kDwgPreviewPng = 6;

// Limits of what a preview may be.
inline constexpr qint64 kDwgPreviewMaxBytes = 16 * 1024 * 1024;
inline constexpr int kDwgPreviewMaxSide = 4096;

// The preview of the drawing file; a null image when the file cannot be
// read or holds no usable preview.
QImage readDwgPreview(const QString &path);
// A picture from a device-independent bitmap (bitmap info header, colour
// table and bits, without a file header); null when it is not a sound one.
QImage imageFromDib(const QByteArray &dib);

}  // namespace vandrel
