#include "dialogunits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QWidget>

#include <cmath>

namespace platform::gui {

namespace {

struct Scale {
    double x, y;
    int h(int v) const { return int(std::lround(v * x)); }
    int v(int v) const { return int(std::lround(v * y)); }
    // Edges are converted, not extents, so controls that touch still do.
    QRect rect(const QRect &r) const
    {
        const int left = h(r.x()), top = v(r.y());
        return QRect(left, top, h(r.x() + r.width()) - left, v(r.y() + r.height()) - top);
    }
};

Scale scaleFor(const QFont &font)
{
    const QSize base = dialogBaseUnits(font);
    if (base.isEmpty())
        return {1, 1};
    return {double(base.width()) / kDesignBaseUnits.width(), double(base.height()) / kDesignBaseUnits.height()};
}

bool placedByLayout(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(w) >= 0;
}

void convertChildren(QWidget *parent, const Scale &s)
{
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        // The parts of Qt's compound widgets are placed by those widgets.
        if (!placedByLayout(w) && !w->objectName().startsWith(QLatin1String("qt_")))
            w->setGeometry(s.rect(w->geometry()));
        convertChildren(w, s);
    }
}

}  // namespace

QFont layoutFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QSize dialogBaseUnits(const QFont &font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF fm(font);
    // The character cell in whole pixels, as a rasteriser rounds it: ascent
    // and descent each outward. Rounding the sum instead loses a pixel that
    // a page of wrapped text needs.
    const int cell = int(std::ceil(fm.ascent())) + int(std::ceil(fm.descent()));
    return QSize(int(std::lround(fm.horizontalAdvance(letters) / 52.0)), cell);
}

QSize convertSize(QSize designed, const QFont &font)
{
    const Scale s = scaleFor(font);
    return QSize(s.h(designed.width()), s.v(designed.height()));
}

void convertLayout(QWidget *surface)
{
    const Scale s = scaleFor(surface->font());
    if (s.x == 1 && s.y == 1)
        return;
    convertChildren(surface, s);
    // The design size, as setupUi gave it: data windows take it as their
    // preferred size.
    surface->resize(s.h(surface->width()), s.v(surface->height()));
}

}  // namespace platform::gui
