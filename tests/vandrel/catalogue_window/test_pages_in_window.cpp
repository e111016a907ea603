// The topology and layer pages inside the catalogue window over the default
// installation's catalogue: they follow the shown entry without changing
// it, and the user's kind reaches the layer page at the next recheck.

#include "objverwfixture.h"
#include "tests/platform/gui/guitest.h"

#include "vandrel/cadlink/autocadcolorole.h"
#include "vandrel/catalogue/wdtaobjverwart.h"
#include "vandrel/catalogue/wdtaobjverwlayer.h"

#include <QDir>
#include <QPushButton>

using namespace objverwtest;
using platform::MessageAnswer;

TEST_F(ObjVerwTest, TopologyAndLayerPagesFollowTheEntryWithoutChangingIt)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    shell()->Show(platform::gui::ShowState::Maximized);
    auto *topology = dynamic_cast<vandrel::WDTAOBJVERWART *>(window->ATABS()[0]);
    auto *layer = dynamic_cast<vandrel::WDTAOBJVERWLAYER *>(window->ATABS()[9]);
    ASSERT_TRUE(topology && layer);
    vandrel::MYTABCONTROL *tabs = window->TABCONTROL();
    const auto enabled = [&](const char *name) { return layer->GetControl(Symbol(name))->isEnabled(); };

    // Area, point, group, area: shown on either page, nothing is changed.
    struct Entry {
        const char *key;
        int image;  // of both tabs: 1 red, 2 green
    };
    const Entry entries[] = {{"01110", 2}, {"02010", 2}, {"01000", 1}, {"01130", 2}};
    ASSERT_NO_FATAL_FAILURE(showUnchanged(clock, {0, 9}, entries, [&](const Entry &e) {
        EXPECT_EQ(tabs->TabImage(Symbol("ART")), e.image);
        EXPECT_EQ(tabs->TabImage(Symbol("LAYER")), e.image);
    }));

    // 01130: an area drawn as outline in black-and-white and filled in colour 1.
    EXPECT_TRUE(enabled("GRBGRENZEN"));
    EXPECT_FALSE(enabled("GRBSW"));
    EXPECT_TRUE(enabled("GRBFARBE"));
    EXPECT_EQ(layer->Control<vandrel::AUTOCADCOLOROLE>("OCXCOLORFARBE")->GetSelColorIndex(), 1);
    screenshot(shell()->widget(), "layer-page");

    // The user makes it a line on the topology page; the layer page follows
    // at the next recheck, and the window offers to apply the change.
    chooseTab(0);
    EXPECT_TRUE(topology->ui.RDBFLAECHE->isChecked());
    screenshot(shell()->widget(), "topology-page");
    topology->ui.RDBLINIE->click();
    EXPECT_EQ(window->STATE().NTOPO, 2);
    EXPECT_EQ(window->catalogue()->FieldGet(Symbol("FLAECHE")).toNumber(), 2);
    EXPECT_TRUE(enabled("GRBGRENZEN"));
    tick(clock);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());
    EXPECT_FALSE(enabled("GRBGRENZEN"));
    EXPECT_FALSE(enabled("GRBFARBE"));
    EXPECT_TRUE(enabled("GRBNEUTRAL"));
    messages.answer(MessageAnswer::No);
}
