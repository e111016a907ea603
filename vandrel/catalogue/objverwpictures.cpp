#include "vandrel/catalogue/objverwpictures.h"

#include "platform/core/cp1252.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace vandrel {

namespace {

// Colours of the CAD colour index on the drawing's black ground.
const QColor kAciRed(255, 0, 0);
const QColor kAciGreen(0, 255, 0);
const QColor kAciCyan(0, 255, 255);
const QColor kAciBlue(0, 0, 255);
const QColor kAciWhite(255, 255, 255);
const QColor kAciOrange(255, 127, 0);  // colour 30
const QColor kAciHatchGreen(0, 165, 0);

using Draw = std::function<void(QPainter &)>;

struct Picture {
    int size;
    Draw draw;
};

// Letters drawn as strokes, so the pictures need no font: each letter is a
// polyline in a 6 x 8 box whose top left corner is at origin.
void strokeLetter(QPainter &p, char letter, QPointF o)
{
    QPolygonF line;
    switch (letter) {
    case 'W':
        line << QPointF(0, 0) << QPointF(1.5, 8) << QPointF(3, 3) << QPointF(4.5, 8) << QPointF(6, 0);
        break;
    case 'A':
        p.drawLine(o + QPointF(1.3, 5), o + QPointF(4.7, 5));
        line << QPointF(0, 8) << QPointF(3, 0) << QPointF(6, 8);
        break;
    default:
        return;
    }
    p.drawPolyline(line.translated(o));
}

// An orange area hatched with green diagonals, a black disc with WA in
// its middle.
void areaPicture(QPainter &p)
{
    const QRectF area(4, 4, 56, 56);
    p.fillRect(area, kAciOrange);
    p.save();
    p.setClipRect(area);
    p.setPen(QPen(kAciHatchGreen, 2));
    for (int d = -56; d < 64; d += 9)
        p.drawLine(QPointF(4 + d, 60), QPointF(60 + d, 4));
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(32, 32), 15, 15);
    p.setPen(QPen(kAciWhite, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    strokeLetter(p, 'W', QPointF(24.5, 28));
    strokeLetter(p, 'A', QPointF(33.5, 28));
}

// One boundary line with its dashed cyan edge below it.
void boundary(QPainter &p, const QColor &colour, qreal y)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(4, y), QPointF(60, y));
    QPen dashed(kAciCyan, 1.5, Qt::CustomDashLine, Qt::FlatCap);
    dashed.setDashPattern({4, 2.5});
    p.setPen(dashed);
    p.drawLine(QPointF(4, y + 5), QPointF(60, y + 5));
}

// Two horizontal boundary lines, red above and blue below.
void linePicture(QPainter &p)
{
    boundary(p, kAciRed, 18);
    boundary(p, kAciBlue, 40);
}

// A green disc with a small white cross in its centre.
void pointPicture(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kAciGreen);
    p.drawEllipse(QPointF(32, 32), 20, 20);
    p.setPen(QPen(kAciWhite, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(26, 32), QPointF(38, 32));
    p.drawLine(QPointF(32, 26), QPointF(32, 38));
}

const QHash<QString, Picture> &pictureTable()
{
    static const QHash<QString, Picture> table = {
        {QStringLiteral("BMPOVFLAECHE1"), {64, areaPicture}},
        {QStringLiteral("BMPOBJVERWLINIE"), {64, linePicture}},
        {QStringLiteral("ICOOBJVERWPUNKT"), {64, pointPicture}},
    };
    return table;
}

}  // namespace

bool hasObjVerwPicture(const QString &name)
{
    return pictureTable().contains(platform::upperCp1252(name));
}

QImage objVerwPictureImage(const QString &name)
{
    const auto it = pictureTable().constFind(platform::upperCp1252(name));
    if (it == pictureTable().constEnd())
        return {};
    QImage image(it->size, it->size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    it->draw(painter);
    painter.end();
    return image;
}

QPixmap objVerwPicture(const QString &name)
{
    return QPixmap::fromImage(objVerwPictureImage(name));
}

}  // namespace vandrel
