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
const QColor kAciDarkRed(165, 0, 0);
const QColor kAciBrown(165, 82, 0);
const QColor kAciLightBlue(0, 191, 255);
const QColor kAciGrey(128, 128, 128);
const QColor kAciOlive(128, 128, 0);
const QColor kLightGrey(192, 192, 192);

using Draw = std::function<void(QPainter &)>;

struct Picture {
    int size;
    Draw draw;
    QColor ground = Qt::black;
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
    case 'S':
        line << QPointF(6, 1) << QPointF(4.5, 0) << QPointF(1.5, 0) << QPointF(0, 1.5) << QPointF(1, 3.5)
             << QPointF(5, 4.5) << QPointF(6, 6.5) << QPointF(4.5, 8) << QPointF(1.5, 8) << QPointF(0, 7);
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

// A black ellipse in the middle bearing a white W and a second letter.
void labelledEllipse(QPainter &p, qreal rx, qreal ry, char second)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(32, 32), rx, ry);
    p.setPen(QPen(kAciWhite, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    strokeLetter(p, 'W', QPointF(24.5, 28));
    strokeLetter(p, second, QPointF(33.5, 28));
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
    labelledEllipse(p, 15, 15, 'A');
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

// A red square with a black ellipse bearing WS.
void areaIconPicture(QPainter &p)
{
    p.fillRect(QRectF(6, 6, 52, 52), kAciRed);
    labelledEllipse(p, 18, 12, 'S');
}

// Dot-shaped blocks: small white discs.
void dot(QPainter &p, QPointF at, qreal radius = 2.5)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kAciWhite);
    p.drawEllipse(at, radius, radius);
    p.restore();
}

// A corner line: down the left edge and along the bottom.
QPolygonF cornerLine(qreal size, qreal inset)
{
    return QPolygonF({QPointF(inset, 2), QPointF(inset, size - inset), QPointF(size - 2, size - inset)});
}

// A closed corner: a light blue corner line with a grey contour following it.
void closedCornerPicture(QPainter &p)
{
    p.setPen(QPen(kAciGrey, 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(cornerLine(48, 14));
    p.setPen(QPen(kAciLightBlue, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(cornerLine(48, 8));
}

// A dark red corner line with dot blocks inside it, one in the corner.
void cornerWithElementPicture(QPainter &p)
{
    p.setPen(QPen(kAciDarkRed, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(cornerLine(64, 8));
    dot(p, QPointF(15, 49));
    for (qreal t = 12; t <= 40; t += 12) {
        dot(p, QPointF(15, t));
        dot(p, QPointF(t + 15, 49));
    }
}

// A white corner line with T-shaped blocks along both legs, none in the corner.
void cornerWithoutElementPicture(QPainter &p)
{
    p.setPen(QPen(kAciWhite, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(cornerLine(64, 8));
    p.setPen(QPen(kAciWhite, 1.5, Qt::SolidLine, Qt::FlatCap));
    for (qreal t = 10; t <= 40; t += 12) {
        p.drawLine(QPointF(8, t), QPointF(16, t));  // the stem
        p.drawLine(QPointF(16, t - 3), QPointF(16, t + 3));
        p.drawLine(QPointF(t + 16, 56), QPointF(t + 16, 48));
        p.drawLine(QPointF(t + 13, 48), QPointF(t + 19, 48));
    }
}

// A black arrow pointing down (on light grey).
void arrowDownPicture(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(6, 2, 4, 6));
    p.drawPolygon(QPolygonF({QPointF(2, 8), QPointF(14, 8), QPointF(8, 14)}));
}

// Two parallel vertical lines, in the given colours from left to right.
void doubleLine(QPainter &p, const QColor &left, const QColor &right)
{
    p.setPen(QPen(left, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(24, 4), QPointF(24, 60));
    p.setPen(QPen(right, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(40, 4), QPointF(40, 60));
}

// A green polyline with one right-angled bend.
void linePolylinePicture(QPainter &p)
{
    p.setPen(QPen(kAciGreen, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(6, 26), QPointF(28, 26)}));
}

// A red vertical polyline, a disc block at its top and a square block at its bottom.
void polylineBlocksPicture(QPainter &p)
{
    p.setPen(QPen(kAciRed, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(32, 14), QPointF(32, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(kAciRed);
    p.drawEllipse(QPointF(32, 10), 6, 6);
    p.drawRect(QRectF(26, 48, 12, 12));
}

// A vertical line crossed by three green rectangular blocks.
void lineBlocksPicture(QPainter &p)
{
    p.setPen(QPen(kAciWhite, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(16, 2), QPointF(16, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(kAciGreen);
    for (qreal y : {6.0, 14.0, 22.0})
        p.drawRect(QRectF(10, y, 12, 4));
}

const QRectF kSquare(8, 8, 48, 48);

// A square filled orange.
void fillPicture(QPainter &p)
{
    p.fillRect(kSquare, kAciOrange);
}

// A brown square outline hatched with green diagonals.
void hatchPicture(QPainter &p)
{
    p.save();
    p.setClipRect(kSquare);
    p.setPen(QPen(kAciHatchGreen, 1.5));
    for (int d = -48; d < 56; d += 8)
        p.drawLine(QPointF(8 + d, 56), QPointF(56 + d, 8));
    p.restore();
    p.setPen(QPen(kAciBrown, 2));
    p.drawRect(kSquare);
}

// A dark red square outline with dot blocks along the inside of its edge.
void edgeBlocksPicture(QPainter &p)
{
    p.setPen(QPen(kAciDarkRed, 2));
    p.drawRect(kSquare);
    for (qreal t = 14; t <= 50; t += 12) {
        dot(p, QPointF(t, 14), 2);
        dot(p, QPointF(t, 50), 2);
        dot(p, QPointF(14, t), 2);
        dot(p, QPointF(50, t), 2);
    }
}

// A square whose edge is followed on the inside by a broad light blue polyline.
void offsetPolylinePicture(QPainter &p)
{
    p.setPen(QPen(kAciWhite, 1));
    p.drawRect(kSquare);
    p.setPen(QPen(kAciLightBlue, 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawRect(kSquare.adjusted(7, 7, -7, -7));
}

// A narrow dashed white outline above a wide double white outline with cross bars.
void wideNarrowPicture(QPainter &p)
{
    QPen dashed(kAciWhite, 1, Qt::CustomDashLine, Qt::FlatCap);
    dashed.setDashPattern({3, 2});
    p.setPen(dashed);
    p.drawRect(QRectF(8, 4, 48, 18));
    p.setPen(QPen(kAciWhite, 1));
    const QRectF outer(6, 30, 52, 28), inner = outer.adjusted(5, 5, -5, -5);
    p.drawRect(outer);
    p.drawRect(inner);
    for (qreal x = 14; x <= 50; x += 9) {
        p.drawLine(QPointF(x, outer.top()), QPointF(x, inner.top()));
        p.drawLine(QPointF(x, inner.bottom()), QPointF(x, outer.bottom()));
    }
}

// A red square outline, a green square inside it and green strokes joining them.
void boundarySignaturePicture(QPainter &p)
{
    p.setPen(QPen(kAciRed, 2));
    p.drawRect(kSquare);
    const QRectF inner = kSquare.adjusted(12, 12, -12, -12);
    p.setPen(QPen(kAciGreen, 1.5));
    p.drawRect(inner);
    for (qreal t = 24; t <= 40; t += 8) {
        p.drawLine(QPointF(t, 8), QPointF(t, 20));
        p.drawLine(QPointF(t, 44), QPointF(t, 56));
        p.drawLine(QPointF(8, t), QPointF(20, t));
        p.drawLine(QPointF(44, t), QPointF(56, t));
    }
}

// A brown square outline only.
void outlinePicture(QPainter &p)
{
    p.setPen(QPen(kAciBrown, 2));
    p.drawRect(kSquare);
}

// A square outline with short white polyline segments along it.
void edgeSegmentsPicture(QPainter &p)
{
    p.setPen(QPen(kAciGrey, 1));
    p.drawRect(kSquare);
    p.setPen(QPen(kAciWhite, 3, Qt::SolidLine, Qt::FlatCap));
    for (qreal t = 12; t <= 44; t += 12) {
        p.drawLine(QPointF(t, 12), QPointF(t + 7, 12));
        p.drawLine(QPointF(t, 52), QPointF(t + 7, 52));
        p.drawLine(QPointF(12, t), QPointF(12, t + 7));
        p.drawLine(QPointF(52, t), QPointF(52, t + 7));
    }
}

const QHash<QString, Picture> &pictureTable()
{
    static const QHash<QString, Picture> table = {
        {QStringLiteral("BMPOBJVERWPUNKT"), {64, pointPicture}},
        {QStringLiteral("ICOOBJVERWPUNKT"), {64, pointPicture}},
        {QStringLiteral("ICOOBJVERWLINIE"), {64, linePicture}},
        {QStringLiteral("ICOOBJVERWFLAECHE"), {64, areaIconPicture}},
        {QStringLiteral("BMPOBJVERWFLAECHE"), {64, areaPicture}},
        {QStringLiteral("BMPOBJVERWLINIE"), {64, linePicture}},
        {QStringLiteral("BMPOVFLAECHE1"), {64, areaPicture}},
        {QStringLiteral("BMPOVSYMGESCHL"), {48, closedCornerPicture}},
        {QStringLiteral("BMPOVSYMOFFECK"), {64, cornerWithElementPicture}},
        {QStringLiteral("BMPOVSYMOFFOHNEECK"), {64, cornerWithoutElementPicture}},
        {QStringLiteral("BMPARROWDOWN"), {16, arrowDownPicture, kLightGrey}},
        {QStringLiteral("BMPOVDARSTDOPPPOLY"), {64, [](QPainter &p) { doubleLine(p, kAciWhite, kAciOlive); }}},
        {QStringLiteral("BMPOVDARSTLINIE"), {32, linePolylinePicture}},
        {QStringLiteral("BMPOVDARSTPOLYBLOCK"), {64, polylineBlocksPicture}},
        {QStringLiteral("BMPOVDARSTDOPPPOLYLI"), {64, [](QPainter &p) { doubleLine(p, kAciOlive, kAciWhite); }}},
        {QStringLiteral("BMPOVDARSTLINIEBLOCK"), {32, lineBlocksPicture}},
        {QStringLiteral("BMPOVDARSTFLFUELL"), {64, fillPicture}},
        {QStringLiteral("BMPOVDARSTFLSCHRAFF"), {64, hatchPicture}},
        {QStringLiteral("BMPOVDARSTFLBLOCK"), {64, edgeBlocksPicture}},
        {QStringLiteral("BMPOVDARSTFLVPOLY"), {64, offsetPolylinePicture}},
        {QStringLiteral("BMPOVDARSTFLBRSCHM"), {64, wideNarrowPicture}},
        {QStringLiteral("BMPOVDARSTFLBRUMSIG"), {64, boundarySignaturePicture}},
        {QStringLiteral("BMPOVDARSTFLBRUMGRENZ"), {64, outlinePicture}},
        {QStringLiteral("BMPOVDARSTFLBRRSPOLY"), {64, edgeSegmentsPicture}},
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
    image.fill(it->ground);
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
