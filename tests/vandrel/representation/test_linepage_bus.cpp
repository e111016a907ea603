// A line mode with its blocks set on the page "linear" and applied reaches
// the add-on through the application DDE server.

#include "reprbusfixture.h"

#include "vandrel/representation/wdtaobjverwdarstellunglin.h"

#include <QPushButton>
#include <QRadioButton>

using namespace reprbustest;

TEST_F(ReprBusTest, AnAppliedLineModeWithItsBlocksReachesTheAddOn)
{
    ASSERT_TRUE(open());
    auto *line = page<vandrel::WDTAOBJVERWDARSTELLUNGLIN>(2);
    ASSERT_TRUE(line);
    choose("03040");
    ASSERT_EQ(currentKey(), QStringLiteral("03040"));
    chooseTab(2);
    ASSERT_TRUE(line->ui.RDBSWPOLYBLOCK->isEnabled());

    line->ui.RDBSWPOLYBLOCK->click();
    line->ui.SLESWABLOCK->setText(QStringLiteral("KREIS"));
    line->ui.PBNEHMEABLOCK->click();
    line->ui.SYMB2->setText(QStringLiteral("PFEIL"));
    EXPECT_EQ(window->STATE().LINIENTYP, 3);
    window->PBSAVE();
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();

    EXPECT_EQ(addOnFields("03040", {"MODE", "SYMB", "SYMB2"}),
              (QStringList{"MARKI3", "KREIS", "PFEIL"}));
    EXPECT_EQ(storedText("03040", "MODE"), QStringLiteral("MARKI3"));
}
