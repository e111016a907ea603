// The project manager window in the stand-in main window: how a project
// opens there, its tabs, the host's DDE client, the file a tab is opened
// with, and its end.

#include "projectpages.h"

#include "platform/core/filenames.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/ddeclient.h"
#include "vandrel/projects/projecticons.h"

using namespace vandrel;
using namespace projecttest;

namespace {

class ProjectWindowTest : public StandInProjectWindowTest {};

}  // namespace

// The stand-in opens projects by the program's rule: the drawing register is
// made sure of before a window is built (also for a name the register lacks,
// whose window is ended after the box), and a name under an open project's
// key is refused.
TEST_F(ProjectWindowTest, ProjectsOpenByTheMainWindowsRule)
{
    projects << Project{"Bebauungsplan Sued", "/plan/sued2/", ""};
    addProject(projects.last(), 2000);
    EXPECT_FALSE(platform::fileExists(home + "ZEICHN.DBF"));
    shell()->DATEIPROJEKTBEARBEITEN("Gamma");
    EXPECT_EQ(boxes(), QStringList{"Projekt laden|GAMMA nicht gefunden!"});
    EXPECT_TRUE(platform::fileExists(home + "ZEICHN.DBF"));
    settle();
    EXPECT_TRUE(shell()->openProjectList().empty());

    messages.clear();
    ASSERT_NE(open("Bebauungsplan Süd"), nullptr);
    shell()->DATEIPROJEKTBEARBEITEN("Bebauungsplan Sued");
    EXPECT_EQ(boxes(), QStringList{"Projekt laden|Das Projekt BEBAUUNGSPLAN SUED kann nicht geöffnet werden, "
                                   "solange das Projekt Bebauungsplan Süd geöffnet ist: beide tragen den DDE-Namen "
                                   "BEBAUUNGSPLAN_SUED."});
    EXPECT_EQ(shell()->openProjectList().size(), 1u);
}

// A project deleted and then created again under its name opens on the live
// record, not on the deleted one before it.
TEST_F(ProjectWindowTest, AProjectCreatedAgainOpensOnItsLiveRecord)
{
    {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE") && s.SetIndex("PROJEKTE") && s.SetIndex("PROJ_NR"));
        ASSERT_TRUE(s.GoTo(1) && s.RLock(1) && s.Delete() && s.Commit());
        ASSERT_EQ(s.FieldGet(Symbol("NAME")).toString().trimmed(), "Alpha");
    }
    addProject({"Alpha", "/plan/alpha-neu/", ""}, 2000);
    WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Z_PFAD(), "/plan/alpha-neu/CAD/");
    EXPECT_EQ(w->infoPage()->field("Z_PFAD").toString().trimmed(), "/plan/alpha-neu/CAD/");
}

TEST_F(ProjectWindowTest, TabTable)
{
    WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    auto *tabs = w->tabs();
    ASSERT_EQ(tabs->TabCount(), 7);
    EXPECT_EQ(tabs->GetTabName(0), Symbol("TAB_INFO"));
    EXPECT_EQ(tabs->tabText(0), "&Projektinformationen");
    EXPECT_EQ(tabs->TabImage(Symbol("TAB_INFO")), 0);
    EXPECT_EQ(tabs->tabToolTip(0), "Projektinformationen");
    EXPECT_EQ(tabs->CurrentTab(), Symbol("TAB_INFO"));
    EXPECT_NE(dynamic_cast<TAB_INFO *>(Window::of(tabs->widget(0))), nullptr);

    const struct {
        const char *symbol, *caption, *field, *mask;
        int icon, image;
        const char *name, *tip;
    } rows[] = {
        {"ZEICHNUNGEN", "&Zeichnungen", "Z_PFAD", "*.DWG", 1, 1, "",
         "Liste der zum Projekt existierenden AutoCAD Map-Zeichnungen"},
        {"RASTER", "&Rasterdaten", "R_PFAD", "*.TIF", 2, 6, "Rasterdaten",
         "Liste der zum Projekt existierenden Rasterdateien"},
        {"SACHDATEN", "Sachdaten", "S_PFAD", "*.DBF", 4, 4, "Sachdaten", "Liste der zum Projekt existierenden Sachdaten"},
        {"TEXTE", "&Texte", "T_PFAD", "*.DOC", 2, 2, "Texte", "Liste der zum Projekt existierenden Dokumente"},
        {"TABELLEN", "Tabellen", "K_PFAD", "*.XLS", 3, 3, "Tabellen", "Liste der zum Projekt existierenden Tabellen"},
        {"MULTIMEDIA", "Multimedia", "M_PFAD", "*.AVI", 5, 5, "Multimedia",
         "Liste der zum Projekt existierenden Multimediadateien"},
    };
    int index = 1;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.symbol);
        EXPECT_EQ(tabs->GetTabName(index), Symbol(row.symbol));
        EXPECT_EQ(tabs->tabText(index), QString::fromUtf8(row.caption));
        EXPECT_EQ(tabs->TabImage(Symbol(row.symbol)), row.image);
        EXPECT_EQ(tabs->tabToolTip(index), QString::fromUtf8(row.tip));
        EXPECT_FALSE(tabs->tabIcon(index).isNull());
        StandInPage *p = page(w, row.symbol);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pfad, folderOf(projects[0], row.field));
        EXPECT_EQ(p->typ, row.mask);
        EXPECT_EQ(p->icon, row.icon);
        EXPECT_EQ(p->name, QString::fromUtf8(row.name));
        EXPECT_EQ(p->images, w->imageList());
        EXPECT_EQ(p->calls, (QStringList{"columns", "items"}));
        ++index;
    }
    EXPECT_EQ(w->imageList()->Count(), 6);
}

TEST_F(ProjectWindowTest, WithoutPageClassesTheTabsGetEmptyPages)
{
    for (const char *page : {"TAB_ZEICHN", "PM_TAB"})
        platform::gui::WindowClasses::Unregister(Symbol(page));
    WDTAPM *w = open("Alpha", "TEXTE", Value("brief.doc"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tabs()->TabCount(), 7);
    EXPECT_EQ(w->page(Symbol("TEXTE")), nullptr);
    EXPECT_NE(w->tabs()->GetTabPage(Symbol("TEXTE")), nullptr);
    EXPECT_EQ(w->tabs()->CurrentTab(), Symbol("TEXTE"));
}

TEST_F(ProjectWindowTest, HostDdeClientOnRelease14Only)
{
    const struct {
        const char *version;
        bool client;
    } cases[] = {{"14.01 (LMS Tech)", true}, {"15.0s (LMS Tech)", false}, {"", false}};
    for (const auto &c : cases) {
        acadState().version = QString::fromLatin1(c.version);
        WDTAPM *w = open("Alpha");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->hostDdeClient() != nullptr, c.client) << c.version;
        w->EndWindow();
        settle();
    }
    acadState().version.clear();
}

TEST_F(ProjectWindowTest, TabAndFileOpenTheFileThroughThePage)
{
    WDTAPM *w = open("Alpha", "texte", Value("brief.doc"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tabs()->CurrentTab(), Symbol("TEXTE"));
    EXPECT_EQ(page(w, "TEXTE")->opened, QStringList{"brief.doc"});
    w->EndWindow();
    settle();

    const struct {
        const char *tab;
        const char *file;
    } ignored[] = {{"", "brief.doc"}, {"KEINER", "brief.doc"}, {"TABELLEN", ""}};
    for (const auto &c : ignored) {
        w = open("Alpha", QString::fromLatin1(c.tab), Value(QString::fromLatin1(c.file)));
        ASSERT_NE(w, nullptr);
        for (const char *tab : {"ZEICHNUNGEN", "RASTER", "SACHDATEN", "TEXTE", "TABELLEN", "MULTIMEDIA"})
            EXPECT_TRUE(page(w, tab)->opened.isEmpty()) << c.tab << " " << tab;
        if (QString::fromLatin1(c.tab) == "TABELLEN")
            EXPECT_EQ(w->tabs()->CurrentTab(), Symbol("TABELLEN"));
        else
            EXPECT_EQ(w->tabs()->CurrentTab(), Symbol("TAB_INFO")) << c.tab;
        w->EndWindow();
        settle();
    }
}

TEST_F(ProjectWindowTest, ProgramEndWithOpenProjects)
{
    QPointer<WDTAPM> alpha = open("Alpha");
    QPointer<WDTAPM> beta = open("Beta");
    ASSERT_TRUE(alpha && beta);
    alpha->infoPage()->setField("INFO", "nicht gespeichert");
    delete shell_;  // the windows go with the main window
    settle();
    EXPECT_TRUE(alpha.isNull());
    EXPECT_TRUE(beta.isNull());
    outside::vexaserv::MyServer s;
    ASSERT_TRUE(s.Init("PROJEKTE", true, true));
    s.GoTo(1);
    EXPECT_EQ(s.FieldGet(Symbol("INFO")).toString(), projects[0].info);
}

TEST_F(ProjectWindowTest, FolderPropertiesAnswerTheStoredFolders)
{
    WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    w->infoPage()->setField("Z_PFAD", "/anders/CAD/");  // an unsaved edit of the information tab
    w->infoPage()->setField("M_PFAD", "/anders/MM/");
    const struct {
        QString (WDTAPM::*property)() const;
        const char *field;
    } cases[] = {{&WDTAPM::Z_PFAD, "Z_PFAD"}, {&WDTAPM::R_PFAD, "R_PFAD"}, {&WDTAPM::S_PFAD, "S_PFAD"},
                 {&WDTAPM::T_PFAD, "T_PFAD"}, {&WDTAPM::K_PFAD, "K_PFAD"}, {&WDTAPM::M_PFAD, "M_PFAD"}};
    for (const auto &c : cases)
        EXPECT_EQ((w->*c.property)(), folderOf(projects[0], c.field)) << c.field;
    EXPECT_EQ(w->infoPage()->field("Z_PFAD").toString().trimmed(), "/anders/CAD/");
}

TEST_F(ProjectWindowTest, TheMdiFrameOpensAtTheLayoutSizeWithTheProjectIcon)
{
    shell()->Show();
    WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mdiFrame()->size(), w->mdiFrame()->sizeHint());
    EXPECT_GE(w->Surface()->width(), 700);
    const QImage shown = w->mdiFrame()->windowIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(shown, ICOPROJEKTOPEN().pixmap(32, 32).toImage());
}
