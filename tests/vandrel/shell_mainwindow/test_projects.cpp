// The open-project bookkeeping of the main window with a stand-in project
// window: the recent list, the open list, the key rule, the active document.

#include "platform/core/cp1252.h"
#include "shellfixture.h"
#include "vandrel/base/programfolders.h"
#include "vexaclas/mydatawindow.h"
#include "vandrel/base/services.h"

using namespace vandrel;
using platform::Value;
using platform::gui::Window;
using shelltest::kCU;
using shelltest::key;
using shelltest::ShellTest;

namespace {

// Behaves toward the main window as the project manager window does, through
// what a subsystem sees of it.
class StandInProject : public vexaclas::MyDataWindow {
public:
    // Does for the main window what the factory's project window must do. It sets the caption,
    // reports it as the active project and active document name, and registers itself, so the main
    // window's lists and status see an open project.
    StandInProject(MainWindow *owner, const QString &caption) : MyDataWindow(owner->asWindow()), owner_(owner)
    {
        SetCaption(caption);
        owner_->setAKTIVESPROJEKT(caption);
        owner_->setACTIVEDOCUMENTNAME(caption);
        owner_->REGISTERPROJECT(this);
    }
    // The project is removed from the open list by its caption before the base close runs.
    void Close() override
    {
        owner_->REMOVEPROJEKT(Caption());
        MyDataWindow::Close();
    }
    // Destroy unregisters the window and clears the active document name before the base Destroy,
    // so the main window never keeps a name or pointer for a window that is being torn down.
    void Destroy() override
    {
        owner_->UNREGISTERPROJECT(this);
        owner_->setACTIVEDOCUMENTNAME(QString());
        MyDataWindow::Destroy();
    }

private:
    MainWindow *owner_;
};

class ProjectTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ProjectWindowFactory factory;
        factory.open = [this](MainWindow *owner, const QString &name, const QString &,
                              const Value &) -> vandrel::OpenedProjectWindow {
            const std::optional<QString> found = stored(name);
            ++created;
            return {new StandInProject(owner, found.value_or(name)), found.has_value()};
        };
        services().projectWindow = factory;
    }
    // Looks a name up case-insensitively after CP1252 upper-casing and returns the stored
    // spelling. For example, "alpha" gives "Alpha", and "Omega" gives nullopt.
    std::optional<QString> stored(const QString &name) const
    {
        for (const QString &p : projects)
            if (platform::upperCp1252(p) == platform::upperCp1252(name))
                return p;
        return std::nullopt;
    }
    // Fills recent slots 1 to 5. value() gives an empty string past the list's end, so a shorter
    // list also clears the slots a previous case left.
    void setRecent(const QStringList &names)
    {
        for (int i = 1; i <= 5; ++i)
            vexaclas::RegistryWrite(kCU, key("Projekte"), QString::number(i), Value(names.value(i - 1)));
    }
    QStringList recent() const
    {
        QStringList out;
        for (int i = 1; i <= 5; ++i)
            out << vexaclas::RegistryReadString(kCU, key("Projekte"), QString::number(i));
        return out;
    }
    QString status() { return shell()->GetStatusBar()->Message(); }

    // The register the factory searches. Tests append names to it before opening them.
    QStringList projects{"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Bebauungsplan Süd"};
    int created = 0;
};

}  // namespace

// The opened name goes to slot 1 and is taken out of its old slot; otherwise slot 5 drops off.
// Traced from A,"",B,"","": opening B gives B,A,"","","", so the empty slots are closed up too.
// "a" and "A" are different entries, so both are kept.
TEST_F(ProjectTest, RecentListRules)
{
    struct Case {
        QStringList before;
        QString opened;
        QStringList after;
    };
    const Case cases[] = {
        {{"", "", "", "", ""}, "Alpha", {"Alpha", "", "", "", ""}},
        {{"A", "B", "C", "D", "E"}, "F", {"F", "A", "B", "C", "D"}},  // the oldest is dropped
        {{"A", "B", "C", "D", "E"}, "C", {"C", "A", "B", "D", "E"}},  // slot 3 moves up
        {{"A", "B", "C", "D", "E"}, "A", {"A", "B", "C", "D", "E"}},  // slot 1 stays
        {{"A", "B", "C", "D", "E"}, "E", {"E", "A", "B", "C", "D"}},
        {{"A", "", "B", "", ""}, "B", {"B", "A", "", "", ""}},
        {{"A", "B", "", "", ""}, "a", {"a", "A", "B", "", ""}},  // exact comparison
    };
    for (const Case &c : cases) {
        setRecent(c.before);
        shell()->DATEIPROJEKTBEARBEITEN(c.opened);
        EXPECT_EQ(recent(), c.after) << c.opened.toStdString();
    }
}

// Opening "alpha" while Alpha is open builds no new window and keeps two open projects. The recent
// list still takes the typed spelling, and the status uses the plural form for 2.
TEST_F(ProjectTest, OpeningAnOpenProjectFocusesItAndMovesItUp)
{
    shell()->DATEIPROJEKTBEARBEITEN("Alpha");
    shell()->DATEIPROJEKTBEARBEITEN("Beta");
    ASSERT_EQ(created, 2);
    EXPECT_EQ(recent().mid(0, 2), (QStringList{"Beta", "Alpha"}));
    shell()->DATEIPROJEKTBEARBEITEN("alpha");
    EXPECT_EQ(created, 2);
    EXPECT_EQ(shell()->openProjectList().size(), 2u);
    EXPECT_EQ(recent().front(), "alpha");
    EXPECT_TRUE(shell()->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
    EXPECT_EQ(status(), "2 Projekte geöffnet");
}

// The host item is disabled first, so the check at the end shows that an open that failed does not
// enable it. The box names the project in upper case. Zero open projects read "0 Projekt
// geöffnet", in the singular.
TEST_F(ProjectTest, UnknownProjectIsReportedButEntersTheRecentList)
{
    shell()->menu()->DisableItem(kIdAutoCADAnzeigen);
    shell()->DATEIPROJEKTBEARBEITEN("Omega");
    EXPECT_EQ(boxes(), QStringList{"Projekt laden|OMEGA nicht gefunden!"});
    EXPECT_EQ(recent().front(), "Omega");
    EXPECT_TRUE(shell()->openProjectList().empty());
    EXPECT_TRUE(shell()->OPENPROJECTS().isEmpty());  // the window was built, then ended
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(shell()->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
    EXPECT_EQ(status(), "0 Projekt geöffnet");
}

// The status is checked at 1 and at 10, so a two-digit count must be written out in full with the
// plural form.
TEST_F(ProjectTest, StatusCountsWithBothDigits)
{
    for (int i = 0; i < 10; ++i)
        projects << QStringLiteral("Projekt %1").arg(i);
    shell()->DATEIPROJEKTBEARBEITEN("Projekt 0");
    EXPECT_EQ(status(), "1 Projekt geöffnet");
    for (int i = 1; i < 10; ++i)
        shell()->DATEIPROJEKTBEARBEITEN(QStringLiteral("Projekt %1").arg(i));
    EXPECT_EQ(status(), "10 Projekte geöffnet");
}

// projectKey upper-cases the name, writes umlauts as two letters and ß as SS, and turns blanks
// into underscores. The expected false for "bebauungsplan sued" shows that ISOPENPROJEKT does not
// match by key, although both spellings give the same key. AKTIVESPROJEKT is the stored caption in
// key form but not upper-cased.
TEST_F(ProjectTest, KeyRuleWithUmlautsAndBlanks)
{
    EXPECT_EQ(projectKey("Bebauungsplan Süd"), "BEBAUUNGSPLAN_SUED");
    EXPECT_EQ(projectKey("Große Straße 1"), "GROSSE_STRASSE_1");
    shell()->DATEIPROJEKTBEARBEITEN("bebauungsplan süd");
    ASSERT_TRUE(shell()->OPENPROJECTS().contains("BEBAUUNGSPLAN_SUED"));
    EXPECT_TRUE(shell()->ISOPENPROJEKT("bebauungsplan süd"));
    EXPECT_FALSE(shell()->ISOPENPROJEKT("bebauungsplan sued"));
    EXPECT_EQ(shell()->AKTIVESPROJEKT(), "Bebauungsplan_Sued");
    EXPECT_EQ(shell()->ACTIVEDOCUMENTNAME(), "BEBAUUNGSPLAN SÜD");
    Window *active = shell()->ACTIVEDOCUMENT();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Caption(), "Bebauungsplan Süd");

    // Closing the active project ends its window; afterwards it is gone everywhere.
    shell()->CLOSEPROJEKT();
    EXPECT_EQ(shell()->ACTIVEDOCUMENT(), nullptr);
    EXPECT_TRUE(shell()->OPENPROJECTS().isEmpty());
    EXPECT_FALSE(shell()->ISOPENPROJEKT("Bebauungsplan Süd"));
}

// Two pairs of different names that share one key. A second name under an open project's key
// builds no window, shows one box naming both projects and the key, and leaves the existing entry
// pointing to the window opened first.
TEST_F(ProjectTest, ASecondProjectUnderAnOpenProjectsKeyIsRefusedAndCloseTakesTheActiveOne)
{
    projects << "Am Bach" << "AM_BACH" << "Grünzug Süd" << "Gruenzug Sued";
    shell()->DATEIPROJEKTBEARBEITEN("Am Bach");
    shell()->DATEIPROJEKTBEARBEITEN("Grünzug Süd");
    ASSERT_EQ(created, 2);
    const struct {
        const char *name, *open, *key;
    } refused[] = {{"am_bach", "Am Bach", "AM_BACH"}, {"Gruenzug Sued", "Grünzug Süd", "GRUENZUG_SUED"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        messages.clear();
        shell()->DATEIPROJEKTBEARBEITEN(r.name);
        EXPECT_EQ(created, 2);
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries()[0].caption, "Projekt laden");
        EXPECT_EQ(messages.entries()[0].text,
                  QStringLiteral("Das Projekt ") + platform::upperCp1252(r.name) +
                      " kann nicht geöffnet werden, solange das Projekt " + r.open +
                      " geöffnet ist: beide tragen den DDE-Namen " + r.key + ".");
        ASSERT_TRUE(shell()->OPENPROJECTS().value(r.key));
        EXPECT_EQ(Window::of(shell()->OPENPROJECTS().value(r.key).data())->Caption(), r.open);
    }
    EXPECT_EQ(shell()->openProjectList().size(), 2u);
    // The close command ends the active project, the one opened last.
    EXPECT_EQ(shell()->ACTIVEDOCUMENT()->Caption(), "Grünzug Süd");
    shell()->CLOSEPROJEKT();
    EXPECT_FALSE(shell()->ISOPENPROJEKT("Grünzug Süd"));
    EXPECT_TRUE(shell()->ISOPENPROJEKT("Am Bach"));
    // With the first closed, the other name opens.
    shell()->DATEIPROJEKTBEARBEITEN("Gruenzug Sued");
    EXPECT_EQ(created, 3);
    EXPECT_TRUE(shell()->ISOPENPROJEKT("Gruenzug Sued"));
}

// The entries have no windows. Comparison is exact: "alpha" removes nothing and 2 remain. "Alpha"
// removes its entry and leaves 1. Removing "Alpha" again changes nothing and still returns 1.
TEST_F(ProjectTest, RemoveProjektComparesExactlyAndCountsTheRest)
{
    shell()->ADDPROJEKT("Alpha", nullptr);
    shell()->ADDPROJEKT("Beta", nullptr);
    EXPECT_EQ(shell()->REMOVEPROJEKT("alpha"), 2);
    EXPECT_EQ(shell()->REMOVEPROJEKT("Alpha"), 1);
    EXPECT_EQ(shell()->REMOVEPROJEKT("Alpha"), 1);
}

// Menu items are built from the list as it stands at insertRecentProjects. Slot 2 then holds
// Alpha; after Gamma opens, slot 2 holds Beta, yet command 3 still opens Alpha.
TEST_F(ProjectTest, RecentItemsOpenTheNameShownAtStart)
{
    setRecent({"Beta", "Alpha", "", "", ""});
    shell()->insertRecentProjects();
    shell()->DATEIPROJEKTBEARBEITEN("Gamma");  // the list now reads Gamma, Beta, Alpha
    ASSERT_TRUE(shell()->menu()->RunCommand(3));  // the item of slot 2
    EXPECT_TRUE(shell()->ISOPENPROJEKT("Alpha"));
    EXPECT_EQ(recent().mid(0, 3), (QStringList{"Alpha", "Gamma", "Beta"}));
}

// The exit command ends the window whose handle was stored as NPROJEKTLADEN. The deferred deletes
// must be processed before the QPointer goes null.
TEST_F(ProjectTest, ExitClosesTheProjectListWindow)
{
    auto *list = new vexaclas::MyDataWindow(nullptr);
    QPointer<QWidget> alive(list);
    shell()->setNPROJEKTLADEN(windowHandle(list));
    EXPECT_EQ(windowFromHandle(shell()->NPROJEKTLADEN()), list);
    shell()->AUSIS();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The base fixture installs no project-window factory, so opening shows a not-available box. The
// recent list still takes the name.
TEST_F(ShellTest, WithoutProjectWindowsOpeningAProjectSaysSoAndStillEntersTheRecentList)
{
    shell()->DATEIPROJEKTBEARBEITEN("Alpha");
    EXPECT_EQ(boxes(), QStringList{"Plandora Vandrel|Diese Funktion ist in dieser Version noch nicht enthalten."});
    EXPECT_EQ(vexaclas::RegistryReadString(kCU, key("Projekte"), "1"), "Alpha");
    EXPECT_TRUE(shell()->openProjectList().empty());
    EXPECT_EQ(shell()->GetStatusBar()->Message(), "0 Projekt geöffnet");
}

// mainWindowOf follows owners upward: inner through page to the main window. A window without an
// owner, or null, gives nullptr. The two top windows are ended at the close; inner is owned by
// page.
TEST_F(ShellTest, WindowsFindTheMainWindowThroughTheirOwners)
{
    auto *page = new vexaclas::MyDataWindow(shell());
    auto *inner = new vexaclas::MyDataWindow(page);
    auto *alone = new vexaclas::MyDataWindow(nullptr);
    MainWindow *main = shell();
    EXPECT_EQ(mainWindowOf(inner), main);
    EXPECT_EQ(mainWindowOf(shell()), main);
    EXPECT_EQ(main->asWindow(), static_cast<Window *>(shell()));
    EXPECT_EQ(mainWindowOf(alone), nullptr);
    EXPECT_EQ(mainWindowOf(nullptr), nullptr);
    alone->EndWindow();
    page->EndWindow();
}
