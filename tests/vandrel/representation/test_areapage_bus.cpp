// The area page end to end: codes and the neutral layer set by the user's
// clicks, "Übernehmen", and the add-on reading the entry over "ZEMT".

#include "reprbusfixture.h"

#include "vandrel/representation/wdtaobjverwdarstellung.h"

#include <QCheckBox>
#include <QRadioButton>

using namespace reprbustest;

TEST_F(ReprBusTest, AreaCodesSetByClicksReachTheAddOnOnlyAfterApply)
{
    ASSERT_TRUE(open());
    auto *area = page<vandrel::WDTAOBJVERWDARSTELLUNG>(1);
    ASSERT_TRUE(area);
    const QStringList fields = {"MODE", "DARST_N_SW", "DARST_N_F"};
    choose("01110");
    chooseTab(1);
    const QStringList before = addOnFields("01110", fields);
    ASSERT_EQ(before.size(), 3);
    ASSERT_NE(before[0], QStringLiteral("HA_RS"));

    area->ui.RDBSWSCHRAFF->click();
    area->ui.RDBFRS->click();
    area->ui.CHKNEUTRAL_F->click();
    const QString neutral = area->ui.CHKNEUTRAL_F->isChecked() ? "1" : "0";
    ASSERT_NE(neutral, before[2]);
    // Written into the record only: the add-on still reads the stored entry.
    EXPECT_EQ(addOnFields("01110", fields), before);

    apply();
    tick(clock);
    EXPECT_FALSE(window->ui.PBSAVE->isEnabled());  // nothing left to store
    EXPECT_EQ(addOnFields("01110", fields), (QStringList{"HA_RS", before[1], neutral}));
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
}
