#pragma once
// The program's own pictures: icons and bitmaps are drawn in code on a
// 16 x 16 grid with one palette, so that every subsystem's pictures match
// and need no files. The painters they share are here, in vandrel/base, with
// the pictures that more than one library shows: the program's (resources.h)
// and the balance tables' (balanceicons.h). A library's own pictures live
// with it: the project windows' (vandrel/projects/projecticons.h) and the
// catalogue's, which show CAD colours on a black ground and which its
// representation pages show too (vandrel/catalogue/objverwpictures.h).

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <initializer_list>

class QPainter;

namespace vandrel::pictures {

inline const QColor kInk(40, 40, 40);
inline const QColor kBlue(30, 90, 180);
inline const QColor kGreen(40, 140, 60);
inline const QColor kRed(200, 40, 40);
inline const QColor kYellow(240, 200, 60);
inline const QColor kPaper(255, 255, 255);

// Draws on the 16 x 16 grid.
using Picture = std::function<void(QPainter &)>;

// The picture at size x size pixels on a transparent image; an image needs
// no QGuiApplication, so the build can write icon files from it too.
QImage drawImage(const Picture &picture, int size);
// The same as a pixmap (a QGuiApplication must exist); icons are 32 x 32.
QPixmap drawIcon(const Picture &picture, int size = 32);

// A folder, open or closed: the shell's folders and the project windows'.
void folder(QPainter &p, bool open = false);

// A table of three columns with a coloured header row and row lines at the
// given heights: the icons of tables.
void tableGrid(QPainter &p, const QColor &header, std::initializer_list<qreal> rowLines);

// A stack of records drawn as a cylinder, its left edge at left.
void cylinder(QPainter &p, qreal left);

// A note exists (ICOINFO) and no note (ICOQUESTION): the shell's icons and the
// drawings page's date list.
void info(QPainter &p);
void question(QPainter &p);

}  // namespace vandrel::pictures
