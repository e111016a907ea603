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

void info(QPainter &p)
{
    p.setPen(QPen(kBlue.darker(), 1));
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(7, 3.5, 2, 2));
    p.drawRect(QRectF(7, 6.5, 2, 6));
}

void question(QPainter &p)
{
    p.setPen(QPen(kBlue.darker(), 1));
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(kPaper, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5, 3.5, 6, 5), 180 * 16, -250 * 16);
    p.drawLine(QPointF(8, 8.5), QPointF(8, 10));
    p.drawPoint(QPointF(8, 12.5));
}

}  // namespace vandrel::pictures
