// The CAD colour picker: palette values, meta colours, and selection events
// that reach the owner only on the user's choice.

#include "ownerpage.h"
#include "tests/platform/gui/guitest.h"
#include "vandrel/cadlink/autocadcolorole.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using vandrel::AUTOCADCOLOROLE;

namespace {

class ColorControlTest : public GuiTest {
protected:
    ColorControlTest()
    {
        control = new AUTOCADCOLOROLE(page.Surface());
        control->setObjectName(QStringLiteral("OCXCOLORSW"));
        EXPECT_TRUE(control->CreateEmbedding(QStringLiteral("autocad.acadcolorctrl.1")));
        combo = control->findChild<QComboBox *>();
    }
    // The colour the list shows for a colour number.
    QColor shown(int index)
    {
        const int position = control->GetComboIndex(index);
        return combo->itemIcon(position).pixmap(16, 12).toImage().pixelColor(8, 6);
    }

    OwnerPage page;
    AUTOCADCOLOROLE *control;
    QComboBox *combo;
};

TEST_F(ColorControlTest, PaletteValues)
{
    struct Case {
        int index;
        QColor rgb;
    };
    const Case cases[] = {
        {1, QColor(255, 0, 0)},     {2, QColor(255, 255, 0)},   {5, QColor(0, 0, 255)},
        {7, QColor(255, 255, 255)}, {10, QColor(255, 0, 0)},    {11, QColor(255, 127, 127)},
        {13, QColor(204, 102, 102)}, {20, QColor(255, 63, 0)},  {23, QColor(204, 127, 102)},
        {40, QColor(255, 191, 0)},  {90, QColor(0, 255, 0)},    {130, QColor(0, 255, 255)},
        {170, QColor(0, 0, 255)},   {249, QColor(76, 38, 47)},  {250, QColor(51, 51, 51)},
        {251, QColor(80, 80, 80)},  {252, QColor(105, 105, 105)}, {253, QColor(130, 130, 130)},
        {254, QColor(190, 190, 190)}, {255, QColor(255, 255, 255)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(vandrel::aciColor(c.index), c.rgb) << c.index;
        EXPECT_EQ(control->RGB_Equivalent(c.index), c.rgb) << c.index;
    }
    EXPECT_FALSE(vandrel::aciColor(0).isValid());
    EXPECT_FALSE(vandrel::aciColor(256).isValid());
    // Every value finds a number of that value (the pure hues 10, 20, ... repeat 1 to 6).
    for (int i = 1; i <= 255; ++i)
        EXPECT_EQ(control->RGB_Equivalent(control->ACI_Equivalent(control->RGB_Equivalent(i))),
                  control->RGB_Equivalent(i))
            << i;
    EXPECT_EQ(control->ACI_Equivalent(QColor(255, 255, 255)), 7);
    EXPECT_EQ(control->ACI_Equivalent(QColor(250, 5, 3)), 1);

    // 7 is white on a dark background and black on a light one.
    control->SetBackgroundColor(Qt::white);
    EXPECT_EQ(shown(7), QColor(Qt::black));
    EXPECT_EQ(shown(1), QColor(Qt::red));
    control->SetBackgroundColor(Qt::black);
    EXPECT_EQ(shown(7), QColor(Qt::white));

    control->SetACIColor(1, QColor(1, 2, 3));
    EXPECT_EQ(control->RGB_Equivalent(1), QColor(1, 2, 3));
    EXPECT_EQ(shown(1), QColor(1, 2, 3));
}

TEST_F(ColorControlTest, MetaColoursShownAndHidden)
{
    EXPECT_TRUE(control->AllowMetaColor());
    EXPECT_EQ(control->GetComboIndex(vandrel::kColorByLayer), 0);
    EXPECT_EQ(control->GetComboIndex(vandrel::kColorByBlock), 1);
    control->SetSelColorIndex(vandrel::kColorByBlock);
    EXPECT_EQ(control->GetSelColorIndex(), 0);

    control->SetAllowMetaColor(false);
    EXPECT_EQ(control->GetComboIndex(vandrel::kColorByLayer), -1);
    EXPECT_EQ(control->GetComboIndex(vandrel::kColorByBlock), -1);
    EXPECT_EQ(control->GetSelColorIndex(), -1);  // the meta colour it showed is gone
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Rot"));
    control->SetSelColorIndex(vandrel::kColorByLayer);
    EXPECT_EQ(control->GetSelColorIndex(), -1);
    for (int bad : {-1, 257, 1000})
        control->SetSelColorIndex(bad);
    EXPECT_EQ(control->GetSelColorIndex(), -1);

    control->SetSelColorIndex(3);
    control->SetAllowMetaColor(true);
    EXPECT_EQ(control->GetSelColorIndex(), 3);
    EXPECT_EQ(control->GetComboIndex(vandrel::kColorByLayer), 0);

    // VonLayer shows the current layer's colour.
    control->SetCurLayerColor(5);
    EXPECT_EQ(control->RGB_Equivalent(vandrel::kColorByLayer), QColor(0, 0, 255));
    EXPECT_EQ(shown(vandrel::kColorByLayer), QColor(0, 0, 255));
}

TEST_F(ColorControlTest, UserColoursAsTheLayerPageUsesThem)
{
    control->SetAllowMetaColor(false);
    EXPECT_TRUE(control->AddColorIndex(42));
    EXPECT_TRUE(control->AddColorIndex(42));
    control->SetSelColorIndex(42);
    EXPECT_EQ(control->GetSelColorIndex(), 42);
    EXPECT_EQ(control->NumberOfUserColor(), 1);
    // A number not listed yet is added when selected.
    control->SetSelColorIndex(250);
    EXPECT_EQ(control->GetSelColorIndex(), 250);
    EXPECT_EQ(control->NumberOfUserColor(), 2);
    EXPECT_EQ(control->GetComboIndex(250), 8);  // 1..7, 42, 250
    for (int bad : {0, 256, -3, 300})
        EXPECT_FALSE(control->AddColorIndex(bad)) << bad;
    control->SetNumberOfUserColor(1);
    EXPECT_EQ(control->GetComboIndex(250), -1);
    EXPECT_EQ(control->GetComboIndex(42), 7);
    EXPECT_FALSE(control->CreateEmbedding(QStringLiteral("DWGCTRL.DwgCtrl.1")));
}

TEST_F(ColorControlTest, SelectionEventsOnlyOnTheUsersChoice)
{
    page.Show();
    control->SetSelColorIndex(1);
    control->AddColorIndex(12);
    control->SetAllowMetaColor(false);
    control->SetSelColorIndex(2);
    EXPECT_TRUE(page.calls.isEmpty());

    // The user moves to the next colour with the keyboard.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(page.calls, QStringList{QStringLiteral("OCXCOLORSWONSELCHANGE")});
    EXPECT_EQ(control->GetSelColorIndex(), 3);

    // The user opens the palette through the last entry and picks 200.
    page.calls.clear();
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto *button = dialog->findChild<QToolButton *>(QStringLiteral("ACI200"));
        ASSERT_TRUE(button);
        button->click();
    });
    emit combo->activated(combo->count() - 1);
    EXPECT_EQ(control->GetSelColorIndex(), 200);
    EXPECT_EQ(page.calls, QStringList{QStringLiteral("OCXCOLORSWONSELCHANGE")});

    // Cancelled: the selection returns, nothing is reported.
    page.calls.clear();
    QTimer::singleShot(0, [] { qobject_cast<QDialog *>(QApplication::activeModalWidget())->reject(); });
    emit combo->activated(combo->count() - 1);
    EXPECT_EQ(control->GetSelColorIndex(), 200);
    EXPECT_TRUE(page.calls.isEmpty());
}

TEST_F(ColorControlTest, AboutBoxGoesThroughTheMessageService)
{
    platform::RecordingMessages recorder;
    control->AboutDisplay(false);
    EXPECT_TRUE(recorder.entries().isEmpty());
    control->AboutDisplay(true);
    control->AboutBox();
    EXPECT_EQ(recorder.entries().size(), 2);
}

}  // namespace
