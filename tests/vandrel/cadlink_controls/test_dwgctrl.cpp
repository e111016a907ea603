// The drawing preview: pictures read from drawing files that the tests make
// (a header pointing to an image section with a bitmap or a PNG picture),
// damaged and hostile files, the name read back, the bitmap written out and
// the click that reaches the owner.

#include "ownerpage.h"
#include "tests/vandrel/support/dwgfixture.h"
#include "tests/platform/gui/guitest.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/cadlink/dwgpreview.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using vandrel::DWGCTRL;

namespace {

using namespace dwgfixture;

bool samePixels(const QImage &a, const QImage &b)
{
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class DwgCtrlTest : public GuiTest {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(DwgCtrlTest, PreviewFromBitmapAndPngSections)
{
    const QImage image = sample();
    const QByteArray header(80, '\x01');  // the header data entry (code 1) is not a picture
    struct Case {
        const char *name;
        QByteArray file;
    };
    const Case cases[] = {
        {"r13 bitmap", makeDwg({{1, header}, {2, dibOf(image)}}, "AC1012")},
        {"r14 bitmap", makeDwg({{1, header}, {2, dibOf(image)}, {3, QByteArray(40, 'w')}}, "AC1014")},
        {"2000 paletted bitmap", makeDwg({{2, dibOf(image.convertToFormat(QImage::Format_Indexed8))}})},
        {"2013 png", makeDwg({{1, header}, {6, encoded(image, "PNG")}}, "AC1027")},
        {"unusable bitmap, then png", makeDwg({{2, QByteArray(60, '\0')}, {6, encoded(image, "PNG")}})},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(samePixels(vandrel::readDwgPreview(write("a.dwg", c.file)), image)) << c.name;
}

TEST_F(DwgCtrlTest, FilesWithoutUsablePreview)
{
    const QByteArray good = dwgWithPreview();
    QByteArray noSection = good;
    putU32(noSection, 0x0D, 0);
    QByteArray farSection = good;
    putU32(farSection, 0x0D, 0xFFFFFFFF);
    QByteArray manyEntries = good;
    manyEntries[0x80 + 20] = char(255);
    QByteArray startBeyond = good;
    putU32(startBeyond, 0x80 + 22, 0xFFFFFFFF);
    QByteArray sizeBeyond = good;
    putU32(sizeBeyond, 0x80 + 26, quint32(good.size()));
    QByteArray hugeSize = good;
    putU32(hugeSize, 0x80 + 26, 0xFFFFFFFF);

    QByteArray dib = dibOf(sample());
    auto badDib = [&](qint64 at, quint32 value, int width = 4) {
        QByteArray d = dib;
        if (width == 4)
            putU32(d, at, value);
        else
            qToLittleEndian<quint16>(quint16(value), d.data() + at);
        return makeDwg({{2, d}});
    };
    QByteArray hugePng = encoded(sample(), "PNG");
    putU32(hugePng, 16, qToBigEndian<quint32>(100000));  // IHDR width
    putU32(hugePng, 20, qToBigEndian<quint32>(100000));

    struct Case {
        const char *name;
        QByteArray file;
    };
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"release 12 file", makeDwg({{2, dibOf(sample())}}, "AC1009")},
        {"not a drawing", QByteArray(200, 'x')},
        {"no image section", noSection},
        {"section beyond the end", farSection},
        {"more entries than bytes", manyEntries},
        {"data start beyond the end", startBeyond},
        {"data size beyond the end", sizeBeyond},
        {"data size 4 GB", hugeSize},
        {"no entries", makeDwg({})},
        {"only a metafile", makeDwg({{3, QByteArray(100, 'm')}})},
        {"dib header size huge", badDib(0, 0xFFFFFFFF)},
        {"dib width huge", badDib(4, 100000)},
        {"dib width negative", badDib(4, quint32(-8))},
        {"dib height zero", badDib(8, 0)},
        {"dib planes zero", badDib(12, 0, 2)},
        {"dib bit count 7", badDib(14, 7, 2)},
        {"dib run length 24 bits", badDib(16, 1)},
        {"dib colours used huge", badDib(32, 0x7FFFFFFF)},
        {"dib bits cut short", makeDwg({{2, dib.left(dib.size() - 1)}})},
        {"png of huge size", makeDwg({{6, hugePng}})},
        {"png cut short", makeDwg({{6, encoded(sample(), "PNG").left(30)}})},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(vandrel::readDwgPreview(write("bad.dwg", c.file)).isNull()) << c.name;
    EXPECT_TRUE(vandrel::readDwgPreview(dir.filePath("missing.dwg")).isNull());
}

TEST_F(DwgCtrlTest, TruncatedAndDamagedFilesDoNotFault)
{
    const QByteArray good = makeDwg({{2, dibOf(sample())}, {6, encoded(sample(), "PNG")}});
    int pictures = 0;
    for (qint64 length = 0; length < good.size(); ++length)
        pictures += vandrel::readDwgPreview(write("cut.dwg", good.left(length))).isNull() ? 0 : 1;
    EXPECT_GT(pictures, 0);  // once the bitmap is whole (the PNG after it is cut)
    for (qint64 at = 0; at < good.size(); ++at) {
        for (char value : {'\x00', '\xFF', '\x80'}) {
            QByteArray damaged = good;
            damaged[at] = value;
            const QImage image = vandrel::readDwgPreview(write("damaged.dwg", damaged));
            EXPECT_TRUE(image.isNull() || (image.width() <= vandrel::kDwgPreviewMaxSide &&
                                           image.height() <= vandrel::kDwgPreviewMaxSide));
        }
    }
}

TEST_F(DwgCtrlTest, NameReadBackAndBitmapOutput)
{
    DWGCTRL control;
    EXPECT_TRUE(control.CreateEmbedding(QStringLiteral("DWGCTRL.DwgCtrl.1")));
    const QString plan = write("Plan Süd.dwg", dwgWithPreview());
    const QString bitmap = dir.filePath("HA_1101_SW.BMP");

    EXPECT_FALSE(control.SaveBitmap(bitmap));  // nothing shown yet
    EXPECT_FALSE(QFile::exists(bitmap));

    control.SetDwgName(plan);
    EXPECT_EQ(control.DwgName(), plan);
    ASSERT_TRUE(control.SaveBitmap(bitmap));
    QImage saved;
    ASSERT_TRUE(saved.load(bitmap, "BMP"));
    EXPECT_TRUE(samePixels(saved, sample()));

    // A name in other case finds the file and still reads back as given.
    const QString upper = dir.filePath(QStringLiteral("PLAN SÜD.DWG"));
    control.SetDwgName(upper);
    EXPECT_EQ(control.DwgName(), upper);
    EXPECT_FALSE(control.Preview().isNull());

    // A file that is missing or has no preview: the name stays, no picture.
    const QString missing = dir.filePath("fehlt.dwg");
    control.SetDwgName(missing);
    EXPECT_EQ(control.DwgName(), missing);
    EXPECT_TRUE(control.Preview().isNull());
    EXPECT_FALSE(control.SaveBitmap(dir.filePath("none.bmp")));

    control.SetDwgName(plan);
    control.SetDwgName(QString());
    EXPECT_EQ(control.DwgName(), QString());
    EXPECT_TRUE(control.Preview().isNull());

    // Shown in a picture label of the program.
    control.SetDwgName(plan);
    QLabel label;
    control.DisplayBitmap(qint64(label.winId()));
    EXPECT_TRUE(samePixels(label.pixmap().toImage(), sample()));
}

TEST_F(DwgCtrlTest, ScaledToTheControlOnlyWhenAllowed)
{
    DWGCTRL control;
    control.resize(80, 60);
    control.SetBackColor(Qt::green);
    control.SetDwgName(write("p.dwg", makeDwg({{6, encoded(sample(), "PNG")}})));
    control.SetAllowScale(true);
    EXPECT_EQ(control.grab().toImage().pixelColor(2, 2), QColor(Qt::red));
    control.SetAllowScale(false);
    EXPECT_EQ(control.grab().toImage().pixelColor(2, 2), QColor(Qt::green));
    EXPECT_EQ(control.grab().toImage().pixelColor(37, 28), QColor(Qt::red));  // unscaled, centred
}

TEST_F(DwgCtrlTest, ClicksReachTheOwnersMethodOfTheControl)
{
    OwnerPage page;
    auto *first = new DWGCTRL(page.Surface());
    first->setObjectName(QStringLiteral("OCXDWG1"));
    auto *second = new DWGCTRL(page.Surface());
    second->setObjectName(QStringLiteral("OCXDWG2"));
    auto *third = new DWGCTRL(page.Surface());
    third->setObjectName(QStringLiteral("OCXDWG3"));  // the page has no method for it
    for (DWGCTRL *c : {first, second, third})
        c->resize(40, 40);
    page.Show();

    QTest::mouseClick(second, Qt::LeftButton);
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(third, Qt::LeftButton);
    QTest::mouseClick(first, Qt::RightButton);
    EXPECT_EQ(page.calls, (QStringList{QStringLiteral("OCXDWG2CLICK"), QStringLiteral("OCXDWG1CLICK")}));
}

}  // namespace
