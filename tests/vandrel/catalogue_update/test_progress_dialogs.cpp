// The progress and animation dialogs.
#include "tests/platform/gui/guitest.h"

#include "vandrel/catalogue/wdlganimation.h"
#include "vandrel/catalogue/wdlgupdateobjektdbs.h"

#include <QPointer>
#include <QProgressBar>

using namespace vandrel;

namespace {
// The only type under which the tests below run.
class ProgressDialogs : public GuiTest {};
}

// With four files, UPDATEBARDATEI(n) puts the file bar at n quarters of the way: 1 gives 25, 2
// gives 50, 3 gives 75 and 4 gives 100.
TEST_F(ProgressDialogs, BarsMoveByTheirTotalsAndLinesNameTheStep)
{
    QPointer<WDLGUPDATEOBJEKTDBS> dlg = new WDLGUPDATEOBJEKTDBS();
    EXPECT_EQ(dlg->windowTitle(), "Ich aktualisiere die Objektdatenbanken...");
    EXPECT_EQ(dlg->ui.BARDATEI->minimum(), 1);
    EXPECT_EQ(dlg->ui.BARSATZ->maximum(), 100);
    dlg->ANZAHLDATEIEN(4);
    dlg->ANZAHLSAETZE(3);
    dlg->Show();
    EXPECT_FALSE(dlg->isModal());
    std::vector<int> positions;
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(dlg->UPDATEBARDATEI(n));
        positions.push_back(dlg->ui.BARDATEI->value());
    }
    EXPECT_EQ(positions, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_TRUE(dlg->UPDATEBARSATZ(1));
    // One record of three puts the record bar at 33, the share cut down to a whole number.
    EXPECT_EQ(dlg->ui.BARSATZ->value(), 33);
    dlg->DATEI("Standard");
    dlg->SATZ(12);
    EXPECT_EQ(dlg->ui.FTDATEI->text(), "Bearbeite Profil: Standard");
    EXPECT_EQ(dlg->ui.FTSATZ->text(), "Bearbeite Objekt: 12");

    // Only EndDialog ends the dialog, and the widget is deleted later, so settle() must run before
    // the QPointer turns null.
    dlg->close();  // the close box (and Esc): the user cannot end it
    EXPECT_TRUE(dlg->isVisible());
    dlg->EndDialog();
    settle();
    EXPECT_TRUE(dlg.isNull());
}

// ENDDIALOG sets the result to 99, stops the animation and gives back the cursor; a second call
// keeps all of these as they are.
TEST_F(ProgressDialogs, AnimationEndsOnceAndGivesThePointerBack)
{
    QPointer<WDLGANIMATION> dlg = new WDLGANIMATION(nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Kopieren...");
    EXPECT_FALSE(dlg->ui.FTDUMMY->isVisibleTo(dlg));
    EXPECT_TRUE(dlg->animationRunning());
    EXPECT_EQ(dlg->Pointer().shape(), Qt::WaitCursor);
    dlg->INFO("Ich kopiere das Profil...");
    EXPECT_EQ(dlg->ui.FTANIMATION->text(), "Ich kopiere das Profil...");
    dlg->Show();
    EXPECT_TRUE(dlg->isVisible());
    dlg->ENDDIALOG();
    EXPECT_EQ(dlg->Result(), 99);
    EXPECT_FALSE(dlg->animationRunning());
    EXPECT_NE(dlg->Pointer().shape(), Qt::WaitCursor);
    dlg->ENDDIALOG();  // changes nothing
    EXPECT_EQ(dlg->Result(), 99);
    settle();
    EXPECT_TRUE(dlg.isNull());
}
