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
#include "vandrel/balances/wdtaflbildef.h"
#include "vandrel/base/utilities.h"
#include "vandrel/catalogue/wdtafestsetz.h"
#include "vandrel/catalogue/wdtaobjektprofil.h"
#include "vandrel/catalogue/wdtaobjverw.h"
#include "vandrel/projects/wdtapm.h"

#include <QKeyEvent>
#include <QTimer>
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
// project window beside it, on its drawings tab, renews its list then.
TEST_F(WindowCommandTest, AClosedDialogLeavesItsOpenerTheActiveWindow)
{
    const QString drawings = tmp.path() + QStringLiteral("/Alpha/CAD/");
    ASSERT_TRUE(QDir().mkpath(drawings));
    writeFile(drawings + QStringLiteral("PLAN.DWG"), {});
    shell = start(drawings);
    ASSERT_TRUE(shell);
    QWidget *main = shell->widget();
    main->activateWindow();
    ASSERT_TRUE(bustest::waitFor([&] { return QApplication::activeWindow() == main; }));
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("alpha"), QStringLiteral("zeichnungen"));
    Window *project = shell->ACTIVEDOCUMENT();
    ASSERT_TRUE(project);

    const struct {
        const char *item;
        const char *command;  // the opener's method that runs the dialog
    } cases[] = {
        {"OBJEKTPROFILE", "PBNEU"},           // "Kopieren..." and its "Profil erstellen"
        {"EXTRASOBJEKTVERWALTUNG", "PBNEU"},  // a new key's number
        {"EXTRASFLBIL", "NEUEGRUPPE"},        // a new group's name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const QList<Window *> opened = opening([&] { runItem(c.item); });
        ASSERT_EQ(opened.size(), 1);
        Window *opener = opened.front();
        ASSERT_EQ(shell->ActiveChild(), opener);
        // Escape ends the dialog once it runs.
        QWidget *dialog = nullptr;
        QTimer escape;
        escape.setInterval(10);
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                dialog = modal;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(modal, &press);
            }
        });
        escape.start();
        ASSERT_TRUE(opener->callMethod(Symbol(c.command)));
        escape.stop();
        ASSERT_TRUE(dialog) << "no dialog ran";
        // The main window active again, and the project window's renewal
        // (due a moment later on the program clock) done.
        EXPECT_TRUE(bustest::waitFor([&] { return QApplication::activeWindow() == main; }, 5000));
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            platform::gui::runDueWindowTimers();
        }
        EXPECT_EQ(shell->ActiveChild(), opener);
        EXPECT_NE(shell->ActiveChild(), project);
        opener->EndWindow();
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
