/*
 * Draws the project icons in code. Each upper-case resource name maps to a painting function,
 * which drawIcon turns into a pixmap. The painters share colours and helpers from pictures and use
 * coordinates from 0 to 16. categoryFolder puts a shrunken glyph on a folder. projectResource
 * upper-cases the name before the lookup and returns a null pixmap for an unknown name.
 */
#include "vandrel/projects/projecticons.h"

#include "vandrel/base/pictures.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace vandrel {

namespace {

using namespace pictures;

// A sheet whose top-right corner is cut from (10.5,1.5) to (13.5,4.5). The band colour fills a
// strip at the top, and grey lines at y 6.5, 8.5, 10.5 and 12.5 stand for text.
void page(QPainter &p, const QColor &band)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10.5, 1.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.fillRect(QRectF(4, 2, 6, 2), band);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y = 6.5; y < 14; y += 2)
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
}

// A drawing sheet with a plan outline: the drawings of the CAD host.
void drawing(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(kGreen, 1.5));
    p.setBrush(kGreen.lighter(170));
    QPolygonF parcel;
    parcel << QPointF(3.5, 11.5) << QPointF(5.5, 4.5) << QPointF(10.5, 3.5) << QPointF(12.5, 9.5)
           << QPointF(8.5, 12.5);
    p.drawPolygon(parcel);
    p.setPen(QPen(kRed, 1.5));
    p.drawLine(QPointF(2.5, 8), QPointF(13.5, 6));
}

void grid(QPainter &p)
{
    tableGrid(p, kGreen.lighter(140), {6.5, 10.0});
}

void records(QPainter &p)
{
    cylinder(p, 3.5);
}

void film(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    // Sprocket holes at x 2.5, 5.5, 8.5 and 11.5, in a row along the top and a row along the
    // bottom of the frame.
    for (qreal x = 2.5; x < 14; x += 3) {
        p.drawRect(QRectF(x, 4.3, 1.6, 1.2));
        p.drawRect(QRectF(x, 10.5, 1.6, 1.2));
    }
    p.setBrush(kYellow);
    QPolygonF play;
    play << QPointF(6.5, 6) << QPointF(10.5, 8) << QPointF(6.5, 10);
    p.drawPolygon(play);
}

void raster(QPainter &p)
{
    p.setPen(Qt::NoPen);
    // A 6 by 6 grid of 2-unit cells starting at (2,2). A cell is green when x+y is divisible by 3,
    // light blue when x*y mod 4 is 1, and grey otherwise. For example, cell (1,1) has sum 2 and
    // product 1, so it is light blue.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            p.fillRect(QRectF(2 + 2 * x, 2 + 2 * y, 2, 2),
                       (x + y) % 3 == 0 ? kGreen : (x * y) % 4 == 1 ? kBlue.lighter(150) : QColor(200, 200, 190));
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
}

// A category folder: the folder with a small picture of what it holds.
Picture categoryFolder(bool open, Picture glyph)
{
    // The lambda captures open and glyph by value, so the returned picture keeps its own copy of
    // the glyph.
    return [open, glyph](QPainter &p) {
        folder(p, open);
        p.save();
        // The glyph is drawn at 0.55 scale from (6.5,6), so a 16-unit glyph covers about 8.8
        // units. save and restore keep this transform from reaching later drawing.
        p.translate(6.5, 6);
        p.scale(0.55, 0.55);
        glyph(p);
        p.restore();
    };
}

void explorer(QPainter &p)
{
    folder(p, true);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
    p.drawLine(QPointF(11.5, 11.5), QPointF(15, 15));
}

// Resource names in upper case.
const QHash<QString, Picture> &projectPictures()
{
    // Built once on first use. Several names share one painter; for example, ICOZEICHNUNG and
    // ICOACADMAP both draw drawing.
    static const QHash<QString, Picture> table{
        {QStringLiteral("ICOPROJEKTOPEN"), [](QPainter &p) { folder(p, true); }},
        {QStringLiteral("ICOPROJEKTLADEN_VO"),
         [](QPainter &p) {
             folder(p, false);
             p.setPen(QPen(kBlue, 2));
             p.drawLine(QPointF(8, 6.5), QPointF(8, 12));
             p.drawLine(QPointF(5.5, 9.5), QPointF(8, 12));
             p.drawLine(QPointF(10.5, 9.5), QPointF(8, 12));
         }},
        {QStringLiteral("ICOACADMAP"), Picture(drawing)},
        {QStringLiteral("ICOPM_TEXTE"), [](QPainter &p) { page(p, kBlue); }},
        {QStringLiteral("ICOPM_TABELLEN"), Picture(grid)},
        {QStringLiteral("ICOPM_SACHDATEN"), Picture(records)},
        {QStringLiteral("ICOPM_MULTIMEDIA"), Picture(film)},
        {QStringLiteral("ICOPM_RASTER"), Picture(raster)},
        {QStringLiteral("ICOPM_EXPLORER"), Picture(explorer)},
        {QStringLiteral("ICOPROJEKTCLOSED"), [](QPainter &p) { folder(p, false); }},
        {QStringLiteral("ICOZEICHNUNGENOFFEN"), categoryFolder(true, drawing)},
        {QStringLiteral("ICOZEICHNUNGENGESCHLOSSEN"), categoryFolder(false, drawing)},
        {QStringLiteral("ICORASTEROFFEN"), categoryFolder(true, raster)},
        {QStringLiteral("ICORASTERGESCHLOSSEN"), categoryFolder(false, raster)},
        {QStringLiteral("ICOTEXTEOFFEN"), categoryFolder(true, [](QPainter &p) { page(p, kBlue); })},
        {QStringLiteral("ICOTEXTEGESCHLOSSEN"), categoryFolder(false, [](QPainter &p) { page(p, kBlue); })},
        {QStringLiteral("ICOTABELLENOFFEN"), categoryFolder(true, grid)},
        {QStringLiteral("ICOTABELLENGESCHLOSSEN"), categoryFolder(false, grid)},
        {QStringLiteral("ICOSACHDATOFFEN"), categoryFolder(true, records)},
        {QStringLiteral("ICOSACHDATGESCHLOSSEN"), categoryFolder(false, records)},
        {QStringLiteral("ICOMMOFFEN"), categoryFolder(true, film)},
        {QStringLiteral("ICOMMGESCHLOSSEN"), categoryFolder(false, film)},
        {QStringLiteral("ICOZEICHNUNG"), Picture(drawing)},
        {QStringLiteral("ICORASTER"), Picture(raster)},
        {QStringLiteral("ICOTEXTE"), [](QPainter &p) { page(p, kBlue); }},
        {QStringLiteral("ICOTABELLEN"), Picture(grid)},
        {QStringLiteral("ICOSACHDAT"), Picture(records)},
        {QStringLiteral("ICOMM"), Picture(film)},
    };
    return table;
}

}  // namespace

QPixmap projectResource(const QString &name)
{
    const auto &table = projectPictures();
    // The keys are stored in upper case, so toUpper makes the lookup ignore case.
    auto it = table.find(name.toUpper());
    // An unknown name gives a null QPixmap.
    return it == table.end() ? QPixmap() : drawIcon(it.value());
}

}  // namespace vandrel
