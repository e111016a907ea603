// End to end: a pattern and its style taken on the page "Schraffur" of the
// catalogue window, the scale typed and an angle chosen, applied; the
// application DDE server then answers the add-on's requests with them.

#include "tests/platform/gui/guitest.h"
#include "tests/vandrel/catalogue_window/addonfixture.h"
#include "tests/vandrel/catalogue_window/recordcommandsfixture.h"
#include "tests/vandrel/representation/reprpages.h"

#include "tools/cadhost/hostobjects.h"
#include "tools/cadhost/hoststate.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/representation/wdtaobjverwschraff.h"
#include "vandrel/catalogue/wexplfstop.h"

#include <QRadioButton>
#include <QTemporaryDir>

using namespace objverwtest;

namespace {

// Double-clicks the entry of that text as the user does.
void doubleClick(platform::gui::ListBox *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.front());
    emit list->itemDoubleClicked(found.front());
}

}  // namespace

TEST_F(RecordCommandsTest, AHatchTakenOnThePageReachesTheAddOn)
{
    bustest::app();
    vandrel::services().applicationDde = vandrel::catalogueDdeParts();
    ASSERT_TRUE(startZemtServer());
    QTemporaryDir patterns;
    {
        QFile f(patterns.filePath("MUSTER.PAT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("*KARO,Karomuster\r\n0,0,0,0,1\r\n90,0,0,0,1\r\n*STREIFEN\r\n45,0,0,0,1\r\n");
    }
    // The host whose support path the page lists.
    cadhost::HostState state{QStringLiteral("15")};
    auto application = std::make_shared<cadhost::Application>(state);
    state.setSupportPath(patterns.path());
    vandrel::acadState().host = Value(application);
    vandrel::acadState().version = QStringLiteral("15.0");

    reprtest::registerRepresentationPages(registered);
    ASSERT_TRUE(open());
    auto *page = dynamic_cast<vandrel::WDTAOBJVERWSCHRAFF *>(window->ATABS()[4]);
    ASSERT_TRUE(page);
    choose("05030");  // an area hatched in both versions
    chooseTab(4);
    EXPECT_FALSE(window->catalogue()->table().Changed());  // showing it wrote nothing

    ASSERT_EQ(page->ui.LSTFILES->ItemCount(), 1);
    page->ui.LSTFILES->setCurrentRow(0);
    page->ui.RDBNORMAL->click();
    doubleClick(page->ui.LSTMUSTER, QStringLiteral("KARO (Karomuster)"));
    page->ui.HPSCALE->setText(QStringLiteral("2.5"));
    page->ui.HPANG->setCurrentIndex(3);
    page->ui.RDBFARBE->click();
    page->ui.RDBIGNORE_F->click();
    doubleClick(page->ui.LSTMUSTER, QStringLiteral("STREIFEN"));
    EXPECT_TRUE(window->catalogue()->table().Changed());
    shell()->Show(platform::gui::ShowState::Maximized);
    screenshot(shell()->widget(), "hatch");

    window->PBSAVE();  // "Übernehmen"
    EXPECT_TRUE(messages.entries().isEmpty());
    // The server answers texts trimmed; the angle is stored as " 45".
    EXPECT_EQ(addOnFields("05030", {"HPNAME", "HPNAME_F", "HPSCALE", "HPANG", "MODE"}),
              (QStringList{"KARO,_N", "STREIFEN,_I", "2.5", "45", "HA_HA"}));
    EXPECT_EQ(storedText("05030", "HPANG"), QStringLiteral(" 45"));

    vandrel::acadState() = vandrel::AcadState();
}
