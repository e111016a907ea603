#pragma once
// Dialog units. The layouts of the program are drawn in pixels at the base
// units of the dialog font they were designed with (6 x 13 pixels: one
// horizontal dialog unit is 1.5 pixels, one vertical 1.625). Here the
// font differs, so a layout is converted to the base units of the font its
// surface really shows; otherwise texts that filled their controls there are
// cut here.

#include <QSize>

class QFont;
class QWidget;

namespace platform::gui {

// The pixels of 4 horizontal and 8 vertical dialog units in that font: the
// average width of the 52 Latin letters (rounded) and the height of the
// character cell.
QSize dialogBaseUnits(const QFont &font);

// The font of the layouts: they give 8 points of the sans-serif face, here the
// application's face.
QFont layoutFont();

// The base units the layouts were drawn with.
inline constexpr QSize kDesignBaseUnits(6, 13);

// A size drawn at the design base units, in the base units of font.
QSize convertSize(QSize designed, const QFont &font);

// Scales the places and sizes of the absolutely placed controls below
// surface, and the surface's own (design) size, from the design base units to those of
// the surface's font. Controls a layout manager places are left to it.
void convertLayout(QWidget *surface);

}  // namespace platform::gui
