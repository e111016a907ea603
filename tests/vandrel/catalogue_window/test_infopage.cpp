// The catalogue window's page "Info": registered by class name, enabled
// unless the window has nothing to edit, its edits bound to the entry.

#include "recordcommandsfixture.h"

#include "vandrel/catalogue/register.h"
#include "vandrel/catalogue/wdtaobjverwinfo.h"

using namespace objverwtest;

TEST_F(RecordCommandsTest, InfoPageIsEnabledUnlessThereIsNothingToEdit)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    vandrel::registerCatalogue(vandrel::services());
    registered << Symbol("WDTAOBJVERWINFO");
    shell()->widget()->show();  // so that the pages are shown when chosen
    ASSERT_TRUE(open());
    auto *info = dynamic_cast<vandrel::WDTAOBJVERWINFO *>(window->ATABS()[10]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Controls().size(), 18);
    const struct {
        const char *key;
        bool enabled;
    } cases[] = {
        {"01000", false},     // a group without a kind: NTOPO 99
        {"01100", true},      // a sub-group without a kind: NTOPO 0
        {"01110", true},      // an area
        {"03040", true},      // a line
        {"ZEMTROOT", false},  // no current entry
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        choose(c.key);
        tick(clock);
        for (QWidget *control : info->Controls())
            EXPECT_EQ(control->isEnabled(), c.enabled) << control->objectName().toStdString();
        EXPECT_FALSE(info->ui.CHKDUMMY->isVisible());
        EXPECT_FALSE(info->ui.CHKDUMMY->isVisibleTo(info->widget()));
        EXPECT_EQ(window->TABCONTROL()->TabImage(Symbol("INFO")), c.enabled ? 2 : 1);
    }

    // Shown: linked, filled from the entry, the caret in the first legal basis.
    choose("01110");
    chooseTab(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(linkedPages(), QList<int>{11});
    EXPECT_EQ(info->ui.RECHT->text(), storedText("01110", "RECHT"));
    EXPECT_EQ(window->focusWidget(), info->ui.RECHT);

    // Edits reach the record and Apply saves them.
    info->ui.RECHT2->setText(QStringLiteral("§ 4 BauNVO"));
    info->ui.BESCHR->setText(QStringLiteral("Gebiete für Kleinsiedlungen"));
    info->ui.WERT2->setText(QStringLiteral("12"));
    tick(clock);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());
    window->PBSAVE();
    EXPECT_EQ(storedText("01110", "RECHT2"), QStringLiteral("§ 4 BauNVO"));
    EXPECT_EQ(storedText("01110", "BESCHR"), QStringLiteral("Gebiete für Kleinsiedlungen"));
    EXPECT_EQ(stored("01110", "WERT2").toNumber(), 12);
    EXPECT_EQ(info->WERT2().toNumber(), 12);
}
