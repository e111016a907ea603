/*
 * Renders a Picture callback onto a transparent square image, scaled from the 16-unit grid, and
 * provides the shared painters that draw on that grid in the palette colours. Each painter sets
 * its own pen and brush and leaves them set, so every painter called after it must set what it
 * needs.
 */
#include "vandrel/base/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace vandrel::pictures {

QImage drawImage(const Picture &picture, int size)
{
    // A premultiplied ARGB image filled with transparent leaves every unpainted pixel see-through.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the factor is 2, so grid coordinate 1.5 lands on pixel 3.
    p.scale(size / 16.0, size / 16.0);
    picture(p);
    return image;
}

QPixmap drawIcon(const Picture &picture, int size)
{
    return QPixmap::fromImage(drawImage(picture, size));
}

void folder(QPainter &p, bool open)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kYellow);
    QPainterPath back;
    // The coordinates ending in .5 put the 1-wide lines on pixel centres at 16 x 16, so they stay
    // sharp under antialiasing.
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(7.5, 4.5);
    back.lineTo(14.5, 4.5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    // An open folder adds a lighter front flap over the back.
    if (open) {
        p.setBrush(kYellow.lighter(115));
        QPolygonF front;
        front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
        p.drawPolygon(front);
    }
}

void tableGrid(QPainter &p, const QColor &header, std::initializer_list<qreal> rowLines)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    // The header fill is inset half a unit inside the outline, so it leaves the border visible.
    p.fillRect(QRectF(2, 3, 12, 3), header);
    for (qreal y : rowLines)
        p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
    // Lines at 6.5 and 10.5 split the 13-wide table into three columns.
    for (qreal x : {6.5, 10.5})
        p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
}

void cylinder(QPainter &p, qreal left)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(120, 160, 220));
    // The body is drawn first, then the bottom ellipse, then the top one, so the lid covers the
    // body.
    p.drawRect(QRectF(left, 4, 9, 9));
    p.drawEllipse(QRectF(left, 10.5, 9, 4));
    p.drawEllipse(QRectF(left, 1.5, 9, 4));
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
    // Qt angles count in sixteenths of a degree: the arc starts at 180 degrees and sweeps 250
    // degrees clockwise, since the span is negative.
    p.drawArc(QRectF(5, 3.5, 6, 5), 180 * 16, -250 * 16);
    p.drawLine(QPointF(8, 8.5), QPointF(8, 10));
    // With the 2-wide pen, the point shows as the dot under the hook.
    p.drawPoint(QPointF(8, 12.5));
}

}  // namespace vandrel::pictures
