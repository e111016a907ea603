/*
 * Draws the program's icons and tool-bar strips in code with QPainter and finds them by
 * upper-cased resource name. Small drawing helpers paint on a 16-unit cell; stripPictures maps
 * strip positions to helpers, drawStrip paints each one into its own 16-pixel slot, and resources
 * maps each name to a function that produces its pixmap on every lookup. The public functions go
 * through that table or the shell classes, and stripImages cuts a strip into an image list.
 */
#include "vandrel/base/resources.h"

#include "vandrel/base/pictures.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>

namespace vandrel {

using platform::gui::ImageList;
using platform::gui::ImageListRef;

namespace {

using namespace pictures;

// Outlined sheet with grey text lines every 2.5 units, stopping a unit above its bottom; the
// default rectangle sits in the middle of the 16-unit cell.
void page(QPainter &p, QRectF r = QRectF(3.5, 1.5, 9, 13))
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// Plus sign centred at (12, 11.5), in the lower right quarter, drawn over a page or folder.
void badgePlus(QPainter &p, const QColor &c = kGreen)
{
    p.setPen(QPen(c, 2));
    p.drawLine(QPointF(12, 8), QPointF(12, 15));
    p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
}

// Red cross from (9, 9) to (15, 15), over the lower right quarter.
void badgeCross(QPainter &p)
{
    p.setPen(QPen(kRed, 2));
    p.drawLine(QPointF(9, 9), QPointF(15, 15));
    p.drawLine(QPointF(15, 9), QPointF(9, 15));
}

// right picks the direction of the triangle; bar adds a 2-unit stop at its tip, which gives the
// four arrows 127 to 130 of the strip.
void arrow(QPainter &p, bool right, bool bar)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    QPolygonF tri;
    if (right)
        tri << QPointF(5, 3) << QPointF(12, 8) << QPointF(5, 13);
    else
        tri << QPointF(11, 3) << QPointF(4, 8) << QPointF(11, 13);
    p.drawPolygon(tri);
    if (bar)
        p.drawRect(right ? QRectF(12, 3, 2, 10) : QRectF(2, 3, 2, 10));
}

void exitDoor(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(170, 120, 70));
    p.drawRect(QRectF(2.5, 1.5, 7, 13));
    p.setPen(QPen(kRed, 2));
    p.drawLine(QPointF(7, 8), QPointF(14, 8));
    p.drawLine(QPointF(11, 5), QPointF(14, 8));
    p.drawLine(QPointF(11, 11), QPointF(14, 8));
}

// Sixteen vertices alternate between radius 7 and 4.5 every pi/8 (22.5 degrees), giving eight
// teeth around (8, 8), with a paper-coloured hole in the middle.
void gear(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(150, 150, 160));
    QPolygonF teeth;
    for (int i = 0; i < 16; ++i) {
        const qreal r = (i % 2) ? 4.5 : 7;
        const qreal a = i * M_PI / 8;
        teeth << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
    }
    p.drawPolygon(teeth);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

void shapes(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGreen);
    p.drawRect(QRectF(1.5, 7.5, 7, 7));
    p.setBrush(kRed);
    p.drawEllipse(QRectF(7.5, 1.5, 7, 7));
    p.setPen(QPen(kBlue, 2));
    p.drawLine(QPointF(9, 14), QPointF(15, 10));
}

void balance(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    p.setBrush(kGreen);
    p.drawRect(QRectF(2.5, 8.5, 3, 6));
    p.setBrush(kYellow);
    p.drawRect(QRectF(6.5, 4.5, 3, 10));
    p.setBrush(kRed);
    p.drawRect(QRectF(10.5, 10.5, 3, 4));
}

void database(QPainter &p)
{
    cylinder(p, 2.5);
    p.setPen(QPen(kGreen, 2));
    // Qt takes arc angles in sixteenths of a degree, hence the factor 16: the arc starts at 90
    // degrees and runs 270 degrees clockwise, three quarters of a circle.
    p.drawArc(QRectF(8, 7, 7, 7), 90 * 16, -270 * 16);
}

void cad(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(kRed, 1.5));
    p.drawLine(QPointF(3, 13), QPointF(8, 3));
    p.drawLine(QPointF(8, 3), QPointF(13, 13));
    p.setPen(QPen(kBlue, 1.5));
    p.drawLine(QPointF(3, 13), QPointF(13, 13));
}

void copy(QPainter &p)
{
    page(p, QRectF(1.5, 1.5, 8, 10));
    // The second page is offset by (5, 3) and painted over the first.
    page(p, QRectF(6.5, 4.5, 8, 10));
}

void table(QPainter &p)
{
    tableGrid(p, QColor(120, 160, 220), {6.5, 9.5});
}

void form(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(kPaper);
    for (qreal y : {3.5, 7.5, 11.5}) {
        p.drawLine(QPointF(3, y + 1), QPointF(5, y + 1));
        p.drawRect(QRectF(6.5, y, 6, 2));
    }
}

void appIcon(QPainter &p)
{
    p.setPen(QPen(kGreen.darker(), 1));
    p.setBrush(QColor(220, 240, 220));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
    p.setBrush(kGreen);
    p.drawRect(QRectF(2.5, 2.5, 5, 5));
    p.setBrush(kYellow);
    p.drawRect(QRectF(8.5, 2.5, 5, 5));
    p.setBrush(kRed);
    p.drawRect(QRectF(2.5, 8.5, 11, 5));
}

// Three diamond sheets are stacked from y 10 upward in steps of 3.5, the upper ones painted last;
// the sheet whose index equals raised is yellow, so -1 highlights none, 0 the bottom and 2 the top
// sheet.
void layers(QPainter &p, int raised)
{
    for (int i = 0; i < 3; ++i) {
        const qreal y = 10 - i * 3.5;
        QPolygonF sheet;
        sheet << QPointF(8, y - 2.5) << QPointF(15, y) << QPointF(8, y + 2.5) << QPointF(1, y);
        p.setPen(QPen(kInk, 1));
        p.setBrush(i == raised ? kYellow : QColor(120, 160, 220));
        p.drawPolygon(sheet);
    }
}

// The images of the tool-bar strips by number (numbered from 1).
const QHash<int, Picture> &stripPictures()
{
    // Keys are 1-based strip positions; positions without an entry stay transparent, and one
    // helper may serve several keys (3 and 5 both show the exit door).
    static const QHash<int, Picture> pictures{
        {2, balance},
        {3, exitDoor},
        {4, [](QPainter &p) {
             folder(p);
             p.setPen(QPen(kBlue, 1.5));
             p.drawEllipse(QRectF(8, 7, 4, 4));
             p.drawLine(QPointF(11.5, 10.5), QPointF(14, 13));
         }},
        {5, exitDoor},
        {6, [](QPainter &p) {
             folder(p);
             badgeCross(p);
         }},
        {15, shapes},
        {31, copy},
        {37, database},
        {100, [](QPainter &p) {
             page(p);
             badgePlus(p);
         }},
        {102, [](QPainter &p) {
             folder(p);
             badgePlus(p);
         }},
        {106, gear},
        {110, info},
        {121, [](QPainter &p) {
             page(p);
             badgeCross(p);
         }},
        {123, [](QPainter &p) {
             folder(p);
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawEllipse(QRectF(8, 7.5, 8, 8));
             p.setBrush(kPaper);
             p.drawRect(QRectF(9.5, 10.75, 5, 1.5));
         }},
        {126, cad},
        {127, [](QPainter &p) { arrow(p, false, false); }},
        {128, [](QPainter &p) { arrow(p, true, false); }},
        {129, [](QPainter &p) { arrow(p, false, true); }},
        {130, [](QPainter &p) { arrow(p, true, true); }},
        {131, table},
        {132, form},
    };
    return pictures;
}

QPixmap drawStrip()
{
    // 135 x 16 gives a strip 2160 pixels wide, filled transparent so that slots without a picture
    // stay empty.
    QPixmap strip(kStripImages * kStripImageSize, kStripImageSize);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &pictures = stripPictures();
    // QHash iterates in no fixed order, but each picture is placed by its key, so the order does
    // not matter.
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        p.save();
        // Key 1 lands at x 0 and key 132 at 131 x 16 = 2096; the clip keeps a picture from
        // spilling into its neighbour, and save and restore undo both for the next picture.
        p.translate((it.key() - 1) * kStripImageSize, 0);
        p.setClipRect(0, 0, kStripImageSize, kStripImageSize);
        it.value()(p);
        p.restore();
    }
    return strip;
}

// Resource names in upper case.
const QHash<QString, std::function<QPixmap()>> &resources()
{
    // Each entry draws its pixmap anew on every lookup. The keys must be upper case, because
    // shellResource and hasShellResource upper-case the asked name before searching.
    static const QHash<QString, std::function<QPixmap()>> table{
        {QStringLiteral("AAAAPPICO"), [] { return drawIcon(appIcon); }},
        {QStringLiteral("AICOPLANDORA"), [] { return drawIcon(appIcon); }},
        {QStringLiteral("ICON"), [] { return drawIcon(appIcon); }},
        {QStringLiteral("ICOINFO"), [] { return drawIcon(info); }},
        {QStringLiteral("ICOQUESTION"), [] { return drawIcon(question); }},
        {QStringLiteral("ICONEU_VO"), [] {
             return drawIcon([](QPainter &p) {
                 page(p);
                 badgePlus(p);
             });
         }},
        {QStringLiteral("BMPTB"), drawStrip},
        {QStringLiteral("BMPTOOLBAR_VO"), drawStrip},
        {QStringLiteral("ICOLAYER"), [] { return drawIcon([](QPainter &p) { layers(p, -1); }); }},
        {QStringLiteral("ICOLAYER1"), [] { return drawIcon([](QPainter &p) { layers(p, 2); }); }},
        {QStringLiteral("ICOLAYER2"), [] { return drawIcon([](QPainter &p) { layers(p, 0); }); }},
        {QStringLiteral("ICODIRSEL"), [] {
             return drawIcon([](QPainter &p) {
                 folder(p);
                 p.setPen(QPen(kGreen, 2));
                 p.drawLine(QPointF(8, 10), QPointF(10, 12));
                 p.drawLine(QPointF(10, 12), QPointF(14, 7));
             });
         }},
        {QStringLiteral("ICODRAG"), [] { return drawIcon(copy); }},
    };
    return table;
}

ImageListRef stripImages(const QPixmap &strip)
{
    auto images = std::make_shared<ImageList>(QSize(kStripImageSize, kStripImageSize));
    images->AddStrip(strip);
    return images;
}

}  // namespace

QPixmap shellResource(const QString &name)
{
    const auto &table = resources();
    auto it = table.find(name.toUpper());
    // An unknown name gives a null pixmap, not an error.
    return it == table.end() ? QPixmap() : it.value()();
}

bool hasShellResource(const QString &name)
{
    return resources().contains(name.toUpper());
}

QIcon programIcon()
{
    // Built through the shell class, whose name "AAAAppIco" is found because the lookup
    // upper-cases it to AAAAPPICO.
    return AAAAPPICO();
}

QImage programIconImage(int size)
{
    // Draws appIcon directly at the asked size, bypassing the resource table and its fixed size.
    return drawImage(appIcon, size);
}

ImageListRef mainToolBarImages()
{
    // Each call draws the strip anew and cuts it into 16 x 16 images.
    return stripImages(BMPTB());
}

ImageListRef standardToolBarImages()
{
    return stripImages(BMPTOOLBAR_VO());
}

}  // namespace vandrel
