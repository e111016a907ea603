// The project manager windows in the program's main window: its list of open
// projects under their keys, the active document, the boxes and the CAD host's
// item of its project commands, and the explorer and the wizard opened from
// its menu.

#include "projectfixture.h"
#include "tests/vandrel/projects_window/explorerfixture.h"
#include "tests/vandrel/projects_window/infotabfixture.h"
#include "tests/vandrel/projects_window/wizardfixture.h"

#include "platform/bus/automation.h"
#include "platform/core/clock.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/projects/projektexplorer.h"
#include "vandrel/projects/wdtaprojektneu.h"
#include "vandrel/shell/myshellwindow.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

using namespace vandrel;
using namespace projecttest;
using platform::MessageAnswer;

namespace {

// A stand-in CAD host application object whose Visible may fail.
class FakeHost final : public platform::bus::AutomationObject {
public:
    // Only Visible is exposed. Every write is counted in puts before the failing check, so a test
    // can count retries. A failing write throws HostError and leaves visible unchanged.
    FakeHost()
    {
        addProperty(
            QStringLiteral("Visible"), [this] { return Value(visible); },
            [this](const Value &v) {
                ++puts;
                if (failing)
                    throw HostError(QString::fromLatin1(kHostSubsystem), QStringLiteral("Befehl abgelehnt"));
                visible = v.toLogic();
                return v;
            });
    }
    Symbol className() const override { return Symbol("IAcadApplication"); }
    bool visible = true;
    bool failing = false;
    int puts = 0;
};

// Makes the fake host the current host object. getActiveObject returns it only while running is
// true, so a test can take the host away before a close.
class HostWindowTest : public ProjectWindowTest {
protected:
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        host = std::make_shared<FakeHost>();
        acadState().host = Value(std::static_pointer_cast<platform::Object>(host));
        acadState().version = QStringLiteral("15.0s (LMS Tech)");
        AcadServices services;
        services.getActiveObject = [this](const QString &) { return running ? acadState().host : Value(); };
        setAcadServices(services);
    }
    // Restores the host state and the default services before the base teardown, so later tests do
    // not see the fake host.
    void TearDown() override
    {
        acadState() = AcadState{};
        setAcadServices(defaultAcadServices());
        ProjectWindowTest::TearDown();
    }
    std::shared_ptr<FakeHost> host;
    bool running = true;
};

// The explorer and the wizard fixtures are run on the project-window fixture, each opened through
// the main window's own menu command.
class ExplorerTest : public explorertest::ExplorerTestOn<ProjectWindowTest> {
protected:
    void openExplorer() override { shell()->DATEIPROJEKTEXPLORER(); }
};

class InfoTabTest : public infotabtest::InfoTabTestOn<ProjectWindowTest> {};

class WizardTest : public wizardtest::WizardTestOn<ProjectWindowTest> {
protected:
    void openWizard() override { shell()->DATEIPROJEKTNEU(); }
};

}  // namespace

// A lower-case name opens the stored project under its stored caption. The window is entered under
// its key, set as the active document, and counted in the status. The CAD folder is expected as
// the project folder with "CAD/" appended.
TEST_F(ProjectWindowTest, CaptionKeyAndActiveNames)
{
    WDTAPM *w = open("bebauungsplan süd");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "Bebauungsplan Süd");
    EXPECT_EQ(w->TESTSTRING(), "Ich bin das Projekt Bebauungsplan Süd");
    ASSERT_TRUE(shell()->OPENPROJECTS().contains("BEBAUUNGSPLAN_SUED"));
    EXPECT_EQ(shell()->OPENPROJECTS().value("BEBAUUNGSPLAN_SUED"), w->widget());
    EXPECT_EQ(shell()->AKTIVESPROJEKT(), "Bebauungsplan_Sued");
    EXPECT_EQ(shell()->ACTIVEDOCUMENTNAME(), "BEBAUUNGSPLAN SÜD");
    EXPECT_EQ(shell()->ACTIVEDOCUMENT(), w);
    EXPECT_EQ(w->Z_PFAD(), "/plan/sued/CAD/");
    EXPECT_EQ(shell()->GetStatusBar()->Message(), "1 Projekt geöffnet");
    EXPECT_NE(w->mdiFrame(), nullptr);  // an MDI child of the main window
}

TEST_F(ProjectWindowTest, ActivationSwitchesTheActiveProject)
{
    // The main window is shown, then each activation goes through the MDI area. The test expects
    // this to update the active project and document names and the status text.
    shell()->Show();
    WDTAPM *alpha = open("Alpha");
    WDTAPM *beta = open("Beta");
    ASSERT_TRUE(alpha && beta);
    EXPECT_EQ(shell()->ACTIVEDOCUMENTNAME(), "BETA");
    shell()->MdiArea()->setActiveSubWindow(alpha->mdiFrame());
    EXPECT_EQ(shell()->AKTIVESPROJEKT(), "Alpha");
    EXPECT_EQ(shell()->ACTIVEDOCUMENTNAME(), "ALPHA");
    EXPECT_EQ(shell()->ACTIVEDOCUMENT(), alpha);
    EXPECT_EQ(shell()->GetStatusBar()->Message(), "Ich setze die Werte für: ALPHA");
    shell()->MdiArea()->setActiveSubWindow(beta->mdiFrame());
    EXPECT_EQ(shell()->ACTIVEDOCUMENT(), beta);

    // Destroying one empties the active document name though another stays.
    alpha->EndWindow();
    EXPECT_EQ(shell()->ACTIVEDOCUMENTNAME(), "");
    EXPECT_EQ(shell()->ACTIVEDOCUMENT(), nullptr);
    EXPECT_EQ(shell()->OPENPROJECTS().keys(), QStringList{"BETA"});
}

TEST_F(ProjectWindowTest, ProjectNotInTheRegister)
{
    // Nordstadt begins with Nord: a seek by the beginning would open it.
    for (const QString &name : {QStringLiteral("Nord"), QStringLiteral("Gamma")}) {
        messages.clear();
        shell()->DATEIPROJEKTBEARBEITEN(name);
        settle();
        EXPECT_EQ(boxes(), QStringList{"Projekt laden|" + name.toUpper() + " nicht gefunden!"});
        EXPECT_TRUE(shell()->openProjectList().empty());
        EXPECT_TRUE(shell()->OPENPROJECTS().isEmpty());
        EXPECT_TRUE(shell()->findChildren<WDTAPM *>().isEmpty());
    }
    // The exact name still opens beside a longer one that begins with it.
    projects << Project{"Nord", "/plan/nord/", ""};
    addProject(projects.last(), 2000);
    WDTAPM *w = open("nord");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "Nord");
    EXPECT_EQ(w->Z_PFAD(), "/plan/nord/CAD/");
}

// The second window of Alpha replaces the key's entry. Ending the first window leaves that entry
// alone because it points to the second; ending the second empties the list.
TEST_F(ProjectWindowTest, ASecondWindowUnderTheKeyKeepsItsEntry)
{
    WDTAPM *first = open("Alpha");
    ASSERT_NE(first, nullptr);
    // A second window of the same project, built past the main window.
    auto *second = openProjectWindow(shell(), openProjectRecord("ALPHA"));
    EXPECT_EQ(shell()->OPENPROJECTS().value("ALPHA"), second->widget());
    first->EndWindow();
    EXPECT_EQ(shell()->OPENPROJECTS().value("ALPHA"), second->widget());
    second->EndWindow();
    EXPECT_TRUE(shell()->OPENPROJECTS().isEmpty());
}

// While another project stays open, ending a window does not write to the host (puts stays 0) and
// the host item stays enabled. Ending the last one sets Visible to false and disables the item.
TEST_F(HostWindowTest, ClosingTheLastProjectHidesTheHost)
{
    WDTAPM *alpha = open("Alpha");
    WDTAPM *beta = open("Beta");
    ASSERT_TRUE(alpha && beta);
    EXPECT_TRUE(shell()->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
    alpha->EndWindow();
    EXPECT_EQ(host->puts, 0);
    EXPECT_TRUE(host->visible);
    EXPECT_TRUE(shell()->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
    EXPECT_EQ(shell()->openProjectList().size(), 1u);
    beta->EndWindow();
    EXPECT_FALSE(host->visible);
    EXPECT_FALSE(shell()->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
    EXPECT_TRUE(shell()->openProjectList().empty());
}

// With no running host, ending the last window writes nothing to the host and only disables the
// item.
TEST_F(HostWindowTest, WithoutARunningHostOnlyTheItemIsDisabled)
{
    running = false;
    WDTAPM *alpha = open("Alpha");
    ASSERT_NE(alpha, nullptr);
    alpha->EndWindow();
    EXPECT_EQ(host->puts, 0);
    EXPECT_FALSE(shell()->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
}

// Under the fake clock, a Visible write that keeps failing is tried again more than once. The
// close finishes after between 60 and 62 seconds of clock time, and EndWindow still returns true,
// with the project gone and the item disabled.
TEST_F(HostWindowTest, AFailingHostEndsTheCloseAfterSixtySeconds)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    host->failing = true;
    WDTAPM *alpha = open("Alpha");
    ASSERT_NE(alpha, nullptr);
    const auto before = clock.now();
    EXPECT_TRUE(alpha->EndWindow());
    const auto waited = clock.now() - before;
    EXPECT_GT(waited, std::chrono::seconds(60));
    EXPECT_LT(waited, std::chrono::seconds(62));
    EXPECT_GT(host->puts, 1);
    EXPECT_FALSE(shell()->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
    EXPECT_TRUE(shell()->openProjectList().empty());
}

// Two Yes answers to the change on the info page close Alpha's window, while Beta stays open. The
// raster folder is stored with a trailing slash, and a reopened Alpha shows it on its RASTER page
// and its info page.
TEST_F(InfoTabTest, YesTwiceClosesTheWindowAndReopeningShowsTheNewFolders)
{
    open("Beta");
    shell()->Show();
    shell()->MdiArea()->setActiveSubWindow(w->mdiFrame());  // the user works in Alpha
    chosen = QStringLiteral("/neu/raster");
    info->ui.PBSUCHER_PFAD->click();
    info->ui.PB_CHANGE->click();  // Yes, Yes
    settle();
    EXPECT_EQ(window("Alpha"), nullptr);
    EXPECT_NE(window("Beta"), nullptr);
    EXPECT_EQ(stored("R_PFAD"), "/neu/raster/");

    WDTAPM *again = open("Alpha");
    ASSERT_TRUE(again);
    EXPECT_EQ(page(again, "RASTER")->pfad, "/neu/raster/");
    EXPECT_EQ(again->infoPage()->ui.R_PFAD->text().trimmed(), "/neu/raster/");
}

// A rename answered Yes, then No, stores the new name but keeps the window open. CLOSEPROJEKT on
// the activated window and ending Beta empty both lists. The new name then opens with the old CAD
// folder, and the old name is no longer found.
TEST_F(InfoTabTest, ARenamedProjectClosesAndReopensUnderItsNewName)
{
    shell()->Show();
    WDTAPM *beta = open("Beta");
    ASSERT_TRUE(beta);
    shell()->MdiArea()->setActiveSubWindow(w->mdiFrame());
    info->ui.NAME->setText("Alpha Neu");
    messages.answer(MessageAnswer::Yes);
    messages.answer(MessageAnswer::No);
    info->ui.PB_CHANGE->click();
    EXPECT_EQ(stored("NAME"), "Alpha Neu");
    // Activated again, the window still names the project it was opened as.
    shell()->MdiArea()->setActiveSubWindow(beta->mdiFrame());
    shell()->MdiArea()->setActiveSubWindow(w->mdiFrame());
    EXPECT_EQ(shell()->ACTIVEDOCUMENT(), w);
    shell()->CLOSEPROJEKT();
    beta->EndWindow();
    settle();
    EXPECT_EQ(window("Alpha"), nullptr);
    EXPECT_TRUE(shell()->openProjectList().empty());
    EXPECT_TRUE(shell()->OPENPROJECTS().isEmpty());

    shell()->DATEIPROJEKTBEARBEITEN("alpha neu");
    WDTAPM *again = window("Alpha Neu");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Z_PFAD(), "/plan/alpha/CAD/");
    messages.clear();
    shell()->DATEIPROJEKTBEARBEITEN("Alpha");
    EXPECT_EQ(boxes(), QStringList{"Projekt laden|ALPHA nicht gefunden!"});
}

// With an empty register, the root item is shown expanded, the list is empty, and open and delete
// are disabled. Context command 17719 opens exactly one wizard, which is cancelled. A second
// explorer command keeps the same stored handle and shows no box.
TEST_F(ExplorerTest, EmptyRegisterShowsTheExpandedRootAndDisablesOpenAndDelete)
{
    ASSERT_TRUE(explorer());
    EXPECT_EQ(explorer()->Caption(), QStringLiteral("Projekt-Explorer"));
    auto *top = explorer()->tree()->GetItem(Symbol("PROJEKT"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->TextValue(), QStringLiteral("Plandora Vandrel-Projekte"));
    EXPECT_TRUE(top->isExpanded());
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_TRUE(listNames().isEmpty());
    EXPECT_FALSE(menuEnabled("PROJEKTOEFFNEN"));
    EXPECT_FALSE(menuEnabled("PROJEKTLOESCHEN"));
    EXPECT_TRUE(menuEnabled("DATEIPROJEKTNEU"));
    // "Projekt &neu" is the main window's command: a wizard opens.
    ASSERT_TRUE(explorer()->contextMenu()->RunCommand(17719));
    int wizards = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *wizard = dynamic_cast<vandrel::WDTAPROJEKTNEU *>(w); wizard && !wizard->isDestroyed()) {
            ++wizards;
            wizard->PB_ABBRUCH();
        }
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(captions(),
              (QStringList{"Name", "Größe", "Geändert am", "Geändert um", ""}));
    // A second command brings the same window forward.
    const long handle = shell()->NPROJEKTLADEN();
    shell()->DATEIPROJEKTEXPLORER();
    EXPECT_EQ(shell()->NPROJEKTLADEN(), handle);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ExplorerTest, NamesChangedBehindTheIndexStillOpenAndAGoneOneIsReported)
{
    add({"Alpha", "alpha"});
    add({"Beta", "beta"});
    add({"Gamma", "gamma"});
    // Another program renames projects in the table without its index files.
    const auto rename = [](const QString &from, const QString &to) {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE"));
        ASSERT_EQ(s.IndexOrd(), 0);
        for (s.GoTop(); !s.EoF(); s.Skip(1))
            if (platform::RTrim(s.FieldGet(Symbol("NAME")).toString()) == from)
                s.FieldPut(Symbol("NAME"), to);
        ASSERT_TRUE(s.Commit());
    };
    // The list shows the renamed name. A click on item 2 makes Zeta current, and a double click
    // with no item opens the current project without any box.
    rename("Beta", "Zeta");
    ASSERT_TRUE(explorer());
    ASSERT_EQ(listNames(), (QStringList{"Alpha", "Zeta", "Gamma"}));
    platform::gui::ListViewMouseEvent e;
    e.item = explorer()->list()->GetItem(2);
    explorer()->ListViewMouseButtonDown(e);
    EXPECT_EQ(explorer()->currentProject(), QStringLiteral("Zeta"));
    e.item = nullptr;
    explorer()->ListViewMouseButtonDoubleClick(e);
    EXPECT_TRUE(shell()->ISOPENPROJEKT("ZETA"));
    EXPECT_TRUE(messages.entries().isEmpty());

    // A project renamed after the list was built: the double click says so.
    explorer()->tree()->SelectItem(Symbol("PROJEKT"));
    ASSERT_EQ(listNames(), (QStringList{"Alpha", "Zeta", "Gamma"}));
    rename("Gamma", "Delta");
    e.item = explorer()->list()->GetItem(3);
    explorer()->ListViewMouseButtonDown(e);
    explorer()->ListViewMouseButtonDoubleClick(e);
    EXPECT_FALSE(shell()->ISOPENPROJEKT("GAMMA"));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Projekt laden"));
    EXPECT_EQ(messages.entries()[0].text, QStringLiteral("GAMMA nicht gefunden!"));
}

// state() puts the page, the button states and the field text into one string, so each step is
// checked whole. An empty name keeps forward disabled; page 2 proposes a CAD folder under the home
// directory with the project name.
TEST_F(WizardTest, PagesButtonsAndProposalsForwardAndBack)
{
    ASSERT_TRUE(wizard());
    EXPECT_EQ(wizard()->Caption(), QStringLiteral("Plandora Vandrel Projekt-Assistent"));
    EXPECT_EQ(wizard()->ui.FT_PROJEKTNAME->text(), QStringLiteral("Namenlos"));
    EXPECT_EQ(state(), QStringLiteral("1 Projektname | W- Z- E | "));
    type("   ");
    EXPECT_EQ(state(), QStringLiteral("1 Projektname | W- Z- E |    "));
    type("Nord ost");
    wizard()->PB_WEITER();
    EXPECT_EQ(wizard()->ui.FT_PROJEKTNAME->text(), QStringLiteral("Nord ost"));
    EXPECT_EQ(state(), "2 Verzeichnis für Zeichnungen | W Z S E | " + QDir::homePath() + "/Nord ost/CAD");

    // After the CAD folder is set to base/CAD, each next page proposes its folder beside it under
    // base, as the expected lines list.
    const QString base = tmp.path() + "/Nord";
    type(base + "/CAD");
    const char *expected[] = {
        "3 Verzeichnis für Rasterdaten | W Z S E | %1/CAD",
        "4 Verzeichnis für Sachdaten | W Z S E | %1/SACHDAT",
        "5 Verzeichnis für Texte und Schriftverkehr | W Z S E | %1/TEXTE",
        "6 Verzeichnis für Tabellen | W Z S E | %1/TABELLEN",
        "7 Verzeichnis für Multimedia-Daten | W Z S E | %1/MULTIMEDIA",
        "8 Projektinformationen | Z F M | ",
    };
    for (const char *line : expected) {
        wizard()->PB_WEITER();
        EXPECT_EQ(state(), QString::fromUtf8(line).arg(base));
    }
    wizard()->setMLE_INFO("Beschreibung");
    // Back from page 8 keeps the info text. The FILME typed on page 7 is dropped when going back;
    // the CAD folder on page 2 and the name on page 1 are kept.
    wizard()->PB_BACK();
    EXPECT_EQ(state(), "7 Verzeichnis für Multimedia-Daten | W Z S E | " + base + "/MULTIMEDIA");
    // Back to page 2 and forward again keeps the folders entered before;
    // what was typed on the page being left is dropped.
    type(base + "/FILME");
    for (int i = 0; i < 5; ++i)
        wizard()->PB_BACK();
    EXPECT_EQ(state(), "2 Verzeichnis für Zeichnungen | W Z S E | " + base + "/CAD");
    wizard()->PB_BACK();
    EXPECT_EQ(state(), QStringLiteral("1 Projektname | W Z- E | Nord ost"));
    // A changed name on page 1 does not replace the folders already entered, and the info text is
    // still there on page 8. No box appears along the way.
    type("Andere");
    wizard()->PB_WEITER();
    EXPECT_EQ(state(), "2 Verzeichnis für Zeichnungen | W Z S E | " + base + "/CAD");
    for (int i = 0; i < 5; ++i)
        wizard()->PB_WEITER();
    EXPECT_EQ(state(), "7 Verzeichnis für Multimedia-Daten | W Z S E | " + base + "/MULTIMEDIA");
    wizard()->PB_WEITER();
    EXPECT_EQ(wizard()->MLE_INFO(), QStringLiteral("Beschreibung"));
    EXPECT_TRUE(boxes().isEmpty());
}
