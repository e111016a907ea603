// The project explorer over registers in a temporary program directory:
// tree and lists, the question for a missing drawings folder, sorting, the
// timer and deletion.

#include "tests/vandrel/projects_window/explorerfixture.h"

#include "outside/vexanet/computername.h"
#include "outside/vexaserv/servers.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/gui/window.h"
#include "tests/platform/core/flock_peer.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/base/utilities.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/projects/register.h"
#include "vandrel/projects/projektexplorer.h"
#include "vandrel/projects/wdlgprojektladen.h"
#include "vandrel/projects/wdtaprojektneu.h"
#include "vandrel/projects/wdtapm.h"
#include "vexaclas/core/registry.h"

#include <QDir>
#include <QMenu>
#include <QTest>
#include <utility>

namespace {

using platform::MessageAnswer;
using platform::Symbol;
using platform::Value;
using platform::gui::Window;
using explorertest::Entry;
using vandrel::PROJEKTEXPLORER;

// The explorer in the stand-in main window, opened as the main menu's item
// opens it.
class ExplorerTest : public explorertest::ExplorerTestOn<projecttest::StandInProjectWindowTest> {
protected:
    // Creates the explorer through the window-class registry with the shell as owner and stores
    // its handle in NPROJEKTLADEN, where explorer() looks it up.
    void openExplorer() override
    {
        Window *w = platform::gui::WindowClasses::Create(Symbol(vandrel::kProjectExplorerClass), shell());
        ASSERT_TRUE(w);
        shell()->setNPROJEKTLADEN(vandrel::windowHandle(w));
        w->Show();
    }
};

// Gone has no folders. On the creating computer the explorer asks once: "Nein" keeps the project
// in the tree and "Ja" marks its record deleted. For a project made elsewhere nothing is asked, it
// stays out of the tree and its record stays.
TEST_F(ExplorerTest, MissingDrawingsFolderIsAskedOnlyOnTheCreatingComputer)
{
    struct Case {
        const char *what;
        bool own;
        MessageAnswer answer;
        bool inTree;
        bool deleted;
        int questions;
    };
    const Case cases[] = {
        {"own computer, Nein", true, MessageAnswer::No, true, false, 1},
        {"own computer, Ja", true, MessageAnswer::Yes, false, true, 1},
        {"other computer", false, MessageAnswer::Yes, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The register is emptied and recreated for each case, so only this case's two records are
        // in it.
        QFile::remove(home + "PROJEKTE.DBF");
        QFile::remove(home + "PROJEKTE.NTX");
        QFile::remove(home + "PROJ_NR.NTX");
        ASSERT_TRUE(vandrel::CHKPROJEKTDB());
        messages.clear();
        add({"Alpha", "alpha"});
        // A non-empty creator makes the record look as if it was made on another computer; an
        // empty one stores this computer's name.
        add({"Gone", "gone", false, c.own ? QString() : QStringLiteral("ANDERER")});
        messages.answer(c.answer);
        ASSERT_TRUE(explorer());
        QStringList expected{"Alpha: 6"};
        if (c.inTree)
            expected << "Gone: 6";
        EXPECT_EQ(tree(), expected);
        // The list of all projects never shows a project without drawings folder.
        EXPECT_EQ(listNames(), QStringList{"Alpha"});
        EXPECT_EQ(records(), (QStringList{"Alpha", c.deleted ? "*Gone" : "Gone"}));
        EXPECT_EQ(messages.entries().size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(messages.entries().front().caption, QStringLiteral("Projektinformation"));
            EXPECT_TRUE(messages.entries().front().text.startsWith(
                QStringLiteral("Die Verzeichnisstruktur für das Projekt Gone ist nicht mehr gültig!\r\n")));
        }
        EXPECT_TRUE(menuEnabled("PROJEKTOEFFNEN"));
        // Ending the window and running deferred deletions clears the explorer's slot and sets
        // explorer_ to null, so the next case opens a fresh explorer.
        explorer_->EndWindow();
        settle();
        EXPECT_EQ(shell()->NPROJEKTLADEN(), 0);
    }
}

// The stored pattern *.TIF keeps luft.tfw out of Raster, Zeichnungen takes .dwg in either case and
// leaves notes.txt out, and each category shows its own image index.
TEST_F(ExplorerTest, CategoriesListTheirFolderByPattern)
{
    add({"Alpha", "alpha"});
    const QString base = root() + "alpha/";
    for (const char *f : {"CAD/plan.dwg", "CAD/B.DWG", "CAD/notes.txt", "RASTER/luft.tif", "RASTER/luft.tfw",
                          "TEXTE/brief.doc", "TEXTE/liste.xls"})
        mainwindowtest::writeFile(base + QLatin1String(f), "x");
    vexaclas::RegistryWrite(mainwindowtest::kCU, mainwindowtest::key("Projektmanager\\Dateityp"), "Rasterdaten", "*.TIF");
    ASSERT_TRUE(explorer());
    EXPECT_EQ(listNames(), QStringList{"Alpha"});

    struct Case {
        const char *category;
        QStringList files;
        int image;
    };
    const Case cases[] = {
        {"Zeichnungen", {"B.DWG", "plan.dwg"}, 1},
        {"Raster", {"luft.tif"}, 2},
        {"Texte", {"brief.doc", "liste.xls"}, 3},  // no pattern stored: every file
        {"Multimedia", {}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        clickCategory("Alpha", c.category);
        EXPECT_EQ(explorer()->currentProject(), QStringLiteral("Alpha"));
        QStringList names = listNames();
        // Sorted here because the test pins only which files are listed, not their order.
        names.sort(Qt::CaseInsensitive);
        EXPECT_EQ(names, c.files);
        for (int i = 1; i <= explorer()->list()->ItemCount(); ++i)
            EXPECT_EQ(explorer()->list()->GetItem(i)->ImageIndex(), c.image);
        // A selected category makes its project current, which enables deletion.
        EXPECT_TRUE(menuEnabled("PROJEKTLOESCHEN"));
    }
    // A project node empties the list.
    selectProject("Alpha");
    EXPECT_TRUE(listNames().isEmpty());
    // A click on the root lists all projects and forgets the current project.
    platform::gui::TreeViewMouseEvent e;
    e.item = explorer()->tree()->GetItem(Symbol("PROJEKT"));
    explorer()->TreeViewMouseButtonDown(e);
    EXPECT_EQ(listNames(), QStringList{"Alpha"});
    EXPECT_TRUE(explorer()->currentProject().isEmpty());
    EXPECT_FALSE(menuEnabled("PROJEKTOEFFNEN"));
}

// The first click on Name lists the names descending and marks ">", the second keeps that order
// and switches the mark to "<", and the third lists them ascending with ">" again.
TEST_F(ExplorerTest, HeaderClicksSortAndMarkAlternately)
{
    for (const char *n : {"Beta", "Alpha", "Gamma"})
        add({n, QString::fromLatin1(n).toLower()});
    ASSERT_TRUE(explorer());
    auto click = [&](const char *column) {
        platform::gui::ListViewColumnClickEvent e;
        e.column = Symbol(column);
        e.columnIndex = explorer()->list()->ColumnIndex(Symbol(column));
        explorer()->ListViewColumnClick(e);
    };
    click("Name");
    EXPECT_EQ(explorer()->SYMLVCLICKED(), Symbol("Name"));
    EXPECT_EQ(listNames(), (QStringList{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(captions().front(), QStringLiteral("Name >"));
    click("Name");
    EXPECT_EQ(listNames(), (QStringList{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(captions().front(), QStringLiteral("Name <"));
    click("Name");
    EXPECT_EQ(listNames(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(captions().front(), QStringLiteral("Name >"));
    // A new listing removes the marks.
    explorer()->BUILDLISTVIEWITEMS(Symbol("ROOT"));
    EXPECT_EQ(captions().front(), QStringLiteral("Name"));
}

// Lets the timer fire while each box is open, then answers it.
class TickingMessages : public platform::MessageService {
public:
    // Stands in for the message service while it lives. Each box runs tick_ before returning the
    // preset answer, as a timer firing while a modal box waits would; the destructor uninstalls
    // it.
    explicit TickingMessages(std::function<void()> tick, MessageAnswer answer = MessageAnswer::No)
        : tick_(std::move(tick)), answer_(answer)
    {
        platform::setMessageService(this);
    }
    ~TickingMessages() override { platform::setMessageService(nullptr); }
    platform::MessageAnswer show(platform::MessageKind, const QString &, const QString &text, QObject *,
                                 platform::MessageAnswer) override
    {
        ++questions;
        texts << text;
        tick_();
        return answer_;
    }
    int questions = 0;
    QStringList texts;

private:
    std::function<void()> tick_;
    MessageAnswer answer_;
};

// A tick reloads only when the shell's PROJEKTCHANGED flag is set, and it clears the flag. A tick
// during the question about Gone's missing folder does not start a second reload, so one question
// is shown and "Nein" keeps Gone.
TEST_F(ExplorerTest, TimerPicksUpRegisterChangesOnceEvenWhenTickedDuringTheQuestion)
{
    add({"Alpha", "alpha"});
    ASSERT_TRUE(explorer());
    EXPECT_EQ(tree(), QStringList{"Alpha: 6"});
    add({"Beta", "beta"});
    // Beta is already in the register, but the flag is unset, so the tree stays as it was.
    explorer()->TIMERTICK();
    EXPECT_EQ(tree(), QStringList{"Alpha: 6"});  // nothing reported yet
    shell()->setPROJEKTCHANGED(true);
    explorer()->TIMERTICK();
    EXPECT_FALSE(shell()->PROJEKTCHANGED());
    EXPECT_EQ(tree(), (QStringList{"Alpha: 6", "Beta: 6"}));

    add({"Gone", "gone", false});
    {
        // Each box sets the flag and ticks again, imitating another change reported during the
        // question.
        TickingMessages ticking([&] {
            shell()->setPROJEKTCHANGED(true);
            explorer()->TIMERTICK();
        });
        shell()->setPROJEKTCHANGED(true);
        explorer()->TIMERTICK();
        // Exactly one question: the inner tick did not start a second reload.
        EXPECT_EQ(ticking.questions, 1);
    }
    EXPECT_EQ(tree(), (QStringList{"Alpha: 6", "Beta: 6", "Gone: 6"}));
    // The tick during the question came after the reset and waits for the next one.
    EXPECT_TRUE(shell()->PROJEKTCHANGED());
}

// The wizard's "Fertig" a moment before the deletion's question: the timer
// that finds the register changed while the question stands leaves the
// register that the deletion searched to it, and reloads at a later tick.
TEST_F(ExplorerTest, ATickDuringTheDeletionsQuestionLeavesTheRegisterToTheDeletion)
{
    // Gamma enters the register after the explorer opened and the flag reports it; the question
    // about deleting Beta is answered yes while it runs a tick.
    add({"Alpha", "alpha"});
    add({"Beta", "beta"});
    ASSERT_TRUE(explorer());
    selectProject("Beta");
    add({"Gamma", "gamma"});
    shell()->setPROJEKTCHANGED(true);
    {
        TickingMessages ticking([&] { explorer()->TIMERTICK(); }, MessageAnswer::Yes);
        explorer()->PROJEKTLOESCHEN();
        EXPECT_EQ(ticking.texts, QStringList{"Wollen Sie das Projekt Beta wirklich löschen?"});
    }
    EXPECT_EQ(records(), (QStringList{"Alpha", "*Beta", "Gamma"}));
    EXPECT_TRUE(shell()->PROJEKTCHANGED());
    // The later tick reloads: Beta drops out and Gamma appears.
    explorer()->TIMERTICK();
    EXPECT_FALSE(shell()->PROJEKTCHANGED());
    EXPECT_EQ(tree(), (QStringList{"Alpha: 6", "Gamma: 6"}));
}

// Nord is deleted through another handle after it was selected. The explorer's deletion must
// report it missing rather than take Nordstadt, whose name begins with the same text, and the
// folder's files stay.
TEST_F(ExplorerTest, DeletionTakesOnlyTheChosenRecord)
{
    add({"Nord", "nord"});
    add({"Nordstadt", "nordstadt"});
    ASSERT_TRUE(explorer());
    mainwindowtest::writeFile(root() + "nord/CAD/plan.dwg", "x");

    // Deleted elsewhere meanwhile: Nordstadt, which begins with the name, stays.
    selectProject("Nord");
    {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE"));
        ASSERT_TRUE(s.SetIndex("PROJEKTE"));
        // findProjectRecord finds the exact name NORD, record 1, through the name index.
        ASSERT_EQ(vandrel::findProjectRecord(s, "NORD"), 1);
        // The record is locked before it is marked deleted and committed, then unlocked, as a
        // second workstation would do.
        ASSERT_TRUE(s.GoTo(1) && s.RLock() && s.Delete() && s.Commit());
        s.Unlock();
    }
    messages.clear();
    explorer()->PROJEKTLOESCHEN();
    EXPECT_EQ(records(), (QStringList{"*Nord", "Nordstadt"}));
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries()[0].text, QStringLiteral("Wollen Sie das Projekt Nord wirklich löschen?"));
    EXPECT_EQ(messages.entries()[1].text,
              QStringLiteral("Das Projekt Nord ist nicht mehr vorhanden und wurde nicht gelöscht!"));
    EXPECT_TRUE(QFile::exists(root() + "nord/CAD/plan.dwg"));
}

// The context menu's commands chosen as a click chooses them: Qt goes on
// working on the popup and the chosen action once the command returns, so
// neither may be destroyed while the click is delivered (the deletion
// rebuilds the tree and its menu).
TEST_F(ExplorerTest, ContextMenuCommandsLeaveTheirPopupWholeUntilTheClickIsDelivered)
{
    add({"Alpha", "alpha"});
    add({"Beta", "beta"});
    add({"Gamma", "gamma"});
    ASSERT_TRUE(explorer());
    struct Case {
        const char *item;
        const char *project;
        QStringList records;  // afterwards
    };
    // Opening, deleting, the new-project command and deleting again, each chosen on its project;
    // the new-project command leaves the records as they were.
    const Case cases[] = {
        {"PROJEKTOEFFNEN", "Alpha", {"Alpha", "Beta", "Gamma"}},
        {"PROJEKTLOESCHEN", "Beta", {"Alpha", "*Beta", "Gamma"}},
        {"DATEIPROJEKTNEU", "Gamma", {"Alpha", "*Beta", "Gamma"}},
        {"PROJEKTLOESCHEN", "Gamma", {"Alpha", "*Beta", "*Gamma"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        selectProject(QString::fromLatin1(c.project));
        auto *menu = explorer()->contextMenu();
        // The context menu has a single top-level popup that holds every item used here.
        ASSERT_EQ(menu->TopLevelPopups().size(), 1);
        QMenu *popup = menu->TopLevelPopups().front();
        QAction *action = menu->GetItem(vandrel::MENUGETID(*menu, QString::fromLatin1(c.item)));
        ASSERT_TRUE(action && action->isEnabled());
        bool delivering = false;
        QStringList gone;
        QObject watch;  // ends the watch with this case
        // The lambdas capture this case's locals; with watch as their context they are
        // disconnected when watch is destroyed at the end of the iteration.
        QObject::connect(popup, &QObject::destroyed, &watch, [&] {
            if (delivering)
                gone << "popup";
        });
        QObject::connect(action, &QObject::destroyed, &watch, [&] {
            if (delivering)
                gone << "action";
        });
        // The popup is shown so that the click lands on the action's geometry as a real click
        // would.
        popup->popup(explorer()->tree()->mapToGlobal(QPoint(10, 10)));
        messages.clear();
        messages.answer(MessageAnswer::Yes);
        // Only destruction during the click's delivery counts; deletions that settle runs later
        // are allowed.
        delivering = true;
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
        delivering = false;
        EXPECT_EQ(gone.join(u',').toStdString(), "");
        EXPECT_EQ(records(), c.records);
        // Deferred deletions from this case run before the next case fetches the menu.
        settle();
    }
    // The project opened in the first case is still open after the later commands.
    EXPECT_TRUE(shell()->ISOPENPROJEKT("ALPHA"));
}

// The explorer refuses to delete an open project with one box. A record locked through another
// handle is reported as not deleted. Once the record is free it is marked, the tree drops the
// project, and its files stay.
TEST_F(ExplorerTest, DeletionRefusesAnOpenOrLockedProjectAndOtherwiseMarksTheRecord)
{
    add({"Alpha", "alpha"});
    add({"Beta", "beta"});
    mainwindowtest::writeFile(root() + "beta/CAD/plan.dwg", "x");
    ASSERT_TRUE(explorer());

    shell()->DATEIPROJEKTBEARBEITEN("Alpha");
    ASSERT_TRUE(shell()->ISOPENPROJEKT("ALPHA"));
    selectProject("Alpha");
    messages.clear();
    explorer()->PROJEKTLOESCHEN();
    // boxes() lists each box as its caption and text joined by "|".
    EXPECT_EQ(boxes(), QStringList{"Projekt löschen|Ein geöffnetes Projekt kann nicht gelöscht werden!"});
    EXPECT_EQ(records(), (QStringList{"Alpha", "Beta"}));

    // Another handle holds Beta's record.
    selectProject("Beta");
    outside::vexaserv::MyServer other;
    ASSERT_TRUE(other.Init("PROJEKTE"));
    // Record 2 is Beta, locked through a second handle on the register.
    ASSERT_TRUE(other.GoTo(2) && other.RLock());
    messages.clear();
    explorer()->PROJEKTLOESCHEN();
    EXPECT_EQ(records(), (QStringList{"Alpha", "Beta"}));
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_TRUE(messages.entries()[1].text.contains(QStringLiteral("wurde nicht gelöscht")));
    other.Unlock();
    other.Close();

    messages.clear();
    explorer()->PROJEKTLOESCHEN();
    EXPECT_EQ(records(), (QStringList{"Alpha", "*Beta"}));
    EXPECT_EQ(tree(), QStringList{"Alpha: 6"});
    EXPECT_TRUE(QFile::exists(root() + "beta/CAD/plan.dwg"));
    // The explorer's own deletion leaves PROJEKTCHANGED unset, while the delete dialog sets it.
    EXPECT_FALSE(shell()->PROJEKTCHANGED());
}

// A click on a list item makes that project current, selects its tree node and empties the list,
// as selecting the node does. A double click then opens the current project even with no item in
// the event.
TEST_F(ExplorerTest, ListClickSelectsTheProjectAndDoubleClickOpensIt)
{
    add({"Alpha", "alpha"});
    add({"Beta", "beta"});
    ASSERT_TRUE(explorer());
    ASSERT_EQ(listNames(), (QStringList{"Alpha", "Beta"}));
    platform::gui::ListViewMouseEvent e;
    e.item = explorer()->list()->GetItem(2);
    explorer()->ListViewMouseButtonDown(e);
    EXPECT_EQ(explorer()->currentProject(), QStringLiteral("Beta"));
    EXPECT_EQ(explorer()->tree()->GetSelectedItem()->TextValue(), QStringLiteral("Beta"));
    EXPECT_TRUE(listNames().isEmpty());
    e.item = nullptr;
    explorer()->ListViewMouseButtonDoubleClick(e);
    EXPECT_TRUE(shell()->ISOPENPROJEKT("BETA"));
    // The context menu opens the project of the selected category.
    clickCategory("Alpha", "Texte");
    ASSERT_TRUE(explorer()->contextMenu()->RunCommand(17718));
    EXPECT_TRUE(shell()->ISOPENPROJEKT("ALPHA"));
}

// ---- The open and delete dialogs. ----

class ProjectDialogTest : public ExplorerTest {
protected:
    // The dialog is built with the shell as owner. Building it already loads the register and may
    // end the dialog at once, as for an empty register.
    template <class D>
    std::unique_ptr<D> dialog()
    {
        auto d = std::make_unique<D>(shell());
        return d;
    }
    static platform::gui::ListViewMouseEvent at(platform::gui::ListViewItem *item)
    {
        platform::gui::ListViewMouseEvent e;
        e.item = item;
        return e;
    }
    // The COLUMN1 text of each list item, with items numbered from 1.
    static QStringList names(vandrel::WDLGPROJEKTLADEN &d)
    {
        QStringList out;
        for (int i = 1; i <= d.ui.LV_PROJEKTE->ItemCount(); ++i)
            out << d.ui.LV_PROJEKTE->GetItem(i)->GetText(Symbol("COLUMN1"));
        return out;
    }
    static platform::gui::ListViewItem *item(vandrel::WDLGPROJEKTLADEN &d, const QString &name)
    {
        for (int i = 1; i <= d.ui.LV_PROJEKTE->ItemCount(); ++i)
            if (d.ui.LV_PROJEKTE->GetItem(i)->GetText(Symbol("COLUMN1")) == name)
                return d.ui.LV_PROJEKTE->GetItem(i);
        return nullptr;
    }
};

// Both dialogs find no projects: each shows the same warning once and ends while being built,
// keeps no server, and leaves NPROJEKTLADEN at 0.
TEST_F(ProjectDialogTest, AnEmptyRegisterEndsBothDialogsWithOneWarning)
{
    auto open = dialog<vandrel::WDLGPROJEKTLADEN>();
    auto remove = dialog<vandrel::WDLGPROJEKTLOESCHEN>();
    const QString box = "Projekt laden|Es wurde noch kein Projekt angelegt!\r\nBitte wählen Sie im Menü 'Projekt neu'";
    EXPECT_EQ(boxes(), (QStringList{box, box}));
    EXPECT_TRUE(open->ended());
    EXPECT_TRUE(remove->ended());
    EXPECT_FALSE(open->server());
    EXPECT_EQ(shell()->NPROJEKTLADEN(), 0);
}

TEST_F(ProjectDialogTest, ARegisterHeldByAnotherProgramIsNamedNotShownEmpty)
{
    add({"Nordstadt", "nordstadt"});
    const QString dbf = platform::resolveIn(home, "PROJEKTE.DBF");
    // Another holder keeps PROJEKTE.DBF, so opening fails. The explorer and the open dialog each
    // show one box that names the file with its path and its exclusive use; the explorer shows an
    // empty tree and the dialog ends.
    test_support::FlockPeer other({dbf}, true);
    ASSERT_TRUE(other.holding());
    const QString box = QStringLiteral("SYSTEMFEHLER|Ich konnte die Datei PROJEKTE.DBF nicht öffnen!\r\nDie Datei ") +
                        dbf + QStringLiteral(" wird von einem anderen Benutzer exklusiv verwendet.");
    messages.clear();
    ASSERT_TRUE(explorer());
    EXPECT_EQ(boxes(), QStringList{box});
    EXPECT_TRUE(tree().isEmpty());

    messages.clear();
    auto open = dialog<vandrel::WDLGPROJEKTLADEN>();
    EXPECT_EQ(boxes(), QStringList{box});
    EXPECT_TRUE(open->ended());
}

TEST_F(ProjectDialogTest, OpenDialogListsClicksAndOpensOnlyAChosenProject)
{
    add({"Nordstadt", "nordstadt"});
    add({"Alpha", "alpha"});
    {
        // Alpha is record 2, appended second, and its memo gets a one-line info.
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE"));
        ASSERT_TRUE(s.GoTo(2));
        s.FieldPut(Symbol("INFO"), "Erste Zeile");
        ASSERT_TRUE(s.Commit());
    }
    auto d = dialog<vandrel::WDLGPROJEKTLADEN>();
    EXPECT_EQ(d->Caption(), QStringLiteral("Projekt laden"));
    EXPECT_EQ(shell()->NPROJEKTLADEN(), vandrel::windowHandle(d.get()));
    // The list is sorted by name although Nordstadt was appended first, and it is shown as icons;
    // while open, the dialog holds NPROJEKTLADEN.
    EXPECT_EQ(names(*d), (QStringList{"Alpha", "Nordstadt"}));
    EXPECT_EQ(d->ui.LV_PROJEKTE->CurrentView(), platform::gui::ListView::Mode::Icon);

    // OK before a click opens nothing.
    d->PB_OK();
    EXPECT_FALSE(d->ended());
    EXPECT_TRUE(shell()->openProjectList().empty());

    // A click beside any item beeps once.
    d->ListViewMouseButtonDown(at(nullptr));
    EXPECT_EQ(messages.beeps(), 1);
    d->ListViewMouseButtonDown(at(item(*d, "Alpha")));
    EXPECT_EQ(d->ui.MLE_INFO->toPlainText(), QStringLiteral("Erste Zeile"));
    // A double click opens Alpha, ends the dialog, drops its server and frees the slot.
    d->ListViewMouseButtonDoubleClick(at(item(*d, "Alpha")));
    EXPECT_TRUE(d->ended());
    EXPECT_FALSE(d->server());
    EXPECT_TRUE(shell()->ISOPENPROJEKT("ALPHA"));
    EXPECT_EQ(shell()->NPROJEKTLADEN(), 0);
}

TEST_F(ProjectDialogTest, EscapeAndTheCloseBoxCancel)
{
    add({"Alpha", "alpha"});
    // Escape arrives as the cancel command and the close box as reject; both end the dialog and
    // free NPROJEKTLADEN without asking or deleting.
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        auto d = dialog<vandrel::WDLGPROJEKTLOESCHEN>();
        EXPECT_EQ(d->Caption(), QStringLiteral("Projekt löschen"));
        ASSERT_NE(shell()->NPROJEKTLADEN(), 0);
        if (escape) {
            platform::gui::CommandEvent cancel(platform::gui::kCancelCommand);
            QCoreApplication::sendEvent(d.get(), &cancel);
        } else {
            static_cast<QDialog &>(*d).reject();  // the close box
        }
        EXPECT_TRUE(d->ended());
        EXPECT_FALSE(d->server());
        EXPECT_EQ(shell()->NPROJEKTLADEN(), 0);
    }
    EXPECT_EQ(records(), QStringList{"Alpha"});
    EXPECT_TRUE(boxes().isEmpty());

    // An open explorer gets its slot back, so its command does not open a second one.
    ASSERT_TRUE(explorer());
    // While it runs the dialog takes over the explorer's slot, and on cancel it gives the
    // explorer's handle back.
    const long handle = shell()->NPROJEKTLADEN();
    {
        auto d = dialog<vandrel::WDLGPROJEKTLOESCHEN>();
        EXPECT_EQ(shell()->NPROJEKTLADEN(), vandrel::windowHandle(d.get()));
        d->PB_ABBRUCH();
    }
    EXPECT_EQ(shell()->NPROJEKTLADEN(), handle);
}

TEST_F(ProjectDialogTest, DeleteDialogAsksOnceAndDeletesOnlyTheExactName)
{
    add({"Nord", "nord"});
    add({"Nordstadt", "nordstadt"});
    add({"Alpha", "alpha"});
    mainwindowtest::writeFile(root() + "nord/CAD/plan.dwg", "x");

    // A double click asks once and deletes Nord's record only.
    {
        // Mouse-down selects Nord and the double click confirms. One question is asked, only
        // Nord's record is marked, PROJEKTCHANGED is set, and the folder's files stay.
        auto d = dialog<vandrel::WDLGPROJEKTLOESCHEN>();
        d->ListViewMouseButtonDown(at(item(*d, "Nord")));
        d->ListViewMouseButtonDoubleClick(at(item(*d, "Nord")));
        d->PB_OK();  // a late second OK does nothing
        EXPECT_EQ(boxes(), QStringList{"Projekt löschen|Wollen Sie das Projekt Nord wirklich löschen?"});
        EXPECT_TRUE(d->ended());
        EXPECT_EQ(records(), (QStringList{"*Nord", "Nordstadt", "Alpha"}));
        EXPECT_TRUE(shell()->PROJEKTCHANGED());
        EXPECT_TRUE(QFile::exists(root() + "nord/CAD/plan.dwg"));
    }
    // "Nein" deletes nothing.
    shell()->setPROJEKTCHANGED(false);
    messages.clear();
    {
        auto d = dialog<vandrel::WDLGPROJEKTLOESCHEN>();
        // The marked record no longer appears, and the others are listed by name.
        EXPECT_EQ(names(*d), (QStringList{"Alpha", "Nordstadt"}));
        d->ListViewMouseButtonDown(at(item(*d, "Alpha")));
        messages.answer(MessageAnswer::No);
        d->PB_OK();
        EXPECT_TRUE(d->ended());
        EXPECT_EQ(records(), (QStringList{"*Nord", "Nordstadt", "Alpha"}));
        EXPECT_FALSE(shell()->PROJEKTCHANGED());
    }
}

// An open project is refused with one box. A record deleted through another handle after it was
// selected is reported as gone, and Nordstadt and the flag stay untouched.
TEST_F(ProjectDialogTest, DeleteDialogRefusesAnOpenProjectAndANameGoneMeanwhile)
{
    add({"Nord", "nord"});
    add({"Nordstadt", "nordstadt"});
    shell()->DATEIPROJEKTBEARBEITEN("Nordstadt");
    ASSERT_TRUE(shell()->ISOPENPROJEKT("NORDSTADT"));
    {
        auto d = dialog<vandrel::WDLGPROJEKTLOESCHEN>();
        d->ListViewMouseButtonDown(at(item(*d, "Nordstadt")));
        d->PB_OK();
        EXPECT_EQ(boxes(), QStringList{"Projekt löschen|Ein geöffnetes Projekt kann nicht gelöscht werden!"});
    }
    messages.clear();
    {
        auto d = dialog<vandrel::WDLGPROJEKTLOESCHEN>();
        d->ListViewMouseButtonDown(at(item(*d, "Nord")));
        outside::vexaserv::MyServer s;  // another workstation deletes Nord meanwhile
        ASSERT_TRUE(s.Init("PROJEKTE"));
        ASSERT_TRUE(s.GoTo(1) && s.RLock() && s.Delete() && s.Commit());
        s.Unlock();
        d->PB_OK();
        ASSERT_EQ(messages.entries().size(), 2);
        EXPECT_EQ(messages.entries()[1].text,
                  QStringLiteral("Das Projekt Nord ist nicht mehr vorhanden und wurde nicht gelöscht!"));
    }
    EXPECT_EQ(records(), (QStringList{"*Nord", "Nordstadt"}));
    EXPECT_FALSE(shell()->PROJEKTCHANGED());
}

}  // namespace
