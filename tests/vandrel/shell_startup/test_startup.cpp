// The start of the program against a temporary home: the start sequence with
// its splash texts, the globals and the log, the geometry and menu additions,
// the start-up checks and the end.

#include "startfixture.h"

#include "outside/vexaserv/autoinc.h"
#include "platform/core/clock.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/base/programglobals.h"
#include "platform/bus/automationclient.h"
#include "tools/cadhost/registration.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/hostids.h"
#include "vandrel/install/defaulthome.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/programservices.h"
#include "vandrel/shell/splash.h"
#include "vandrel/shell/startchecks.h"
#include "vandrel/shell/vdr2000.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace vandrel;
using platform::MessageAnswer;
using platform::MessageKind;
using platform::Symbol;
using platform::Value;
using namespace starttest;

namespace {

// One start with logging on, checked in the order it happens: the splash texts, the globals it
// sets, the main window's caption, status items and menu, the seeded counter, then the close, the
// log it leaves behind and the stored width.
TEST_F(StartTest, SequenceShowsItsStepsSetsTheGlobalsAndLogs)
{
    // Read before the start because each log line starts with this name and a tab, which the
    // "Start..." check below builds on.
    const QString computer = programGlobalsComputerName();
    // Logging=1 under [System] is what makes a log exist at all; WithoutLoggingThereIsNoLog leaves
    // it out and expects no log file.
    writeFile(home + "Plandora.INI", "[System]\r\nLogging=1\r\n");
    auto app = makeApp();
    // Only when the app does not exit for a registration does StartUp run the start sequence
    // tested here.
    ASSERT_FALSE(app->registrationExit());
    ASSERT_TRUE(app->StartUp());
    // The whole list is compared, so adding, dropping or reordering a start step breaks this
    // check.
    EXPECT_EQ(app->splashTexts(), (QStringList{"Ich lade Systembibliotheken...", "Ich prüfe Datenkonsistenz...",
                                               "Ich lade AutoCAD Map...", "Ich prüfe Umgebung..."}));
    // Each global must be non-nil after the start; the name is streamed so a failure says which
    // one is missing.
    for (const char *name : {"CGFKPATH", "CDBKPATH", "CDGMPATH", "OINI", "DBZAEHLER", "BSTDERROR", "GOBRUSHFOCUS",
                             "GOBRUSHNOTFOCUS", "GLEDITSELECTALL", "OSTATUSBAR"})
        EXPECT_FALSE(vexaclas::GetGlobal(Symbol(name)).isNil()) << name;
    // EDITFONT has to stay nil, so a start that begins to set it fails here.
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("EDITFONT")).isNil());
    // The home carries its trailing separator, as the concatenation home + "Plandora.INI" above
    // already relies on, so the stored path must end with one too.
    EXPECT_EQ(vexaclas::GetGlobal(Symbol("CDBKPATH")).toString(), home);
    EXPECT_EQ(vexaclas::GetGlobal(Symbol("CGFKPATH")).toString(), tmp.path() + "/Plan/GFK/");

    MYSHELLWINDOW *shell = app->APPLICATIONWINDOW();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->Caption(), "Plandora Vandrel Manager");
    auto status = shell->GetStatusBar();
    // The same text appears when no CAD host answered; WithoutCadHost… expects it both with
    // LoadMap=0 and with a host that is not registered.
    EXPECT_EQ(status->ItemText(Symbol("MAPVERSION")), "CAD-Plattform: ?");
    EXPECT_EQ(status->ItemText(Symbol("PDVERSION")), GETVERSION());
    // Without this check, an empty version would pass the equality above by showing an empty item.
    EXPECT_FALSE(GETVERSION().isEmpty());
    // Formatted as day, month and four-digit year joined by dots; a run that crosses midnight can
    // see the two dates differ.
    EXPECT_EQ(status->ItemText(Symbol("DATUM")), QDate::currentDate().toString("dd.MM.yyyy"));
    // Disabled while no project is open; the window command test sees it enabled once OPENPROJECT1
    // has opened Alpha.
    EXPECT_FALSE(shell->menu()->IsItemEnabled(kIdAutoCADAnzeigen));
    EXPECT_TRUE(platform::fileExists(home + "PROJEKTE.NTX"));

    // The counter table keeps its seeded project number.
    outside::vexaserv::dbAutoInc counter;
    // Close releases the table again before the shell's close below ends the program's own use of
    // it.
    ASSERT_TRUE(counter.Init(home + "AUTOINC.DBF", true, false, "DBFNTX"));
    ASSERT_TRUE(counter.Seek(Value("P_NR")));
    // A value of 1000 shows that the start read the counter but did not advance it.
    EXPECT_EQ(counter.FieldGet(Symbol("COUNTER")).toInteger(), 1000);
    counter.Close();

    // "Beenden" without confirmation setting: no question, globals released.
    EXPECT_TRUE(shell->QueryClose());
    // No Yes/No question was shown, so QueryClose returned true without asking anyone.
    EXPECT_TRUE(boxes(MessageKind::QuestionYesNo).isEmpty());
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("OINI")).isNil());
    // Read after the close so that the log already holds its closing "Ende..." line; trimmed()
    // lets a trailing line break pass.
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains((computer + "\tStart...").toLatin1())) << log.constData();
    EXPECT_TRUE(log.contains("\tArbeitsverzeichnis: " + home.toLatin1() + " Aktuelles Verzeichnis: "));
    EXPECT_TRUE(log.trimmed().endsWith("\tEnde..."));
    // Geometry stored with its clamps.
    EXPECT_GE(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Breite"), 640);
}

TEST_F(StartTest, WithoutCadHostTheMainWindowComesWithoutWaitingForIt)
{
    // Nothing is registered for the host ProgIDs in the test's registry.
    struct Case {
        const char *what;
        QByteArray ini;
        QStringList warnings;
    };
    // LoadMap=0 never tries to start a host, so no box appears; LoadMap=1 with version 15 tries,
    // finds nothing registered and shows exactly one warning, compared as "caption|text".
    const Case cases[] = {
        {"LoadMap 0", "[System]\r\nLoadMap=0\r\n", {}},
        {"host not registered", "[System]\r\nLoadMap=1\r\nACADVERSION=15\r\n",
         {"Start von AutoCAD|Ich konnte AutoCAD Map nicht starten\r\nBitte überprüfen Sie, ob AutoCAD Map korrekt "
          "installiert ist und ohne Fehlermeldungen startet"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(home + "Plandora.INI", c.ini);
        // Cleared so that each case counts only its own boxes; otherwise the first case's boxes
        // would be compared again in the second.
        messages.clear();
        // The clock is read before makeApp, so the measured span covers the whole start, splash
        // included.
        const auto before = clock.now();
        auto app = makeApp();
        ASSERT_TRUE(app->StartUp());
        // Only the splash's minimum show time has passed, not a host call's limit.
        EXPECT_LT(clock.now() - before, kHostCallLimit);
        MYSHELLWINDOW *shell = app->APPLICATIONWINDOW();
        EXPECT_TRUE(shell->widget()->isVisible());
        EXPECT_EQ(shell->GetStatusBar()->ItemText(Symbol("MAPVERSION")), "CAD-Plattform: ?");
        EXPECT_EQ(boxes(MessageKind::Warning), c.warnings);
        // Each case closes its app before the next case creates one on the same home.
        EXPECT_TRUE(shell->QueryClose());
    }
}

// Answers boxes as the recorder does, and when a box of the caption opens,
// first runs a step, as a user who does something else while it waits.
class BoxStep final : public platform::MessageService {
public:
    // Installing itself in the constructor and restoring the recorder in the destructor means its
    // scope is the span in which boxes pass through it; the recorder must outlive it.
    BoxStep(platform::RecordingMessages &recorder, QString caption, std::function<void()> step)
        : recorder_(recorder), caption_(std::move(caption)), step_(std::move(step))
    {
        platform::setMessageService(this);
    }
    ~BoxStep() override { platform::setMessageService(&recorder_); }
    MessageAnswer show(MessageKind kind, const QString &caption, const QString &text, QObject *owner,
                       MessageAnswer defaultButton) override
    {
        // std::exchange empties step_ before calling it, so the step runs once only, even when it
        // opens a box with the same caption itself and re-enters show.
        if (caption == caption_ && step_)
            std::exchange(step_, {})();
        // After the step the box still goes to the recorder, so the test's box lists and answers
        // are the same as without BoxStep.
        return recorder_.show(kind, caption, text, owner, defaultButton);
    }
    // Beeps are forwarded so that the recorder's beep count stays complete.
    void beep() override { recorder_.beep(); }

private:
    platform::RecordingMessages &recorder_;
    QString caption_;
    std::function<void()> step_;
};

// Another start on the same home quits while this one shows the support path
// box, and its quit ends the host the two share: the rest of this start gives
// up on the host at once, and the main window comes without the host's
// platform.
TEST_F(StartTest, AHostThatEndsDuringTheStartIsNotWaitedFor)
{
    // Unlike the test before, a host is registered for version 15, so the start really reaches the
    // host and shows the support path box.
    ASSERT_TRUE(cadhost::registerStandInHost(QStringLiteral(VANDREL_CADHOST), QStringLiteral("15")));
    writeFile(home + "Plandora.INI", "[System]\r\nACADVERSION=15\r\n");
    // Set only inside the step; checking it after StartUp proves that the box opened and that the
    // host was really gone.
    bool ended = false;
    const BoxStep quitHost(messages, QStringLiteral("AutoCAD Support-Pfad"), [&ended] {
        // An ASSERT inside the lambda leaves only the lambda, so ended stays false and the EXPECT
        // below reports the failure.
        const auto host = acadState().host.objectAs<platform::bus::RemoteObject>();
        ASSERT_TRUE(host);
        // Quit goes through the control class, as another start would do it, ending the host both
        // starts share.
        platform::bus::attachClass(standInControlClassId())->call(QStringLiteral("Quit"));
        ended = bustest::waitFor([&] { return host->serverGone(); });
    });
    const auto before = clock.now();
    auto app = makeApp();
    ASSERT_TRUE(app->StartUp());
    EXPECT_TRUE(ended);
    // Once the host is gone, the rest of the start must not wait out a host call's time limit.
    EXPECT_LT(clock.now() - before, kHostCallLimit);
    MYSHELLWINDOW *shell = app->APPLICATIONWINDOW();
    EXPECT_TRUE(shell->widget()->isVisible());
    EXPECT_EQ(shell->GetStatusBar()->ItemText(Symbol("MAPVERSION")), "CAD-Plattform: ?");
    EXPECT_TRUE(shell->QueryClose());
}

// Without a Logging entry, LOGGING writes nothing and returns false, and no file home + computer +
// ".LOG" appears, e.g. home + "PC1.LOG" for a computer named PC1.
TEST_F(StartTest, WithoutLoggingThereIsNoLog)
{
    const QString computer = programGlobalsComputerName();
    auto app = makeApp();
    ASSERT_TRUE(app->StartUp());
    EXPECT_FALSE(LOGGING("x"));
    app->APPLICATIONWINDOW()->QueryClose();
    EXPECT_FALSE(QFile::exists(home + computer + ".LOG"));
}

TEST_F(StartTest, StatusBarShowsEveryTextWholeAt640x480)
{
    auto app = makeApp();
    ASSERT_TRUE(app->StartUp());
    MYSHELLWINDOW *shell = app->APPLICATIONWINDOW();
    QStatusBar *bar = shell->GetStatusBar()->qbar();
    // Returns the visible label showing exactly this text, or null, which the ASSERT below reports
    // together with the text.
    const auto labelShowing = [bar](const QString &text) -> QLabel * {
        for (QLabel *label : bar->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return label;
        return nullptr;
    };
    const Symbol items[] = {Symbol("TIME"), Symbol("DATUM"), Symbol("MAPVERSION"), Symbol("PDVERSION")};
    // Paired by index with items: TIME 70, DATUM 70, MAPVERSION 280, PDVERSION 125.
    const int widths[] = {70, 70, 280, 125};
    for (const QSize size : {QSize(640, 480), QSize(1280, 1024)}) {
        SCOPED_TRACE(size.width());
        // Sized as the program sizes it: a plain resize could be undone by the
        // start's own rectangle, given once the window rests in its normal state.
        shell->widget()->showNormal();
        shell->SetSize(size);
        QApplication::processEvents();
        // If the labels' minimum widths added up to more than 640, the window would grow and this
        // check would fail.
        EXPECT_EQ(shell->Size().width(), size.width()) << "the status bar does not widen the window";
        QStringList texts{shell->GetStatusBar()->Message()};
        for (const Symbol &item : items)
            texts << shell->GetStatusBar()->ItemText(item);
        for (const QString &text : texts) {
            QLabel *label = labelShowing(text);
            ASSERT_NE(label, nullptr) << text.toStdString();
            // A content width below the text's advance means the text is cut or elided.
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            // The label's right edge must lie inside the bar, so no item is pushed off its end.
            EXPECT_LE(label->geometry().right(), bar->width()) << text.toStdString();
        }
        // Where there is room, the items have the widths they were given.
        if (size.width() > 1000) {
            for (size_t i = 0; i < std::size(items); ++i) {
                EXPECT_GE(labelShowing(shell->GetStatusBar()->ItemText(items[i]))->width(), widths[i]);
            }
        }
    }
    shell->QueryClose();
}

TEST_F(StartTest, GeometryIsClamped)
{
    // With nothing stored, the start rectangle is 640x480 at the origin.
    EXPECT_EQ(startGeometry(), QRect(0, 0, 640, 480));
    vexaclas::RegistryWrite(kCU, key("Fenster"), "Breite", Value(500));
    vexaclas::RegistryWrite(kCU, key("Fenster"), "Hoehe", Value(900));
    vexaclas::RegistryWrite(kCU, key("Fenster"), "X", Value(-20));
    vexaclas::RegistryWrite(kCU, key("Fenster"), "Y", Value(35));
    // Traced: width 500 is raised to 640, height 900 kept, X −20 raised to 0, Y 35 kept, giving
    // (0, 35, 640, 900).
    EXPECT_EQ(startGeometry(), QRect(0, 35, 640, 900));
}

// The stored geometry is the main window's outer rectangle in its normal
// state, its frame included (the offscreen platform gives windows a frame of
// 2 pixels). The window starts maximised; restored, it comes back as stored
// where the screen holds it, moved in and made smaller where it does not. The
// end stores the rectangle the window has or, ended maximised, the one it
// returns to.
TEST_F(StartTest, TheMainWindowsNormalRectangleComesBackAndIsStored)
{
    // A maximised window's frame equals this rectangle, which both the start check and the
    // maximise step compare against.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect inside(100, 50, 700, 500);
    const QPoint movedTo(40, 30);
    enum class Then { End, Restore, RestoreAndMove, RestoreMoveAndMaximise };
    const struct {
        const char *what;
        QRect stored;
        Then then;
        QRect restored;
        QRect storedAgain;
    } cases[] = {
        {"inside the screen", inside, Then::Restore, inside, inside},
        {"past the right and bottom edges", {screen.right() - 600, screen.bottom() - 400, 700, 500}, Then::Restore,
         {screen.right() + 1 - 700, screen.bottom() + 1 - 500, 700, 500},
         {screen.right() + 1 - 700, screen.bottom() + 1 - 500, 700, 500}},
        {"the screen's size", screen, Then::Restore, screen, screen},
        {"larger than the screen", {0, 0, screen.width() + 200, screen.height() + 100}, Then::Restore, screen, screen},
        {"ended maximised", inside, Then::End, {}, inside},
        {"moved", inside, Then::RestoreAndMove, inside, {movedTo, inside.size()}},
        {"moved, then ended maximised", inside, Then::RestoreMoveAndMaximise, inside, {movedTo, inside.size()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vexaclas::RegistryWrite(kCU, key("Fenster"), "X", Value(c.stored.x()));
        vexaclas::RegistryWrite(kCU, key("Fenster"), "Y", Value(c.stored.y()));
        vexaclas::RegistryWrite(kCU, key("Fenster"), "Breite", Value(c.stored.width()));
        vexaclas::RegistryWrite(kCU, key("Fenster"), "Hoehe", Value(c.stored.height()));
        auto app = makeApp();
        ASSERT_TRUE(app->StartUp());
        QWidget *shell = app->APPLICATIONWINDOW()->widget();
        // Whatever was stored, the window starts maximised; a failure here ends the test, since
        // later steps assume it.
        ASSERT_TRUE(bustest::waitFor([&] { return shell->isMaximized() && shell->frameGeometry() == screen; }));
        if (c.then != Then::End) {
            shell->showNormal();
            // The wait is kept apart from the EXPECT, so a timeout still reports the rectangle
            // actually reached.
            bustest::waitFor([&] { return shell->frameGeometry() == c.restored; }, 5000);
            EXPECT_EQ(shell->frameGeometry(), c.restored);
        }
        if (c.then == Then::RestoreAndMove || c.then == Then::RestoreMoveAndMaximise) {
            shell->move(movedTo);
            EXPECT_TRUE(bustest::waitFor([&] { return shell->frameGeometry().topLeft() == movedTo; }, 5000));
        }
        if (c.then == Then::RestoreMoveAndMaximise) {
            // A user's next step comes a moment later.
            QThread::msleep(200);
            shell->showMaximized();
            EXPECT_TRUE(bustest::waitFor([&] { return shell->frameGeometry() == screen; }, 5000));
        }
        // The values are read back after the close, because the close is when the rectangle is
        // stored.
        EXPECT_TRUE(app->APPLICATIONWINDOW()->QueryClose());
        const QRect stored(vexaclas::RegistryReadInt(kCU, key("Fenster"), "X"),
                           vexaclas::RegistryReadInt(kCU, key("Fenster"), "Y"),
                           vexaclas::RegistryReadInt(kCU, key("Fenster"), "Breite"),
                           vexaclas::RegistryReadInt(kCU, key("Fenster"), "Hoehe"));
        EXPECT_EQ(stored, c.storedAgain);
    }
}

// Entry 2 is empty: its item id 3 is missing while entry 3 keeps its label "&3", so item ids are
// entry number plus one and the gap stays visible.
TEST_F(StartTest, RecentProjectsAndTheRevisionItem)
{
    vexaclas::RegistryWrite(kCU, key("Projekte"), "1", Value("Alpha"));
    vexaclas::RegistryWrite(kCU, key("Projekte"), "2", Value(""));
    vexaclas::RegistryWrite(kCU, key("Projekte"), "3", Value("Bebauungsplan Süd"));
    // Set before makeApp so that the start sees it; the next test sets another value.
    qputenv("Plandora", "ZEMT14");
    auto app = makeApp();
    ASSERT_TRUE(app->StartUp());
    platform::gui::Menu *menu = app->APPLICATIONWINDOW()->menu();
    ASSERT_TRUE(menu->GetItem(2));
    EXPECT_EQ(menu->GetItem(2)->text(), "&1 Alpha");
    EXPECT_FALSE(menu->GetItem(3));
    ASSERT_TRUE(menu->GetItem(4));
    EXPECT_EQ(menu->GetItem(4)->text(), "&3 Bebauungsplan Süd");
    QMenu *datei = menu->GetPopup(kIdDatei);
    const auto actions = datei->actions();
    const qsizetype exit = actions.indexOf(menu->GetItem(kIdBeenden));
    // Needs at least two actions above Beenden: the separator and the last recent project.
    ASSERT_GE(exit, 2);
    EXPECT_TRUE(actions[exit - 1]->isSeparator());
    EXPECT_EQ(actions[exit - 2], menu->GetItem(4));
    QMenu *objekte = menu->GetPopup(kIdObjektverwaltung);
    // The revision item sits directly before the current profile item in the object popup.
    EXPECT_EQ(objekte->actions().indexOf(menu->GetItem(kIdFestsetzungenUeberarbeiten)) + 1,
              objekte->actions().indexOf(menu->GetItem(kIdAktuellesProfil)));
    app->APPLICATIONWINDOW()->QueryClose();
}

TEST_F(StartTest, WithoutRecentProjectsNoSeparatorAndNoRevisionItem)
{
    qputenv("Plandora", "ZEMT15");
    auto app = makeApp();
    ASSERT_TRUE(app->StartUp());
    platform::gui::Menu *menu = app->APPLICATIONWINDOW()->menu();
    const auto actions = menu->GetPopup(kIdDatei)->actions();
    const qsizetype exit = actions.indexOf(menu->GetItem(kIdBeenden));
    // Directly above Beenden is only the menu's own empty separator, and the action above it is
    // not a separator, so no second separator was added.
    EXPECT_EQ(actions[exit - 1]->text(), QString());  // the menu's own separator only
    EXPECT_FALSE(actions[exit - 2]->isSeparator());
    EXPECT_FALSE(menu->GetItem(kIdFestsetzungenUeberarbeiten));
    app->APPLICATIONWINDOW()->QueryClose();
}

TEST_F(StartTest, FailedProjectRegisterEndsTheStartAndReleasesEverything)
{
    // The check always fails and leaves its QString* argument untouched, so the box's text comes
    // from the start itself.
    services().start.projectRegisterCheck = [](QString *) { return false; };
    auto app = makeApp();
    EXPECT_FALSE(app->StartUp());
    EXPECT_EQ(app->exitCode(), 1);
    const QStringList warnings = boxes(MessageKind::Warning).filter("PROJEKTE.DBF");
    EXPECT_EQ(warnings.size(), 1);
    // Exactly one beep comes with the single warning.
    EXPECT_EQ(messages.beeps(), 1);
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("OINI")).isNil());
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("DBZAEHLER")).isNil());
    // The start ended before the main window was shown.
    EXPECT_FALSE(app->APPLICATIONWINDOW()->widget()->isVisible());
    app->QUIT();  // the COM component shuts down once, whatever calls it
}

// A damaged register ends the start with a box that names the damage on a
// line of its own.
TEST_F(StartTest, ADamagedProjectRegisterIsNamedWithTheEnginesReason)
{
    QFile dbf(home + "PROJEKTE.DBF");
    ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
    ASSERT_TRUE(dbf.seek(4));
    // In a dBase header, bytes 4–7 hold the record count as a little-endian 32-bit number; 6
    // claims more records than the file has.
    const char count[4] = {6, 0, 0, 0};  // more records than the file holds
    ASSERT_EQ(dbf.write(count, 4), 4);
    dbf.close();
    auto app = makeApp();
    EXPECT_FALSE(app->StartUp());
    const QStringList warnings = boxes(MessageKind::Warning).filter("PROJEKTE.DBF");
    ASSERT_EQ(warnings.size(), 1);
    // Split on CRLF: the caption and first sentence, the engine's reason, and the closing
    // sentence.
    const QStringList lines = warnings[0].split("\r\n");
    ASSERT_EQ(lines.size(), 3) << warnings[0].toStdString();
    EXPECT_EQ(lines[0], "Plandora Vandrel|Das Projektverzeichnis PROJEKTE.DBF konnte nicht angelegt oder geöffnet "
                        "werden.");
    EXPECT_TRUE(lines[1].contains("Satzanzahl 6 im Kopf reicht über das Dateiende.")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Das Programm wird beendet.");
    app->QUIT();
}

TEST_F(StartTest, ReorgFileIsParsedAndExecuted)
{
    // Lines starting with ';' are dropped, leading spaces removed, blank and whitespace-only lines
    // dropped, which leaves two patterns.
    EXPECT_EQ(reorgPatterns("; Kommentar\r\n  ZOD\\*.NTX\r\n\r\n   \r\n*.TMP"), (QStringList{"ZOD\\*.NTX", "*.TMP"}));
    EXPECT_EQ(reorgPatterns("ZOD\\*.NTX\r\n"), reorgPatterns("ZOD\\*.NTX"));
    // Only the program directory's own "ZOD" goes; a parent of that name stays.
    EXPECT_EQ(installationFolder("/a/ZOD/ZOD/"), "/a/ZOD/");
    EXPECT_EQ(installationFolder("/a/ZODIAK/ZOD"), "/a/ZODIAK/");
    EXPECT_EQ(installationFolder("/a/zod/"), "/a/zod/");

    const QString install = tmp.path() + "/Plan/";
    writeFile(home + "EXTRA.NTX", "x");
    writeFile(home + "KEEP.CDX", "x");
    writeFile(install + "alt.tmp", "x");
    writeFile(home + "REORG.TXT", "; nur NTX\r\nZOD\\*.NTX\r\n\r\n*.TMP");
    CHKREORG();
    EXPECT_FALSE(QFile::exists(home + "EXTRA.NTX"));
    // The fixture's own ZEMT.NTX goes as well, while the CDX file, which no pattern names, stays.
    EXPECT_FALSE(QFile::exists(home + "ZEMT.NTX"));
    EXPECT_TRUE(QFile::exists(home + "KEEP.CDX"));
    EXPECT_FALSE(QFile::exists(install + "alt.tmp"));
    EXPECT_FALSE(QFile::exists(home + "REORG.TXT"));

    // A pattern that matches no file still has the list deleted.
    writeFile(home + "REORG.TXT", "ZOD\\*.XYZ\r\n");
    CHKREORG();
    EXPECT_FALSE(QFile::exists(home + "REORG.TXT"));
}

TEST_F(StartTest, ReorganisationAnsweredNoErasesNothing)
{
    auto app = makeApp();
    ASSERT_TRUE(app->StartUp());
    messages.answer(MessageAnswer::No);
    app->APPLICATIONWINDOW()->EXTRASREORGANISATION();
    // Answering No erases no index and writes no list.
    EXPECT_TRUE(QFile::exists(home + "ZEMT.NTX"));
    EXPECT_FALSE(QFile::exists(home + "REORG.TXT"));
    const auto warnings = boxes(MessageKind::WarningYesNo);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Datenreorganisation|Das Programm muß nach der Reorganisation"));
    app->APPLICATIONWINDOW()->QueryClose();
}

TEST_F(StartTest, ReorganisationErasesTheIndexesAndLeavesTheList)
{
    auto app = makeApp();
    ASSERT_TRUE(app->StartUp());
    messages.answer(MessageAnswer::Yes);
    app->APPLICATIONWINDOW()->EXTRASREORGANISATION();
    EXPECT_FALSE(QFile::exists(home + "ZEMT.NTX"));
    EXPECT_FALSE(QFile::exists(home + "PD_CODE.CDX"));
    QFile reorg(home + "REORG.TXT");
    ASSERT_TRUE(reorg.open(QIODevice::ReadOnly));
    EXPECT_EQ(reorg.readAll(), QByteArray("ZOD\\*.NTX\r\nZOD\\*.CDX\r\n"));
    EXPECT_TRUE(boxes(MessageKind::Information).contains(
        "Datenreorganisation|Reorganisation abgeschlossen, das Programm wird beendet!"));
}

TEST(Version, FirstFiftyBytesTrimmed)
{
    QTemporaryDir dir;
    // A missing file gives an empty string.
    EXPECT_EQ(readVersionFile(dir.path() + "/"), "");
    QFile f(dir.path() + "/VERSION.DAT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 3 spaces + 45 'v' + 32 'w' is 80 bytes; the first 50 are the spaces, 45 'v' and 2 'w', and
    // trimming leaves 45 'v' + "ww".
    f.write("   " + QByteArray(45, 'v') + QByteArray(32, 'w'));
    f.close();
    EXPECT_EQ(readVersionFile(dir.path() + "/"), QString(45, 'v') + "ww");
}

TEST_F(StartTest, SplashColoursAndMinimumShowTime)
{
    SplashColours c = splashColours();
    EXPECT_EQ(c.background, QColor(0, 0, 255));
    EXPECT_EQ(c.text, QColor(253, 224, 62));
    writeFile(home + "Plandora.INI", "[Start]\r\nRed=10\r\n");
    c = splashColours();
    // With Red alone given, green and blue read 0, not the default blue's 255.
    EXPECT_EQ(c.background, QColor(10, 0, 0));

    auto *splash = new WDTAWELCOME(nullptr, "Plandora Vandrel", "1.0");
    splash->Show();
    const auto shown = clock.now();
    // EndWindow right after Show waits on the clock until the minimum show time has passed.
    splash->EndWindow();
    EXPECT_GE(clock.now() - shown, WDTAWELCOME::kMinimumShowTime);

    auto *late = new WDTAWELCOME(nullptr);
    EXPECT_EQ(late->title(), "Norvane-Software");
    EXPECT_EQ(late->version(), "Version ?");
    late->Show();
    // Seven seconds exceed the minimum show time here, so EndWindow returns without a further
    // wait.
    clock.advance(std::chrono::seconds(7));
    const auto before = clock.now();
    late->EndWindow();
    EXPECT_LT(clock.now() - before, std::chrono::seconds(1));
}

}  // namespace

namespace {
// A damaged table of the installed home, made by cutting or altering it.
struct HomeDamage {
    const char *file;
    // Cut keeps 40 bytes, Empty none, WrongHeader shortens the header length, CountTooLow lowers
    // the record count.
    enum { Cut, Empty, WrongHeader, CountTooLow } how;
    // True where the start still succeeds with the damage; false for the project register.
    bool starts;  // the program cannot work without its project register
};

class DamagedHomeStart : public StartTest, public ::testing::WithParamInterface<HomeDamage> {};
}  // namespace

// The start never goes on silently with an empty catalogue or register: one
// box names the damaged file.
TEST_P(DamagedHomeStart, NamesTheFileInOneBox)
{
    const HomeDamage d = GetParam();
    // The catalogue only exists after a first start, so that start runs, is closed and has its
    // globals released before damage is done.
    if (platform::findExisting(home + d.file).isEmpty()) {
        // The standard catalogue comes with the first start.
        auto first = makeApp();
        ASSERT_TRUE(first->StartUp());
        first->APPLICATIONWINDOW()->QueryClose();
        first.reset();
        vexaclas::AxitGlobal();
        // The first start's box about the missing CAD host would otherwise count as a second box
        // in the check below.
        messages.clear();  // the missing CAD host's box
    }
    // Looked up again, because the first start may only just have created the file.
    const QString path = platform::findExisting(home + d.file);
    ASSERT_FALSE(path.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    if (d.how == HomeDamage::CountTooLow) {
        // Rows past the header count, as the catalogue's many rows allow.
        ASSERT_GT(bytes.size(), 32);
        // Bytes 4–7 become the little-endian count 1, fewer than the rows the file holds; the
        // switch below leaves this case alone.
        bytes[4] = 0x01;
        bytes[5] = bytes[6] = bytes[7] = 0x00;
    }
    switch (d.how) {
    // 40 bytes is past the 32-byte fixed dBase header, so the cut falls inside the field list.
    case HomeDamage::Cut: bytes = bytes.left(40); break;
    case HomeDamage::Empty: bytes.clear(); break;
    case HomeDamage::WrongHeader:
        // Bytes 8–9 hold the header length as little-endian 16-bit; 7 is shorter than even the
        // fixed header.
        bytes[8] = 0x07;  // header length shorter than its field list
        bytes[9] = 0x00;
        break;
    case HomeDamage::CountTooLow: break;
    }
    writeFile(path, bytes);

    auto app = makeApp();
    // Damage to the catalogue still lets the start through; damage to the register ends it.
    EXPECT_EQ(app->StartUp(), d.starts);
    const QString name = QString::fromLatin1(d.file);
    QStringList naming;
    // Every box whose text names the file, in any case, counts; exactly one is allowed.
    for (const auto &e : messages.entries())
        if (e.text.contains(name, Qt::CaseInsensitive))
            naming << e.caption + "|" + e.text;
    EXPECT_EQ(naming.size(), 1) << naming.join("\n").toStdString();
    // A started app closes its window; one whose start failed quits, as in FailedProjectRegister…
    if (d.starts)
        app->APPLICATIONWINDOW()->QueryClose();
    else
        app->QUIT();
}

// Five kinds of damage to the catalogue, three to the register; CountTooLow is not applied to the
// register.
INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedHomeStart,
    ::testing::Values(HomeDamage{"ZEMTSTD.DBF", HomeDamage::Cut, true},
                      HomeDamage{"ZEMTSTD.DBF", HomeDamage::Empty, true},
                      HomeDamage{"ZEMTSTD.DBF", HomeDamage::WrongHeader, true},
                      HomeDamage{"ZEMTSTD.DBF", HomeDamage::CountTooLow, true},
                      HomeDamage{"ZEMTSTD.CDX", HomeDamage::Cut, true},
                      HomeDamage{"PROJEKTE.DBF", HomeDamage::Cut, false},
                      HomeDamage{"PROJEKTE.DBF", HomeDamage::Empty, false},
                      HomeDamage{"PROJEKTE.DBF", HomeDamage::WrongHeader, false}));
