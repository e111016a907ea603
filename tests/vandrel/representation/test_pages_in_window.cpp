// The area, line and offset polyline pages inside the catalogue window over
// the default installation's catalogue: the window creates them in place of
// its stand-ins, shows entries on them without changing anything, a code
// picked on the area page opens the offset polyline page's half at the next
// recheck, and the line page's clicks mark the entry changed; the pages
// write no debug output unless a logging rule asks for it.

#include "tests/platform/gui/guitest.h"
#include "tests/vandrel/catalogue_window/recordcommandsfixture.h"

#include "tests/vandrel/representation/reprpages.h"
#include "vandrel/representation/register.h"
#include "vandrel/representation/wdtaobjverwdarstellung.h"
#include "vandrel/representation/wdtaobjverwdarstellunglin.h"
#include "vandrel/representation/wdtaobjverwdarstrspoly.h"
#include "vandrel/representation/wdtaobjverwrs.h"
#include "vandrel/representation/wdtaobjverwvp.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using namespace objverwtest;
using platform::MessageAnswer;

namespace {

class PagesInWindow : public RecordCommandsTest {
protected:
    struct Entry {
        const char *key;
        int image;  // of the tab watched
    };
    // Every page class the library offers, gone again with the test.
    void SetUp() override
    {
        RecordCommandsTest::SetUp();
        reprtest::registerRepresentationPages(registered);
    }
};

}  // namespace

TEST_F(PagesInWindow, AreaCodesReachTheOffsetPolylinePageWithinARecheck)
{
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
    const Entry entries[] = {{"01110", 2}, {"02010", 1}, {"01000", 1}, {"01130", 2}};
    ASSERT_NO_FATAL_FAILURE(showUnchanged(
        clock, {1, 6}, entries, [&](const Entry &e) { EXPECT_EQ(tabs->TabImage(Symbol("DARSTELLUNG")), e.image); }));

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

TEST_F(PagesInWindow, TheLinePageOpensForLinesOnlyAndItsClicksMarkTheEntryChanged)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    shell()->Show(platform::gui::ShowState::Maximized);
    auto *line = dynamic_cast<vandrel::WDTAOBJVERWDARSTELLUNGLIN *>(window->ATABS()[2]);
    ASSERT_TRUE(line);

    // A line, an area, a group and a line again, shown on the line page and
    // on another: nothing is changed, the tab is green for the lines only.
    const Entry entries[] = {{"03040", 2}, {"01110", 1}, {"01000", 1}, {"06030", 2}};
    ASSERT_NO_FATAL_FAILURE(showUnchanged(clock, {2, 0}, entries, [&](const Entry &e) {
        EXPECT_EQ(window->TABCONTROL()->TabImage(Symbol("DARSTELL_LIN")), e.image);
    }));

    chooseTab(2);
    EXPECT_TRUE(line->ui.RDBSWLINIE->isChecked());
    EXPECT_FALSE(line->ui.RSFP1ABR->isEnabled());
    line->ui.RDBSWDOPPELPOLY->click();
    line->ui.RDBVERSLINKS->click();
    line->ui.RSFP1ABR->setText(QStringLiteral("1.5"));
    EXPECT_EQ(window->STATE().LINIENTYP, 2);
    tick(clock);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());
    EXPECT_TRUE(line->ui.RSFP1BREIT->isEnabled());
    EXPECT_FALSE(line->ui.SLESWABLOCK->isEnabled());
    screenshot(shell()->widget(), "line");

    line->ui.RDBSWPOLYBLOCK->click();
    line->ui.SLESWABLOCK->setText(QStringLiteral("KREIS"));
    line->ui.PBNEHMEABLOCK->click();
    tick(clock);
    EXPECT_FALSE(line->ui.RSFP1BREIT->isEnabled());
    EXPECT_TRUE(line->ui.SYMB2->isEnabled());
    EXPECT_EQ(line->ui.SYMB2->text(), QStringLiteral("KREIS"));
    screenshot(shell()->widget(), "line-blocks");
    messages.answer(MessageAnswer::No);
}

TEST_F(PagesInWindow, EdgeSignaturePagesFollowTheAreaCodesAndShowEntriesUnchanged)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    shell()->Show(platform::gui::ShowState::Maximized);
    auto *area = dynamic_cast<vandrel::WDTAOBJVERWDARSTELLUNG *>(window->ATABS()[1]);
    auto *rs = dynamic_cast<vandrel::WDTAOBJVERWRS *>(window->ATABS()[5]);
    auto *rspoly = dynamic_cast<vandrel::WDTAOBJVERWDARSTRSPOLY *>(window->ATABS()[8]);
    ASSERT_TRUE(area && rs && rspoly);
    vandrel::MYTABCONTROL *tabs = window->TABCONTROL();

    // Shown on either page or not, an entry changes nothing.
    const Entry entries[] = {{"10020", 2}, {"13110", 2}, {"02010", 1}, {"01000", 1}, {"01130", 1}};
    ASSERT_NO_FATAL_FAILURE(showUnchanged(clock, {1, 5, 8}, entries, [&](const Entry &e) {
        EXPECT_EQ(tabs->TabImage(Symbol("RS")), e.image);
        EXPECT_EQ(tabs->TabImage(Symbol("RSPOLY")), 1);
    }));

    // A corner choice on the edge signature page.
    choose("10020");
    chooseTab(5);
    ASSERT_TRUE(rs->ui.RDBKONTUROFFENSW->isEnabled());
    rs->ui.RDBKONTUROFFENSW->click();
    rs->ui.RDBKONTURGESCHLOSSENF->click();
    EXPECT_TRUE(rs->ui.RS_EBLK_SW->isEnabled());
    EXPECT_TRUE(rs->ui.RS_MIN_F->isEnabled());
    tick(clock);
    EXPECT_TRUE(window->ui.PBSAVE->isEnabled());
    screenshot(shell()->widget(), "rs");
    messages.answer(MessageAnswer::No);  // leaving the entry unsaved

    // The code PS picked on the area page opens the polyline page's halves.
    choose("01130");
    chooseTab(1);
    area->ui.RDBSWRSPOLY->click();
    EXPECT_EQ(tabs->TabImage(Symbol("RSPOLY")), 1);
    tick(clock);
    EXPECT_EQ(tabs->TabImage(Symbol("RSPOLY")), 2);
    EXPECT_EQ(tabs->TabImage(Symbol("RS")), 1);
    area->ui.RDBFRSPOLY->click();
    chooseTab(8);
    EXPECT_TRUE(rspoly->ui.RS_VSZ->isEnabled());
    EXPECT_TRUE(rspoly->ui.RS_PW_1->isEnabled());
    screenshot(shell()->widget(), "rspoly");
    chooseTab(1);
    area->ui.RDBSWRS->click();
    area->ui.RDBFFFUELL->click();
    tick(clock);
    EXPECT_EQ(tabs->TabImage(Symbol("RSPOLY")), 1);
    EXPECT_EQ(tabs->TabImage(Symbol("RS")), 2);
    messages.answer(MessageAnswer::No);
}

// Debug output of the program's categories stays off unless QT_LOGGING_RULES
// switches a category on: the window with every page made and shown writes none.
TEST_F(PagesInWindow, PagesWriteNoDebugOutputWithoutALoggingRule)
{
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES is set: its rules decide";
    static QStringList written;
    written.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtDebugMsg && QByteArray(context.category).startsWith("vandrel."))
                written << QLatin1String(context.category) + QStringLiteral(": ") + text;
        });
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(previous); });
    ASSERT_TRUE(open());
    shell()->Show(platform::gui::ShowState::Maximized);
    for (int tab = 0; tab < window->ATABS().size(); ++tab)
        chooseTab(tab);
    EXPECT_TRUE(written.isEmpty()) << written.join(u'\n').toStdString();
}
