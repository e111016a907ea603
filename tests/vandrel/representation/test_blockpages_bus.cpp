// The symbol page and the wide and narrow page end to end: what the user
// sets there and applies is what the CAD-side add-on reads from the
// application DDE server "ZEMT".

#include "tests/vandrel/catalogue_window/addonfixture.h"
#include "tests/vandrel/representation/blockwindowfixture.h"

#include "vandrel/cadlink/zemtddeserver.h"
#include "vandrel/representation/wdlgdwgchoice.h"
#include "vandrel/representation/wdtaobjverwdarstellung.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"
#include "vandrel/representation/wdtaobjverwsymbole.h"
#include "vexaclas/wdlgauswahl.h"
#include "vandrel/catalogue/wexplfstop.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace blocktest;
using objverwtest::addOnFields;

namespace {

class BlockPagesOnTheBus : public BlockWindowTest {
protected:
    void SetUp() override
    {
        BlockWindowTest::SetUp();
        bustest::app();
        vandrel::services().applicationDde = vandrel::catalogueDdeParts();
        ASSERT_TRUE(startZemtServer());
    }
};

}  // namespace

TEST_F(BlockPagesOnTheBus, LineTypeAndSymbolReachTheAddOn)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());

    // A narrow line type for the black-and-white version of an area drawn BS.
    choose("01110");
    chooseTab(1);
    auto *area = dynamic_cast<vandrel::WDTAOBJVERWDARSTELLUNG *>(window->ATABS()[1]);
    ASSERT_TRUE(area);
    area->ui.RDBSWBREITSCHMAL->click();
    tick(clock);
    chooseTab(7);
    auto *bs = dynamic_cast<vandrel::WDTAOBJVERWDARSTELLUNGBS *>(window->ATABS()[7]);
    ASSERT_TRUE(bs);
    whenDialog<vexaclas::wdlgAuswahl>([](vexaclas::wdlgAuswahl &d) {
        const auto items = d.ui.LSTAUSWAHL->findItems(QStringLiteral("ZAUN"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        d.ui.LSTAUSWAHL->setCurrentItem(items[0]);
        d.PBOk();
    });
    bs->ui.PBSUCHELTP_SW->click();
    EXPECT_EQ(bs->ui.BS_LIN_SW->text(), QStringLiteral("ZAUN"));
    window->PBSAVE();
    EXPECT_EQ(addOnFields("01110", {"MODE", "BS_LIN_SW", "BS_LIN_F"}),
              (QStringList{"BS_FL", "ZAUN", ""}));

    // A point's block chosen, its angle to be determined on the host's screen.
    choose("04020");
    chooseTab(3);
    auto *symbol = dynamic_cast<vandrel::WDTAOBJVERWSYMBOLE *>(window->ATABS()[3]);
    ASSERT_TRUE(symbol);
    whenDialog<vandrel::WDLGDWGCHOICE>([](vandrel::WDLGDWGCHOICE &d) {
        // Baum.DWG, baum.dwg, Eiche.dwg, Hecke.dwg, PZ_VERWALTUNG.DWG
        d.OCXDWG3CLICK();
        d.PBOK();
    });
    symbol->ui.PBSUCHEDWG->click();
    EXPECT_EQ(symbol->ui.SLESYMB->text(), QStringLiteral("EICHE"));
    symbol->ui.CHKGUMMI->click();
    EXPECT_FALSE(symbol->ui.CMBWINKEL->isEnabled());
    window->PBSAVE();
    EXPECT_EQ(addOnFields("04020", {"SYMB", "S_WIN"}),
              (QStringList{"EICHE", "pause"}));
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
}
