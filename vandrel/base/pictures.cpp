#include "vandrel/base/pictures.h"

#include <QPainter>

namespace vandrel::pictures {

QImage drawImage(const Picture &picture, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    picture(p);
    return image;
}

QPixmap drawIcon(const Picture &picture, int size)
{
    return QPixmap::fromImage(drawImage(picture, size));
}

}  // namespace vandrel::pictures
