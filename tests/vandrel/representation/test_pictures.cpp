// The catalogue's picture family: every class yields a picture of its size
// drawn on its ground, and the two area bitmaps are one picture.

#include "tests/platform/gui/guitest.h"

#include "vandrel/catalogue/objverwpictures.h"

#include <QIcon>

namespace {

class PicturesTest : public GuiTest {};

// Distinct colours other than the ground: a motif was drawn.
int colours(const QImage &image, QRgb ground)
{
    // A set, so each colour other than the ground counts once however many pixels use it: a motif
    // drawn in two colours gives 2.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground)
                seen.insert(image.pixel(x, y));
    // An image that is all ground gives 0, which the caller's check of at least 1 rejects.
    return seen.size();
}

}  // namespace

// Each picture is fetched twice, once from its class function and once by name through
// objVerwPictureImage; both must have the listed edge length and the same pixels.
TEST_F(PicturesTest, EveryClassGivesItsPictureAtItsSize)
{
    using namespace vandrel;
    struct Case {
        const char *name;
        QPixmap picture;
        int size;
    };
    // An icon has no single size, so each is rendered at 64 by 64 to be checked like the bitmaps.
    const auto icon = [](const QIcon &i) { return i.pixmap(64, 64); };
    const Case cases[] = {
        {"BMPOBJVERWPUNKT", BMPOBJVERWPUNKT(), 64},
        {"ICOOBJVERWPUNKT", icon(ICOOBJVERWPUNKT()), 64},
        {"ICOOBJVERWLINIE", icon(ICOOBJVERWLINIE()), 64},
        {"ICOOBJVERWFLAECHE", icon(ICOOBJVERWFLAECHE()), 64},
        {"BMPOBJVERWFLAECHE", BMPOBJVERWFLAECHE(), 64},
        {"BMPOBJVERWLINIE", BMPOBJVERWLINIE(), 64},
        {"BMPOVFLAECHE1", BMPOVFLAECHE1(), 64},
        {"BMPOVSYMGESCHL", BMPOVSYMGESCHL(), 48},
        {"BMPOVSYMOFFECK", BMPOVSYMOFFECK(), 64},
        {"BMPOVSYMOFFOHNEECK", BMPOVSYMOFFOHNEECK(), 64},
        {"BMPARROWDOWN", BMPARROWDOWN(), 16},
        {"BMPOVDARSTDOPPPOLY", BMPOVDARSTDOPPPOLY(), 64},
        {"BMPOVDARSTLINIE", BMPOVDARSTLINIE(), 32},
        {"BMPOVDARSTPOLYBLOCK", BMPOVDARSTPOLYBLOCK(), 64},
        {"BMPOVDARSTDOPPPOLYLI", BMPOVDARSTDOPPPOLYLI(), 64},
        {"BMPOVDARSTLINIEBLOCK", BMPOVDARSTLINIEBLOCK(), 32},
        {"BMPOVDARSTFLFUELL", BMPOVDARSTFLFUELL(), 64},
        {"BMPOVDARSTFLSCHRAFF", BMPOVDARSTFLSCHRAFF(), 64},
        {"BMPOVDARSTFLBLOCK", BMPOVDARSTFLBLOCK(), 64},
        {"BMPOVDARSTFLVPOLY", BMPOVDARSTFLVPOLY(), 64},
        {"BMPOVDARSTFLBRSCHM", BMPOVDARSTFLBRSCHM(), 64},
        {"BMPOVDARSTFLBRUMSIG", BMPOVDARSTFLBRUMSIG(), 64},
        {"BMPOVDARSTFLBRUMGRENZ", BMPOVDARSTFLBRUMGRENZ(), 64},
        {"BMPOVDARSTFLBRRSPOLY", BMPOVDARSTFLBRRSPOLY(), 64},
    };
    // A set of names, so that a name listed twice in the table would leave fewer than the 24
    // counted at the end.
    QSet<QString> names;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        names.insert(QString::fromLatin1(c.name));
        ASSERT_FALSE(c.picture.isNull());
        EXPECT_EQ(c.picture.size(), QSize(c.size, c.size));
        const QImage image = objVerwPictureImage(QString::fromLatin1(c.name));
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
        // The class shows the picture of its own name.
        EXPECT_EQ(c.picture.toImage().convertToFormat(image.format()), image);
        // Black ground in the corner (the copy arrow's is light grey), and a motif.
        const QRgb ground = c.size == 16 ? qRgb(192, 192, 192) : qRgb(0, 0, 0);
        // The 16-pixel case, BMPARROWDOWN, must have grey 192,192,192 in its top-left corner;
        // every other picture must have black there.
        EXPECT_EQ(image.pixel(0, 0), ground);
        EXPECT_GE(colours(image, ground), 1);
    }
    // 24 distinct names for 24 cases: no picture is checked twice while another is left out.
    EXPECT_EQ(names.size(), 24);
}

TEST_F(PicturesTest, TheTwoAreaBitmapsAreOnePictureAndOthersDiffer)
{
    using vandrel::objVerwPictureImage;
    // Compared as images, so equal size and equal pixels are enough even when the two pixmaps are
    // separate objects.
    EXPECT_EQ(vandrel::BMPOBJVERWFLAECHE().toImage(), vandrel::BMPOVFLAECHE1().toImage());
    // The code pictures of the area page tell the codes apart.
    const char *codes[] = {"BMPOVDARSTFLFUELL",  "BMPOVDARSTFLSCHRAFF", "BMPOVDARSTFLBLOCK",
                           "BMPOVDARSTFLVPOLY",  "BMPOVDARSTFLBRSCHM",  "BMPOVDARSTFLBRUMSIG",
                           "BMPOVDARSTFLBRUMGRENZ", "BMPOVDARSTFLBRRSPOLY"};
    // Every ordered pair is compared, so each pair is checked twice; a != b compares pointers,
    // which skips only an element paired with itself.
    for (const char *a : codes)
        for (const char *b : codes)
            if (a != b) {
                EXPECT_NE(objVerwPictureImage(QString::fromLatin1(a)), objVerwPictureImage(QString::fromLatin1(b)))
                    << a << " " << b;
            }
    // The line page shows these two pictures for a side of 1 and of -1, so they must not be
    // identical.
    EXPECT_NE(objVerwPictureImage(QStringLiteral("BMPOVDARSTDOPPPOLY")),
              objVerwPictureImage(QStringLiteral("BMPOVDARSTDOPPPOLYLI")));
}
