// The area and offset polyline pages inside the catalogue window over the
// default installation's catalogue: the window creates them in place of its
// stand-ins, shows entries on them without changing anything, and a code
// picked on the area page opens the offset polyline page's half at the next
// recheck.

#include "tests/platform/gui/guitest.h"
#include "tests/vandrel/catalogue_window/recordcommandsfixture.h"

#include "vandrel/representation/representationwindows.h"
#include "vandrel/representation/wdtaobjverwdarstellung.h"
#include "vandrel/representation/wdtaobjverwvp.h"

#include <QRadioButton>

using namespace objverwtest;
using platform::MessageAnswer;

TEST_F(RecordCommandsTest, AreaCodesReachTheOffsetPolylinePageWithinARecheck)
{
    vandrel::registerRepresentationWindows();
    registered << Symbol("WDTAOBJVERWDARSTELLUNG") << Symbol("WDTAOBJVERWVP") << Symbol("WDTAOBJVERWSCHRAFF");
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    shell()->Show(platform::gui::ShowState::Maximized);
    auto *area = dynamic_cast<vandrel::WDTAOBJVERWDARSTELLUNG *>(window->ATABS()[1]);
    auto *offset = dynamic_cast<vandrel::WDTAOBJVERWVP *>(window->ATABS()[6]);
    ASSERT_TRUE(area && offset);
    vandrel::MYTABCONTROL *tabs = window->TABCONTROL();
    const auto mode = [&] { return platform::RTrim(window->catalogue()->FieldGet(Symbol("MODE")).toString()); };

    // An area, a point, a group: shown on either page, nothing is changed.
    struct Entry {
        const char *key;
        int areaImage;
    };
    const Entry entries[] = {{"01110", 2}, {"02010", 1}, {"01000", 1}, {"01130", 2}};
    for (int tab : {1, 6}) {
        chooseTab(tab);
        for (const Entry &e : entries) {
            SCOPED_TRACE(std::to_string(tab) + " " + e.key);
            choose(e.key);
            ASSERT_EQ(currentKey(), QString::fromLatin1(e.key));
            tick(clock);
            EXPECT_FALSE(window->LGEAENDERT());
            EXPECT_FALSE(window->ui.PBSAVE->isEnabled());
            EXPECT_EQ(tabs->TabImage(Symbol("DARSTELLUNG")), e.areaImage);
        }
    }
    EXPECT_TRUE(messages.entries().isEmpty());

    chooseTab(1);
    const QString colour = mode().mid(3, 2);
    ASSERT_NE(colour, QStringLiteral("PO"));
    ASSERT_NE(colour, QStringLiteral("US"));
    area->ui.RDBSWVPOLY->click();
    EXPECT_EQ(mode(), QStringLiteral("PO_") + colour);
    EXPECT_TRUE(window->STATE().LSWPO);
    EXPECT_EQ(tabs->TabImage(Symbol("VP")), 1);
    tick(clock);
    EXPECT_EQ(tabs->TabImage(Symbol("VP")), 2);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());
    screenshot(shell()->widget(), "area-page");

    chooseTab(6);
    EXPECT_TRUE(offset->ui.RS_VSZP2->isEnabled());
    EXPECT_FALSE(offset->ui.RS_VSZP1->isEnabled());
    screenshot(shell()->widget(), "offset-polyline-page");

    chooseTab(1);
    area->ui.RDBSWFFUELL->click();
    EXPECT_EQ(mode(), QStringLiteral("FL_") + colour);
    tick(clock);
    EXPECT_EQ(tabs->TabImage(Symbol("VP")), 1);
    messages.answer(MessageAnswer::No);
}
