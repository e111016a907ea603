// The symbol page and the wide and narrow page inside the catalogue window
// over the default installation's catalogue: the window creates them in
// place of its stand-ins, gives them the host's support folders and line
// types, and shows entries on them without changing anything.

#include "tests/vandrel/representation/blockwindowfixture.h"

#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/representation/wdtaobjverwdarstellung.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"
#include "vandrel/representation/wdtaobjverwsymbole.h"

#include <QCheckBox>
#include <QRadioButton>

using namespace blocktest;
using platform::MessageAnswer;

TEST_F(BlockWindowTest, EntriesShownOnTheBlockPagesStayUnchanged)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    shell()->Show(platform::gui::ShowState::Maximized);
    EXPECT_EQ(window->SUPPORTPATH(), (QStringList{a, b + u'/'}));
    EXPECT_EQ(window->LINETYPES(), (QStringList{"continuous", "ZAUN", "GESTRICHELT"}));
    auto *symbol = dynamic_cast<vandrel::WDTAOBJVERWSYMBOLE *>(window->ATABS()[3]);
    auto *bs = dynamic_cast<vandrel::WDTAOBJVERWDARSTELLUNGBS *>(window->ATABS()[7]);
    ASSERT_TRUE(symbol && bs);
    vandrel::MYTABCONTROL *tabs = window->TABCONTROL();

    // An area without symbol, a point with one, a line, a group.
    struct Entry {
        const char *key;
        int symbolImage;
    };
    const Entry entries[] = {{"01110", 1}, {"04020", 2}, {"03040", 1}, {"01000", 1}, {"02010", 2}};
    ASSERT_NO_FATAL_FAILURE(showUnchanged(clock, {3, 7}, entries, [&](const Entry &e) {
        EXPECT_EQ(tabs->TabImage(Symbol("SBL")), e.symbolImage);
        EXPECT_EQ(tabs->TabImage(Symbol("BS")), 1);  // no entry has the code BS
    }));

    // The point's symbol, found in the first support folder.
    chooseTab(3);
    choose("04020");
    EXPECT_EQ(symbol->ui.SLESYMB->text(), QStringLiteral("PZ_VERWALTUNG"));
    EXPECT_EQ(symbol->ui.OCXPREVIEW->DwgName(), a + QStringLiteral("/PZ_VERWALTUNG.DWG"));
    EXPECT_FALSE(symbol->ui.CHKEINFUEGEN->isEnabled());
    screenshot(shell()->widget(), "symbol");

    // BS in both versions on the area page opens both halves within a second.
    choose("01110");
    chooseTab(1);
    auto *area = dynamic_cast<vandrel::WDTAOBJVERWDARSTELLUNG *>(window->ATABS()[1]);
    ASSERT_TRUE(area);
    area->ui.RDBSWBREITSCHMAL->click();
    area->ui.RDBFBREITSCHMAL->click();
    EXPECT_EQ(current("MODE"), QStringLiteral("BS_BS"));
    tick(clock);
    EXPECT_EQ(tabs->TabImage(Symbol("BS")), 2);
    chooseTab(7);
    bs->ui.RS_BLK->setText(QStringLiteral("baum"));
    bs->ui.RS_BLK_F->setText(QStringLiteral("Hecke"));
    chooseTab(1);
    chooseTab(7);
    EXPECT_EQ(bs->ui.OCXSW->DwgName(), a + QStringLiteral("/baum.DWG"));
    EXPECT_EQ(bs->ui.OCXF->DwgName(), b + QStringLiteral("//Hecke.DWG"));
    EXPECT_TRUE(bs->ui.PBSUCHESW->isEnabled());
    EXPECT_TRUE(bs->ui.PBSUCHELTP_F->isEnabled());
    screenshot(shell()->widget(), "bs");
    messages.answer(MessageAnswer::No);
}
