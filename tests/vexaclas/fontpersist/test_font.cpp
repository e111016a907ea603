#include "guiapp.h"

#include "platform/gui/font.h"

#include <QFontMetrics>

using platform::gui::Font;
using platform::gui::LogFont;

static ::testing::Environment *const guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

TEST(Font, DescriptionToQFont)
{
    LogFont lf;
    lf.faceName = "DejaVu Sans";
    lf.height = -13;
    lf.weight = 700;
    lf.italic = 1;
    lf.strikeOut = 2;  // any byte other than 0 is on for the GUI
    lf.pitchAndFamily = 0x31;
    const QFont f = Font(lf).qfont();
    EXPECT_EQ(f.family(), "DejaVu Sans");
    EXPECT_EQ(f.pixelSize(), 13);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.strikeOut());
    EXPECT_FALSE(f.underline());
    EXPECT_TRUE(f.fixedPitch());
    EXPECT_EQ(f.styleHint(), QFont::Monospace);

    struct Case {
        std::uint16_t weight;
        int qt;
    };
    for (const Case &c : {Case{0, QFont::Normal}, Case{400, QFont::Normal}, Case{700, QFont::Bold},
                          Case{100, QFont::Thin}, Case{2000, 1000}}) {
        lf.weight = c.weight;
        EXPECT_EQ(Font(lf).qfont().weight(), c.qt) << c.weight;
    }
}

TEST(Font, HeightRules)
{
    LogFont lf;
    lf.pointSize = 10;
    EXPECT_EQ(Font(lf).qfont().pointSize(), 10);  // height 0: the point size decides
    lf.height = -20;
    EXPECT_EQ(Font(lf).qfont().pixelSize(), 20);  // character height
    lf.height = 20;                               // cell height: the line is about 20 pixels high
    const QFont cell = Font(lf).qfont();
    EXPECT_GT(cell.pixelSize(), 0);
    EXPECT_LE(cell.pixelSize(), 20);
    EXPECT_NEAR(QFontMetrics(cell).height(), 20, 3);

    const Font courier("Courier", 10);
    EXPECT_EQ(courier.logFont().height, -13);  // 10 points at 96 dpi
    EXPECT_EQ(courier.logFont().pointSize, 10);
}

TEST(Font, FromQFont)
{
    QFont pixels("DejaVu Serif");
    pixels.setPixelSize(13);
    pixels.setBold(true);
    pixels.setUnderline(true);
    const LogFont a = Font::fromQFont(pixels);
    EXPECT_EQ(a.faceName, "DejaVu Serif");
    EXPECT_EQ(a.height, -13);
    EXPECT_EQ(a.weight, 700);
    EXPECT_EQ(a.underline, 1);
    EXPECT_EQ(a.italic, 0);

    QFont points;
    points.setPointSize(12);
    const LogFont b = Font::fromQFont(points);
    EXPECT_EQ(b.height, -16);
    EXPECT_EQ(b.pointSize, 12);
    EXPECT_EQ(b.weight, 400);
    // And back: the same pixel height.
    EXPECT_EQ(Font(b).qfont().pixelSize(), 16);
}

TEST(Font, IsAFontObjectAndDestroyReleases)
{
    auto font = std::make_shared<Font>("Arial", 12);
    EXPECT_EQ(font->className(), platform::Symbol("Font"));
    font->Destroy();
    EXPECT_TRUE(font->isDestroyed());
    EXPECT_EQ(font->logFont(), LogFont());
}
