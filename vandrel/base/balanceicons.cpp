/*
 * Draws the balance-table icons in code. Each icon class's constructor passes a lambda to icon(),
 * which renders it through pictures::drawIcon as a 16 x 16 pixmap. The lambdas combine three
 * shared painters, area, line and point, and each painter fits its shape into the box it is given
 * on the 16-unit grid. The combined icon draws all three in smaller, overlapping boxes; the
 * single-kind icons give one painter most of the grid.
 */
#include "vandrel/base/balanceicons.h"

#include "vandrel/base/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace vandrel {

namespace {

using namespace pictures;

// drawIcon scales by size / 16, so at 16 one grid unit is one pixel.
constexpr int kSize = 16;

// A hatched parcel outline.
void area(QPainter &p, const QRectF &box)
{
    // The five vertices sit at fractions of the box: for the box (1.5, 2.5, 13, 11), the first is
    // at (1.5, 5.25) and the second at (9.3, 2.5).
    QPainterPath outline;
    outline.moveTo(box.left(), box.top() + box.height() * 0.25);
    outline.lineTo(box.left() + box.width() * 0.6, box.top());
    outline.lineTo(box.right(), box.top() + box.height() * 0.45);
    outline.lineTo(box.left() + box.width() * 0.75, box.bottom());
    outline.lineTo(box.left() + box.width() * 0.1, box.bottom());
    outline.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(QBrush(kGreen.lighter(150)));
    p.drawPath(outline);
    // The clip path and the hatch pen are restored afterwards, so line and point, drawn after area
    // in ICOFLPULI, are not clipped to the outline.
    p.save();
    p.setClipPath(outline);
    p.setPen(QPen(kGreen.darker(120), 1));
    // Each hatch line rises one box height over one box height, so it runs at 45 degrees, and it
    // starts one height left of the box so that the lower left corner is covered too. For the box
    // (1.5, 2.5, 13, 11), x runs from -9.5 in steps of 3, which gives 8 lines.
    for (qreal x = box.left() - box.height(); x < box.right(); x += 3)
        p.drawLine(QPointF(x, box.bottom()), QPointF(x + box.height(), box.top()));
    p.restore();
}

// A polyline with its vertices marked.
void line(QPainter &p, const QRectF &box)
{
    const QPointF points[] = {
        {box.left(), box.bottom()},
        {box.left() + box.width() * 0.4, box.top() + box.height() * 0.35},
        {box.left() + box.width() * 0.7, box.top() + box.height() * 0.7},
        {box.right(), box.top()},
    };
    // Round caps and joins soften the bends of a thick line at this small size.
    p.setPen(QPen(kRed, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(points, 4);
    // The vertex markers are filled without an outline: each is a 2 x 2 square centred on its
    // vertex.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (const QPointF &pt : points)
        p.drawRect(QRectF(pt.x() - 1, pt.y() - 1, 2, 2));
}

// A marked point: a filled disc in a cross.
void point(QPainter &p, const QRectF &box)
{
    const QPointF c = box.center();
    // r is half the shorter side, so the cross and the disc stay round in a box that is not
    // square. For the 12 x 12 box of ICOPUNKT, r is 6, the cross spans 2 to 14, and the disc
    // radius is 3.3.
    const qreal r = std::min(box.width(), box.height()) / 2;
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.setBrush(kBlue);
    p.drawEllipse(c, r * 0.55, r * 0.55);
}

QIcon icon(const Picture &picture)
{
    // drawIcon makes a pixmap, so a QGuiApplication must exist here.
    return QIcon(drawIcon(picture, kSize));
}

}  // namespace

// The painters run in this order, so the line is drawn over the area and the point over both.
ICOFLPULI::ICOFLPULI()
    : QIcon(icon([](QPainter &p) {
          area(p, QRectF(1.5, 1.5, 9, 8));
          line(p, QRectF(5.5, 6.5, 9, 8));
          point(p, QRectF(1, 9, 6, 6));
      }))
{
}

ICOFLBILGRUPPE::ICOFLBILGRUPPE()
    : QIcon(icon([](QPainter &p) {
          // colours and blocks are parallel arrays of five. The fifth block, white and centred, is
          // drawn last, over the inner corners of the four coloured ones.
          const QColor colours[] = {kYellow, kBlue, QColor(40, 190, 210), QColor(200, 60, 170), kPaper};
          const QRectF blocks[] = {{1.5, 1.5, 6, 6}, {8.5, 1.5, 6, 6}, {1.5, 8.5, 6, 6}, {8.5, 8.5, 6, 6}, {5, 5, 6, 6}};
          p.setPen(QPen(kInk, 1));
          for (int i = 0; i < 5; ++i) {
              p.setBrush(colours[i]);
              p.drawRect(blocks[i]);
          }
      }))
{
}

ICOFLBILFLAECHE::ICOFLBILFLAECHE()
    : QIcon(icon([](QPainter &p) {
          // A sheet whose top right corner is folded down.
          p.setPen(QPen(kBlue, 1));
          p.setBrush(kPaper);
          // The polygon cuts the top right corner from (9.5, 1.5) to (12.5, 4.5); the polyline
          // then draws the two inner edges of the fold.
          p.drawPolygon(QPolygonF({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}));
          p.drawPolyline(QPolygonF({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}));
      }))
{
}

ICOFLAECHE::ICOFLAECHE() : QIcon(icon([](QPainter &p) { area(p, QRectF(1.5, 2.5, 13, 11)); })) {}

ICOLINIE::ICOLINIE() : QIcon(icon([](QPainter &p) { line(p, QRectF(2, 2, 12, 12)); })) {}

ICOPUNKT::ICOPUNKT() : QIcon(icon([](QPainter &p) { point(p, QRectF(2, 2, 12, 12)); })) {}

}  // namespace vandrel
