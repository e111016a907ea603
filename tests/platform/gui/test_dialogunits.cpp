#include "guitest.h"

#include "platform/gui/dialogunits.h"

#include <QFontMetrics>
#include <cmath>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

using namespace platform::gui;

namespace {

// Design pixels of dialog units: 1.5 per horizontal, 1.625 per vertical unit.
int designX(int units) { return units * 3 / 2; }
int designY(int units) { return units * 13 / 8; }

struct Form {
    explicit Form(const QFont &font)
    {
        surface.setFont(font);
        surface.resize(designX(200), designY(96));
        left = new QLabel(QStringLiteral("Links"), &surface);
        left->setGeometry(designX(8), designY(8), designX(40), designY(8));
        right = new QLabel(QStringLiteral("Rechts"), &surface);
        right->setGeometry(designX(48), designY(8), designX(40), designY(8));
        frame = new QGroupBox(&surface);
        frame->setGeometry(designX(8), designY(24), designX(96), designY(48));
        inner = new QLabel(QStringLiteral("Innen"), frame);
        inner->setGeometry(designX(4), designY(8), designX(80), designY(16));
        managed = new QWidget(&surface);
        managed->setGeometry(designX(120), designY(24), designX(64), designY(48));
        auto *row = new QHBoxLayout(managed);
        placed = new QLabel(QStringLiteral("Verwaltet"), managed);
        row->addWidget(placed);
    }
    QWidget surface;
    QLabel *left, *right, *inner, *placed;
    QGroupBox *frame;
    QWidget *managed;
};

}  // namespace

TEST(DialogUnits, BaseUnitsAreTheAverageLetterWidthAndTheCharacterHeight)
{
    platform::gui::ensureApplication();
    QFont font(QStringLiteral("DejaVu Sans"));
    for (int pixels : {10, 12, 16, 24}) {
        font.setPixelSize(pixels);
        const QFontMetricsF fm(font);
        const QSize base = dialogBaseUnits(font);
        // The average of the letters, not the font's own average character
        // width, which its digits and blanks pull down.
        EXPECT_EQ(base.width(), qRound(fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                                                                 + QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) /
                                       52.0))
            << pixels;
        // Ascent and descent each take whole pixels.
        EXPECT_EQ(base.height(), int(std::ceil(fm.ascent())) + int(std::ceil(fm.descent()))) << pixels;
        EXPECT_GE(base.height(), QFontMetrics(font).height()) << pixels;
    }
}

TEST(DialogUnits, ALayoutTakesTheDialogUnitsOfItsFont)
{
    platform::gui::ensureApplication();
    QFont font(QStringLiteral("DejaVu Sans"));
    for (int pixels : {9, 12, 20}) {
        font.setPixelSize(pixels);
        Form form(font);
        const QSize base = dialogBaseUnits(font);
        const QRect placed = form.placed->geometry();
        convertLayout(&form.surface);
        // Places and sizes in units of the font, each edge within a pixel.
        auto x = [&](int units) { return double(units) * base.width() / 4; };
        auto y = [&](int units) { return double(units) * base.height() / 8; };
        EXPECT_NEAR(form.surface.width(), x(200), 1) << pixels;
        EXPECT_NEAR(form.surface.height(), y(96), 1) << pixels;
        EXPECT_NEAR(form.left->x(), x(8), 1) << pixels;
        EXPECT_NEAR(form.left->width(), x(40), 1) << pixels;
        EXPECT_NEAR(form.left->height(), y(8), 1) << pixels;
        EXPECT_NEAR(form.frame->y(), y(24), 1) << pixels;
        // Inside a frame, relative to it.
        EXPECT_NEAR(form.inner->x(), x(4), 1) << pixels;
        EXPECT_NEAR(form.inner->height(), y(16), 1) << pixels;
        // Controls that touched still touch.
        EXPECT_EQ(form.left->geometry().right() + 1, form.right->x()) << pixels;
        // A control a layout manager places is left to it.
        EXPECT_NEAR(form.managed->width(), x(64), 1) << pixels;
        EXPECT_EQ(form.placed->geometry(), placed) << pixels;
    }
}
