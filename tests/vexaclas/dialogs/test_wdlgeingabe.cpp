// The input dialog: what OK, Cancel and Esc leave in Eingabe.
#include "tests/platform/gui/guitest.h"

#include "tests/platform/testtime.h"
#include "vexaclas/wdlgeingabe.h"

#include <QTest>
#include <QTimer>

using namespace platform;
using namespace vexaclas;

namespace {
// Adds nothing to GuiTest; each test builds its own dialog.
class InputDialog : public GuiTest {};
}  // namespace

TEST_F(InputDialog, BuildsWithTheDefaultTextAndNoDefaultButton)
{
    wdlgEingabe dlg(nullptr);
    EXPECT_EQ(dlg.Caption(), QStringLiteral("Eingabe..."));
    EXPECT_EQ(dlg.ui.TXTINFO->text(), QStringLiteral("Bitte geben Sie den Wert ein:"));
    EXPECT_EQ(dlg.ui.SLEEINGABE->text(), QString());
    EXPECT_FALSE(dlg.ui.FIXICON->pixmap().isNull());
    dlg.InfoText("Bitte neue Schlüsselnummer eingeben");
    EXPECT_EQ(dlg.ui.TXTINFO->text(), QStringLiteral("Bitte neue Schlüsselnummer eingeben"));
    // Focus and default buttons only settle on a shown, exposed window.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, testtime::ms(5000)));
    EXPECT_EQ(dlg.focusWidget(), dlg.ui.SLEEINGABE);
    // No default button: a Return in the edit does not end the dialog.
    EXPECT_FALSE(dlg.ui.PBOK->isDefault());
    EXPECT_FALSE(dlg.ui.PBABBRUCH->isDefault());
    EXPECT_EQ(dlg.Eingabe(), QString());
}

TEST_F(InputDialog, OkGivesTheTextCancelAndEscGiveNothing)
{
    enum class End { Ok, Cancel, Esc, ReturnTwice };
    struct Case {
        const char *typed;
        End end;
        QString expected;
    };
    const Case cases[] = {
        {"", End::Ok, ""},
        {"1234", End::Ok, "1234"},
        {"   ", End::Ok, "   "},  // trimming is the caller's business
        {"Summe Bauland", End::Cancel, ""},
        {"Summe Bauland", End::Esc, ""},
        // Return moves from the edit to "&Ok", which takes the next Return.
        {"Summe Bauland", End::ReturnTwice, "Summe Bauland"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        wdlgEingabe dlg(nullptr, "Bitte geben Sie den Namen ein:");
        // Show runs the dialog modally, so typing and ending are queued to run inside its loop.
        QTimer::singleShot(0, &dlg, [&dlg, &c] {
            QTest::keyClicks(dlg.ui.SLEEINGABE, c.typed);
            if (c.end == End::Ok)
                QTest::mouseClick(dlg.ui.PBOK, Qt::LeftButton);
            else if (c.end == End::Cancel)
                QTest::mouseClick(dlg.ui.PBABBRUCH, Qt::LeftButton);
            else if (c.end == End::Esc)
                QTest::keyClick(dlg.ui.SLEEINGABE, Qt::Key_Escape);
            else {
                QTest::keyClick(dlg.ui.SLEEINGABE, Qt::Key_Return);
                // Queued so the focus moved by the first Return has settled before the second is
                // sent.
                QTimer::singleShot(0, &dlg, [&dlg] {
                    EXPECT_EQ(dlg.focusWidget(), dlg.ui.PBOK);
                    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
                });
                // A dialog that ignores the key would never end.
                QTimer::singleShot(30000, &dlg, [&dlg] {
                    // On timeout the failure is recorded and Cancel closes the dialog, so the test
                    // goes on.
                    ADD_FAILURE() << "Return did not end the dialog";
                    dlg.PBAbbruch();
                });
            }
        });
        dlg.Show();
        // Show has returned, so the dialog must be closed.
        EXPECT_FALSE(dlg.isVisible());
        // Eingabe keeps the text, blanks included, only after OK.
        EXPECT_EQ(dlg.Eingabe(), c.expected);
    }
}
