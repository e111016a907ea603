// A corner choice made on the page "Randsignaturen" and applied reaches the
// add-on through the application DDE server.

#include "reprbusfixture.h"

#include "vandrel/representation/wdtaobjverwrs.h"

#include <QCheckBox>
#include <QPushButton>

using namespace reprbustest;

TEST_F(ReprBusTest, AnAppliedCornerChoiceReachesTheAddOn)
{
    registered << Symbol("WDTAOBJVERWRS");
    ASSERT_TRUE(open());
    // The page under test is the one at index 5, and the same index is used to choose its tab
    // below.
    auto *rs = page<vandrel::WDTAOBJVERWRS>(5);
    ASSERT_TRUE(rs);
    choose("10020");
    ASSERT_EQ(currentKey(), QStringLiteral("10020"));
    chooseTab(5);
    // The corner choice needs the black-and-white half open for the chosen code.
    ASSERT_TRUE(rs->ui.RDBKONTUROFFENSW->isEnabled());

    // These clicks set an open contour with a corner and rotation in black-and-white. They type a
    // block and take it over as the edge block, then set the colour half to open without a corner
    // element.
    rs->ui.RDBKONTUROFFENSW->click();
    rs->ui.CHKDREHSW->click();
    rs->ui.RS_BLK->setText(QStringLiteral("PUNKT"));
    rs->ui.PBNEHMEEBLKSW->click();
    rs->ui.RDBOHNEECKELEMENTF->click();
    window->PBSAVE();
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();

    // The expected values follow the order of the names listed.
    EXPECT_EQ(addOnFields("10020", {"RS_ABST0", "RSNB1ECKE", "RSECKDREH", "RS_EBLK_SW", "RS_ABST0_F", "RSNB1ECKEF"}),
              (QStringList{"F", "1", "T", "PUNKT", "F", "0"}));
    EXPECT_EQ(storedText("10020", "RS_EBLK_SW"), QStringLiteral("PUNKT"));
}
