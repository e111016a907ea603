#include "font.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace platform::gui {

namespace {
// Font metrics need the font database of a GUI application.
bool haveFontDatabase()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QFont::StyleHint styleHintOf(std::uint8_t pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return QFont::Serif;
    case 0x20: return QFont::SansSerif;
    case 0x30: return QFont::Monospace;
    case 0x40: return QFont::Cursive;
    case 0x50: return QFont::Decorative;
    default: return QFont::AnyStyle;
    }
}

std::uint8_t familyOf(QFont::StyleHint hint)
{
    switch (hint) {
    case QFont::Serif: return 0x10;
    case QFont::SansSerif: return 0x20;
    case QFont::Monospace:
    case QFont::TypeWriter: return 0x30;
    case QFont::Cursive: return 0x40;
    case QFont::Decorative: return 0x50;
    default: return 0;
    }
}
}  // namespace

Font::Font(const QString &faceName, int pointSize)
{
    lf_.faceName = faceName;
    lf_.pointSize = pointSize;
    lf_.height = -int(std::lround(pointSize * double(kLogicalDpi) / 72.0));
}

Symbol Font::className() const
{
    static const Symbol name("Font");
    return name;
}

QFont Font::qfont() const
{
    QFont f;
    if (!lf_.faceName.isEmpty())
        f.setFamily(lf_.faceName);
    const QFont::StyleHint hint = styleHintOf(lf_.pitchAndFamily);
    if (hint != QFont::AnyStyle)
        f.setStyleHint(hint);
    if ((lf_.pitchAndFamily & 0x03) == 1)
        f.setFixedPitch(true);
    if (lf_.height < 0) {
        f.setPixelSize(-lf_.height);
    } else if (lf_.height > 0) {
        // A cell height: choose the pixel size whose line height comes closest.
        f.setPixelSize(lf_.height);
        if (haveFontDatabase()) {
            const int cell = QFontMetrics(f).height();
            if (cell > 0)
                f.setPixelSize(std::max(1, int(std::lround(double(lf_.height) * lf_.height / cell))));
        }
    } else if (lf_.pointSize > 0) {
        f.setPointSize(lf_.pointSize);
    }
    if (lf_.width > 0 && haveFontDatabase()) {
        const int natural = QFontMetrics(f).averageCharWidth();
        if (natural > 0)
            f.setStretch(std::clamp(int(std::lround(100.0 * lf_.width / natural)), 1, 4000));
    }
    f.setWeight(lf_.weight == 0 ? QFont::Normal : QFont::Weight(std::clamp(int(lf_.weight), 1, 1000)));
    f.setItalic(lf_.italic != 0);
    f.setUnderline(lf_.underline != 0);
    f.setStrikeOut(lf_.strikeOut != 0);
    if (lf_.quality == 3)
        f.setStyleStrategy(QFont::NoAntialias);
    else if (lf_.quality == 4 || lf_.quality == 5)
        f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

LogFont Font::fromQFont(const QFont &font)
{
    LogFont lf;
    lf.faceName = font.family();
    if (font.pixelSize() > 0) {
        lf.height = -font.pixelSize();
        lf.pointSize = int(std::lround(font.pixelSize() * 72.0 / kLogicalDpi));
    } else {
        lf.height = -int(std::lround(font.pointSizeF() * kLogicalDpi / 72.0));
        lf.pointSize = int(std::lround(font.pointSizeF()));
    }
    lf.weight = std::uint16_t(font.weight());
    lf.italic = font.italic() ? 1 : 0;
    lf.underline = font.underline() ? 1 : 0;
    lf.strikeOut = font.strikeOut() ? 1 : 0;
    lf.pitchAndFamily = std::uint8_t((font.fixedPitch() ? 1 : 0) | familyOf(font.styleHint()));
    if (font.styleStrategy() & QFont::NoAntialias)
        lf.quality = 3;
    else if (font.styleStrategy() & QFont::PreferAntialias)
        lf.quality = 4;
    return lf;
}

}  // namespace platform::gui
