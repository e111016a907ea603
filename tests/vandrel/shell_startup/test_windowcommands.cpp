// The main menu's commands that open the subsystems' windows, on the started
// program: the window each opens with its state, and what the command does
// around it (the work folder, the boxes of a refused or failed start).

#include "startfixture.h"

#include "tests/platform/core/flock_peer.h"
#include "tests/platform/qtprint.h"

#include "platform/core/filenames.h"
#include "platform/gui/datawindow.h"
#include "platform/gui/controls.h"
#include "platform/gui/statusbar.h"
#include "tolvadb/balancetables.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbildef.h"
#include "vandrel/balances/wdtaflbiltable.h"
#include "vandrel/cadlink/autocadcolorole.h"
#include "vandrel/base/utilities.h"
#include "vandrel/catalogue/wdtafestsetz.h"
#include "vandrel/catalogue/wdtaobjektprofil.h"
#include "vandrel/catalogue/wdtaobjverw.h"
#include "vandrel/projects/tab_info.h"
#include "vandrel/projects/wdtapm.h"

#include <QAction>
#include <QKeyEvent>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <stdexcept>

using namespace starttest;
using platform::gui::DataWindow;
using platform::gui::Window;
using platform::gui::WindowClasses;

namespace {

class WindowCommandTest : public StartedProgramTest {
protected:
    // Runs the main menu's item of that name.
    void runItem(const char *name)
    {
        const int id = MENUGETID(*shell->menu(), QString::fromLatin1(name));
        ASSERT_NE(id, 0) << name;
        EXPECT_TRUE(shell->menu()->RunCommand(id)) << name;
    }
    // Runs the command and returns the windows it opened in the main window.
    QList<Window *> opening(const std::function<void()> &command)
    {
        const QList<Window *> before = ownedBy(shell);
        command();
        QList<Window *> opened;
        for (Window *w : ownedBy(shell))
            if (!before.contains(w))
                opened << w;
        return opened;
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    MYSHELLWINDOW *shell = nullptr;
};

}  // namespace

TEST_F(WindowCommandTest, EachCommandOpensItsWindowAndRestoresTheWorkFolderWhereItShould)
{
    shell = start();
    ASSERT_TRUE(shell);
    const QString elsewhere = tmp.path() + QStringLiteral("/Plan/");
    const struct Case {
        const char *what;
        std::function<void()> command;
        bool restoresWorkFolder;
        std::function<void(Window *)> check;  // the opened window's class and state
    } cases[] = {
        {"EXTRASFLBIL", [this] { runItem("EXTRASFLBIL"); }, true,
         [](Window *w) {
             ASSERT_TRUE(dynamic_cast<WDTAFLBILDEF *>(w));
             EXPECT_EQ(w->Caption(), QStringLiteral("Flächenbilanzen verwalten"));
         }},
        {"EXTRASFESTSETZUNGEN", [this] { runItem("EXTRASFESTSETZUNGEN"); }, true,
         [](Window *w) {
             auto *catalogue = dynamic_cast<WDTAFESTSETZ *>(w);
             ASSERT_TRUE(catalogue);
             EXPECT_EQ(catalogue->CurrentView(), DataWindow::BrowseView());
             EXPECT_EQ(w->Caption(), QStringLiteral("Plandora Vandrel - Objekte vewalten"));
         }},
        {"EXTRASOBJEKTVERWALTUNG", [this] { runItem("EXTRASOBJEKTVERWALTUNG"); }, true,
         [this](Window *w) {
             ASSERT_TRUE(dynamic_cast<WDTAOBJVERW *>(w));
             EXPECT_EQ(w->Caption(), QStringLiteral("Objektverwaltung [Standard]"));
             EXPECT_EQ(shell->ActiveChild(), w);
         }},
        {"OBJEKTPROFILE", [this] { runItem("OBJEKTPROFILE"); }, false,
         [](Window *w) {
             ASSERT_TRUE(dynamic_cast<WDTAOBJEKTPROFIL *>(w));
             EXPECT_EQ(w->Caption(), QStringLiteral("Objektprofile"));
         }},
        // The recent item of the project Alpha opens it on its information tab.
        {"OPENPROJECT1", [this] { runItem("OPENPROJECT1"); }, false,
         [this](Window *w) {
             auto *project = dynamic_cast<WDTAPM *>(w);
             ASSERT_TRUE(project);
             EXPECT_EQ(w->Caption(), QStringLiteral("Alpha"));
             EXPECT_EQ(project->tabs()->CurrentTab(), Symbol("TAB_INFO"));
             EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Alpha")));
             EXPECT_TRUE(shell->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
             EXPECT_EQ(shell->GetStatusBar()->Message(), QStringLiteral("1 Projekt geöffnet"));
         }},
        {"DATEIPROJEKTBEARBEITEN", [this] { shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("alpha"), QStringLiteral("tabellen")); },
         false,
         [this](Window *w) {
             auto *project = dynamic_cast<WDTAPM *>(w);
             ASSERT_TRUE(project);
             EXPECT_EQ(w->Caption(), QStringLiteral("Alpha"));
             EXPECT_EQ(project->tabs()->CurrentTab(), Symbol("TABELLEN"));
             EXPECT_EQ(shell->GetStatusBar()->Message(), QStringLiteral("1 Projekt geöffnet"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        ASSERT_TRUE(CHANGEPATH(elsewhere));
        const QList<Window *> opened = opening(c.command);
        ASSERT_EQ(opened.size(), 1) << boxes(MessageKind::Warning).join(u'\n').toStdString();
        c.check(opened.front());
        EXPECT_EQ(workFolder(), c.restoresWorkFolder ? home : elsewhere);
        EXPECT_TRUE(messages.entries().empty());
        opened.front()->EndWindow();
        settle();
    }
}

TEST_F(WindowCommandTest, ARefusedOrFailedStartSaysWhyAndLeavesNoWindow)
{
    shell = start();
    ASSERT_TRUE(shell);
    // The balance editor is refused while the application object says a
    // balance is shown.
    app->setLFLBILOPEN(true);
    messages.clear();
    EXPECT_TRUE(opening([this] { runItem("EXTRASFLBIL"); }).isEmpty());
    EXPECT_EQ(boxes(MessageKind::Warning),
              QStringList{"Flächenbilanz|Ich kann die Flächenbilanzverwaltung nicht laden,\r\nwenn eine "
                          "Flächenbilanz angezeigt wird!\r\nBitte schließen Sie das Flächenbilanzfenster!"});
    app->setLFLBILOPEN(false);

    // The catalogue window whose start fails names the cause in its box.
    WindowClasses::Register(Symbol("WDTAOBJVERW"),
                            [](Window *) -> Window * { throw std::runtime_error("Datei ZEMTSTD.DBF gesperrt"); });
    messages.clear();
    const QList<Window *> opened = opening([this] { runItem("EXTRASOBJEKTVERWALTUNG"); });
    registerCatalogueWindow();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(boxes(MessageKind::Warning),
              QStringList{"Objektverwaltung starten|Beim Start der Objektverwaltung ist ein Fehler aufgetreten.\r\n"
                          "(Datei ZEMTSTD.DBF gesperrt)\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe "
                          "erwartet und \r\nversuchen Sie dann den Start der Objektverwaltung erneut!"});
}

// A dialog opened from an inner window leaves that window the active one when
// it closes, though the main window around it became active again and the
// project window beside it, on its drawings tab, renews its list then. Each
// dialog, box and chooser runs with the opener's window as its parent, also
// one whose code names no opener (the folder chooser); a dialog opened from
// a dialog of its own (the print preview's file dialog) gives the focus back
// to that one.
TEST_F(WindowCommandTest, AClosedDialogLeavesItsOpenerTheActiveWindow)
{
    const QString drawings = tmp.path() + QStringLiteral("/Alpha/CAD/");
    ASSERT_TRUE(QDir().mkpath(drawings));
    writeFile(drawings + QStringLiteral("PLAN.DWG"), {});
    shell = start(drawings);
    ASSERT_TRUE(shell);
    {
        // A second project, whose information tab chooses folders.
        outside::vexaserv::MyServer projects;
        ASSERT_TRUE(projects.Init(QStringLiteral("PROJEKTE")) && projects.SetIndex(QStringLiteral("PROJEKTE")) &&
                    projects.SetIndex(QStringLiteral("PROJ_NR")) && projects.Append() &&
                    projects.FieldPut(Symbol("NAME"), QStringLiteral("Beta")) && projects.Commit());
    }
    // An area balance of a drawing, which the balance window prints.
    const QString balances = tmp.path() + QStringLiteral("/Alpha/SACHDATEN/");
    ASSERT_TRUE(QDir().mkpath(balances));
    ASSERT_TRUE(tolvadb::CREATEOBJEKTDB(QStringLiteral("PLAN"), QStringLiteral("2"), QStringLiteral("FL"), balances));
    {
        tolvadb::FLSERVER areas(tolvadb::balanceCreatedTablePath(QStringLiteral("PLAN"), QStringLiteral("FL"), balances));
        ASSERT_TRUE(areas.Used() && areas.Append());
        areas.FieldPut(Symbol("CODE_NR"), QStringLiteral("01130"));
        areas.FieldPut(Symbol("BEZEICHN"), QStringLiteral("WA"));
        areas.FieldPut(Symbol("FLAECHE"), Value(1200.5));
        areas.FieldPut(Symbol("OBJ_ID"), QStringLiteral("1A"));
        ASSERT_TRUE(areas.SaveRecord());
    }
    QWidget *main = shell->widget();
    main->activateWindow();
    ASSERT_TRUE(bustest::waitFor([&] { return QApplication::activeWindow() == main; }));
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("alpha"), QStringLiteral("zeichnungen"));
    Window *project = shell->ACTIVEDOCUMENT();
    ASSERT_TRUE(project);

    // The window opened by a main menu item.
    const auto opens = [this](const char *item) {
        return [this, item]() -> Window * {
            const QList<Window *> opened = opening([&] { runItem(item); });
            return opened.size() == 1 ? opened.front() : nullptr;
        };
    };
    // The opener's method of that name.
    const auto calls = [](const char *command) {
        return [command](Window *opener) { EXPECT_TRUE(opener->callMethod(Symbol(command))) << command; };
    };
    // The main window itself opens the dialog, while the profiles window is
    // its active child.
    const auto mainWindow = [this, opens] {
        return [this, opens]() -> Window * { return opens("OBJEKTPROFILE")() ? shell : nullptr; };
    };
    // The balance window of the drawing's areas, and its table page's print.
    const auto openBalance = [&]() -> Window * {
        WDTAFLBIL *balance = openBalanceWindow(shell, balances + QStringLiteral("FL_PLAN.DBF"));
        if (balance)
            balance->Show();
        return balance;
    };
    const auto printTable = [](Window *balance) {
        Window *table = nullptr;
        for (Window *page : dynamic_cast<WDTAFLBIL &>(*balance).pages())
            if (!table && dynamic_cast<WDTAFLBILTABLE *>(page))
                table = page;
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->callMethod(Symbol("PBDRUCKEN")));
    };
    const auto escape = [](QWidget *modal) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
    };
    // The print preview's file dialog for a PDF file, closed; then the
    // preview, once it is the active window again.
    bool previewActiveAgain = false;
    QPointer<QWidget> preview;
    int waited = 0;
    const auto pdfFromPreview = [&](QWidget *modal) {
        if (qobject_cast<QPrintPreviewDialog *>(modal) && !preview) {
            preview = modal;
            QAction *pdf = nullptr;
            for (QAction *a : modal->findChild<QToolBar *>()->actions())
                if (a->text() == QStringLiteral("PDF..."))
                    pdf = a;
            EXPECT_TRUE(pdf);
            if (pdf)
                QTimer::singleShot(0, pdf, &QAction::trigger);
            return;
        }
        if (modal == preview) {
            previewActiveAgain = QApplication::activeWindow() == preview;
            if (!previewActiveAgain && ++waited < 1000)
                return;
        }
        escape(modal);
    };

    const struct Case {
        const char *what;
        std::function<Window *()> open;      // the opener
        std::function<void(Window *)> run;   // runs the dialog from the opener
        std::function<void(QWidget *)> act = {};  // on each modal dialog; Escape when none
    } cases[] = {
        {"Kopieren... and its Profil erstellen", opens("OBJEKTPROFILE"), calls("PBNEU")},
        {"a new key's number", opens("EXTRASOBJEKTVERWALTUNG"), calls("PBNEU")},
        {"a new group's name", opens("EXTRASFLBIL"), calls("NEUEGRUPPE")},
        {"the folder chooser of a project's information tab",
         [this, project]() -> Window * {
             shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("beta"), QStringLiteral("TAB_INFO"));
             return shell->ACTIVEDOCUMENT() != project ? shell->ACTIVEDOCUMENT() : nullptr;
         },
         [](Window *beta) { dynamic_cast<WDTAPM &>(*beta).infoPage()->callMethod(Symbol("PBSUCHEZ_PFAD")); }},
        {"the folder chooser of the project wizard", opens("DATEIPROJEKTNEU"), calls("PB_SUCHEN")},
        {"the colour dialog of a catalogue entry's layer", opens("EXTRASOBJEKTVERWALTUNG"),
         [](Window *catalogue) {
             auto *colour = catalogue->widget()->findChild<AUTOCADCOLOROLE *>();
             ASSERT_TRUE(colour);
             int chosen = 1;
             EXPECT_FALSE(colour->SetColorDialog(chosen, true, 7));
         }},
        {"the file dialog of the main window", mainWindow(), calls("FILEOPEN")},
        {"the printer dialog of the main window", mainWindow(), calls("FILEPRINTERSETUP")},
        {"the print preview of a balance",
         openBalance, printTable},
        {"the print preview's file dialog",
         openBalance,
         [&](Window *balance) {
             printTable(balance);
             EXPECT_TRUE(previewActiveAgain) << "the preview not active after its file dialog";
         },
         pdfFromPreview},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<Window *> before = ownedBy(shell);
        Window *opener = c.open();
        ASSERT_TRUE(opener);
        QWidget *openerWindow = opener->widget()->window();
        // In use, as when the user clicks into it.
        openerWindow->activateWindow();
        ASSERT_TRUE(bustest::waitFor([&] { return QApplication::activeWindow() == openerWindow; }));
        Window *activeChild = opener->mdiFrame() ? opener : shell->ActiveChild();
        ASSERT_TRUE(activeChild);
        ASSERT_EQ(shell->ActiveChild(), activeChild);
        // Each dialog that runs, with the window of its parent; Escape ends
        // it once it runs.
        QList<QPair<QPointer<QWidget>, QWidget *>> dialogs;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (dialogs.isEmpty() || dialogs.back().first != modal)
                dialogs.append(qMakePair(QPointer<QWidget>(modal),
                                         modal->parentWidget() ? modal->parentWidget()->window() : nullptr));
            if (c.act)
                c.act(modal);
            else
                escape(modal);
        });
        driver.start();
        c.run(opener);
        driver.stop();
        ASSERT_FALSE(dialogs.isEmpty()) << "no dialog ran";
        EXPECT_EQ(dialogs.front().second, openerWindow) << "the first dialog's parent";
        // The opener's window active again, and the project window's renewal
        // (due a moment later on the program clock) done.
        EXPECT_TRUE(bustest::waitFor([&] { return QApplication::activeWindow() == openerWindow; }, 5000));
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            platform::gui::runDueWindowTimers();
        }
        EXPECT_EQ(QApplication::activeWindow(), openerWindow);
        EXPECT_EQ(shell->ActiveChild(), activeChild);
        if (activeChild != project) {
            EXPECT_NE(shell->ActiveChild(), project);
        }
        for (Window *w : ownedBy(shell))
            if (!before.contains(w))
                w->EndWindow();
        settle();
    }
}

// A window whose table another program holds exclusively says why, as the
// engine gives it, and does not open (the drawings tab opens without the
// register's dates and notes and says so); nothing shows that table as empty.
// Once the other program has let go, the same command opens the window.
TEST_F(WindowCommandTest, AWindowWhoseTableAnotherProgramHoldsSaysWhyAndOpensOnceItIsFree)
{
    shell = start();
    ASSERT_TRUE(shell);
    const auto project = [this](const char *tab) {
        return [this, tab] { shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("alpha"), QString::fromLatin1(tab)); };
    };
    const struct Case {
        const char *what;
        const char *held;  // the table another program holds
        std::function<void()> command;
        bool opensWithout;  // the window opens without that table's data
    } cases[] = {
        {"balance schema editor, its schemas", "FlBil.DBF", [this] { runItem("EXTRASFLBIL"); }, false},
        {"balance schema editor, their trees", "FlBilDef.DBF", [this] { runItem("EXTRASFLBIL"); }, false},
        {"profile manager", "OBJPROF.DBF", [this] { runItem("OBJEKTPROFILE"); }, false},
        {"catalogue window, whose profile is not known", "OBJPROF.DBF",
         [this] { runItem("EXTRASOBJEKTVERWALTUNG"); }, false},
        {"master catalogue window", "ZEMT.DBF", [this] { runItem("EXTRASFESTSETZUNGEN"); }, false},
        {"project window, its drawings tab", "ZEICHN.DBF", project("zeichnungen"), true},
        {"project window, the register", "PROJEKTE.DBF", [this] { runItem("OPENPROJECT1"); }, false},
    };
    // The explorer keeps the register open; here only the windows opened
    // below open tables.
    for (Window *w : ownedBy(shell))
        w->EndWindow();
    settle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = platform::resolveIn(home, QString::fromLatin1(c.held));
        messages.clear();
        {
            test_support::FlockPeer peer({path}, true);
            ASSERT_TRUE(peer.holding());
            const QList<Window *> opened = opening(c.command);
            EXPECT_EQ(opened.size(), c.opensWithout ? 1 : 0);
            EXPECT_EQ(boxes(MessageKind::Warning),
                      QStringList{QStringLiteral("SYSTEMFEHLER|Ich konnte die Datei ") + QFileInfo(path).fileName() +
                                  QStringLiteral(" nicht öffnen!\r\nDie Datei ") + path +
                                  QStringLiteral(" wird von einem anderen Benutzer exklusiv verwendet.")});
            for (Window *w : opened)
                w->EndWindow();
            settle();
        }
        // The next open tries again.
        messages.clear();
        const QList<Window *> opened = opening(c.command);
        ASSERT_EQ(opened.size(), 1) << boxes(MessageKind::Warning).join(u'\n').toStdString();
        EXPECT_TRUE(messages.entries().empty()) << boxes(MessageKind::Warning).join(u'\n').toStdString();
        opened.front()->EndWindow();
        settle();
    }
}
