// The new-project wizard: pages, buttons, proposals, name acceptance and
// what "&Fertig" and "&Abbrechen" leave on disk and in the register.

#include "tests/platform/testtime.h"
#include "tests/vandrel/projects_window/wizardfixture.h"
#include "tests/vandrel/support/appendsnapshot.h"
#include "tests/platform/core/flock_peer.h"

#include "outside/vexaserv/autoinc.h"
#include "outside/vexastd/inifilespec.h"
#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "vandrel/projects/wdtaprojektneu.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace {

using platform::Symbol;
using vandrel::WDTAPROJEKTNEU;

// The wizard in the stand-in main window, opened as the main menu's command
// opens it.
class WizardTest : public wizardtest::WizardTestOn<projecttest::StandInProjectWindowTest> {
protected:
    void openWizard() override { shell()->DispatchCommand(Symbol("WDTAPROJEKTNEU")); }
};

TEST_F(WizardTest, DerivationRule)
{
    struct Case {
        const char *folder, *part, *successor, *proposal;
    };
    const Case cases[] = {
        {"/d/Nord/CAD", "CAD", "/SACHDAT", "/d/Nord/SACHDAT"},
        {"/d/Plan/Zeichnungen", "CAD", "/SACHDAT", "/d/Plan/Zeichnungen"},
        {"/d/Nord/CAD/", "CAD", "/SACHDAT", "/d/Nord/CAD/"},  // empty last part
        {"/d/Nord/cad", "CAD", "/SACHDAT", "/d/Nord/cad"},
        {"CAD", "CAD", "/SACHDAT", "SACHDAT"},
        {"/TEXTE", "TEXTE", "/TABELLEN", "/TABELLEN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vandrel::deriveProjectFolder(c.folder, c.part, c.successor), QString::fromLatin1(c.proposal))
            << c.folder;
}

TEST_F(WizardTest, NameAcceptance)
{
    struct Case {
        QString name;
        bool accepted;
        const char *box;  // start of the warning
    };
    const Case cases[] = {
        {"nord ", false, "Neues Projekt|Das Projekt >nord< existiert bereits!"},
        {"Nordstadt", true, nullptr},
        {"No", true, nullptr},
        {"bebauungsplan süd", false, "Neues Projekt|Das Projekt >bebauungsplan süd< existiert"},
        {"Plan €", true, nullptr},
        {QString("Plan ") + QChar(0x4e2d), false, "Neues Projekt|Der Projektname enthält Zeichen"},
        {QString(257, u'x'), false, "Neues Projekt|Der Projektname ist zu lang"},
        {QString(256, u'x'), true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        messages.clear();
        type(c.name);
        wizard()->PB_WEITER();
        EXPECT_EQ(wizard()->page(), c.accepted ? 2 : 1);
        if (c.box) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes().front().startsWith(QString::fromUtf8(c.box))) << boxes().front().toStdString();
        } else {
            EXPECT_TRUE(boxes().isEmpty());
        }
        if (wizard()->page() == 2)
            wizard()->PB_BACK();
    }
}

TEST_F(WizardTest, FertigWritesFoldersIniAndRecordAndOpensTheProject)
{
    const QString base = tmp.path() + "/Süd";
    walk("Süd", base + "/CAD");
    wizard()->setMLE_INFO("Zeile 1\r\nZeile 2");
    wizard()->PB_FERTIG();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    for (const char *sub : {"CAD", "SACHDAT", "TEXTE", "TABELLEN", "MULTIMEDIA"})
        EXPECT_TRUE(QFileInfo(base + "/" + sub).isDir()) << sub;

    outside::vexaserv::MyServer s;
    ASSERT_TRUE(s.Init("PROJEKTE"));
    ASSERT_TRUE(s.SetIndex("PROJEKTE"));
    ASSERT_NE(vandrel::findProjectRecord(s, "SÜD"), 0);
    auto field = [&](const char *f) { return platform::RTrim(s.FieldGet(Symbol(f)).toString()); };
    EXPECT_EQ(field("Z_PFAD"), base + "/CAD/");
    EXPECT_EQ(field("R_PFAD"), base + "/CAD/");
    EXPECT_EQ(field("S_PFAD"), base + "/SACHDAT/");
    EXPECT_EQ(field("T_PFAD"), base + "/TEXTE/");
    EXPECT_EQ(field("K_PFAD"), base + "/TABELLEN/");
    EXPECT_EQ(field("M_PFAD"), base + "/MULTIMEDIA/");
    EXPECT_EQ(field("INFO"), QStringLiteral("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(field("FIRSTTIME").size(), 8);
    EXPECT_EQ(s.FieldGet(Symbol("FIRSTWRITE")).toDate(), s.FieldGet(Symbol("LASTWRITE")).toDate());
    const long number = long(s.FieldGet(Symbol("P_NR")).toInteger());
    EXPECT_GT(number, 0);
    s.Close();

    // Read back from outside: python3-dbf refuses character fields longer than
    // 255 bytes (the register's folders), so python3-dbfread reads the record.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import sys, dbfread\n"
                                   "t = dbfread.DBF(sys.argv[1], encoding='cp1252')\n"
                                   "r = [r for r in t if r['NAME'].strip() == 'Süd'][0]\n"
                                   "print(r['Z_PFAD'].strip()); print(r['M_PFAD'].strip()); print(repr(r['INFO']))",
                             platform::resolveIn(home, "PROJEKTE.DBF")});
    ASSERT_TRUE(python.waitForFinished(testtime::ms(30000)));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split('\n'),
              (QStringList{base + "/CAD/", base + "/MULTIMEDIA/", "'Zeile 1\\r\\nZeile 2'", ""}));

    QFile ini(base + "/CAD/PROJEKT.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    EXPECT_TRUE(bytes.contains("Name=S\xfc" "d")) << bytes.toStdString();  // cp1252
    outside::vexastd::IniFileSpec spec(base + "/CAD/PROJEKT.INI");
    EXPECT_EQ(spec.GetInt("ALLGEMEIN", "Nummer"), number);
    EXPECT_EQ(spec.GetString("VERZEICHNISSE", "Multimedia"), base + "/MULTIMEDIA/");
    EXPECT_EQ(spec.GetString("VERZEICHNISSE", "Raster"), base + "/CAD/");

    EXPECT_TRUE(shell()->PROJEKTCHANGED());
    EXPECT_TRUE(shell()->ISOPENPROJEKT("SÜD"));
    settle();
    EXPECT_FALSE(wizard_);
}

TEST_F(WizardTest, AFolderThatCannotBeMadeOrANameTakenMeanwhileKeepsPageEight)
{
    mainwindowtest::writeFile(tmp.path() + "/Datei", "x");
    walk("Ost", tmp.path() + "/Datei/CAD");
    wizard()->PB_FERTIG();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().front().startsWith("Neues Projekt|Das Verzeichnis " + tmp.path() +
                                           "/Datei kann nicht angelegt werden: eine Datei gleichen Namens ist im "
                                           "Weg!"))
        << boxes().front().toStdString();
    EXPECT_EQ(wizard()->page(), 8);
    EXPECT_EQ(names(), (QStringList{"NORD", "Bebauungsplan Süd"}));
    EXPECT_FALSE(shell()->PROJEKTCHANGED());

    // Another wizard takes the name meanwhile.
    for (int i = 0; i < 6; ++i)
        wizard()->PB_BACK();
    type(tmp.path() + "/Ost/CAD");
    for (int i = 0; i < 6; ++i)
        wizard()->PB_WEITER();
    addProject({"Ost", "/plan/ost/", ""}, 2000);
    messages.clear();
    wizard()->PB_FERTIG();
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().front().startsWith("Neues Projekt|Das Projekt >Ost< existiert bereits!"));
    EXPECT_EQ(wizard()->page(), 8);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/Ost"));
}

TEST_F(WizardTest, CancelAndEscapeTouchNothing)
{
    for (bool escape : {false, true}) {
        walk("West", tmp.path() + "/West/CAD");
        if (escape) {
            platform::gui::CommandEvent cancel(platform::gui::kCancelCommand);
            QCoreApplication::sendEvent(wizard(), &cancel);
        } else {
            wizard()->PB_ABBRUCH();
        }
        settle();
        EXPECT_FALSE(wizard_);
        EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/West"));
        EXPECT_EQ(names(), (QStringList{"NORD", "Bebauungsplan Süd"}));
        EXPECT_FALSE(shell()->PROJEKTCHANGED());
    }
}

// A clock whose first wait lets something else happen first: another
// wizard finishing while this one waits for a lock.
class InterleavingClock final : public platform::Clock {
public:
    explicit InterleavingClock(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
    Duration now() const override { return clock_.now(); }
    void sleepFor(Duration d) override
    {
        clock_.sleepFor(d);
        if (auto meanwhile = std::exchange(meanwhile_, nullptr))
            meanwhile();
    }

private:
    platform::FakeClock clock_;
    std::function<void()> meanwhile_;
};

// Two wizards finish one name on one home, the second while the first is
// between its look at the register and its append (the first waits for a
// lock there): the name is registered once, the first wizard shows the box
// and stays on its page, and the PROJEKT.INI stays the registered project's.
TEST_F(WizardTest, TwoWizardsFinishingOneNameRegisterItOnce)
{
    const QString drawings = tmp.path() + "/Gamma/CAD";
    walk("Gamma", drawings);
    QPointer<WDTAPROJEKTNEU> second = anotherWizard();
    ASSERT_TRUE(second);
    walk("Gamma", drawings, second);

    // Another handle holds the register and the counter table, so the first
    // wizard waits, wherever it takes either.
    outside::vexaserv::MyServer projects;
    outside::vexaserv::dbAutoInc counter;
    ASSERT_TRUE(projects.Init("PROJEKTE") && projects.FLock());
    ASSERT_TRUE(counter.Init() && counter.FLock());
    bool secondFinished = false;
    InterleavingClock clock([&] {
        projects.Unlock();
        counter.Unlock();
        second->PB_FERTIG();
        secondFinished = numberOf("Gamma") != 0;
    });
    // While the box waits for the user, others may write the register.
    messages.setAnswerDelay(std::chrono::milliseconds(100));
    std::optional<bool> freeDuringTheBox;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!freeDuringTheBox && !messages.entries().isEmpty()) {
            freeDuringTheBox = projects.FLock();
            projects.Unlock();
        }
    });
    look.start(5);
    {
        platform::ScopedClock useClock(clock);
        wizard()->PB_FERTIG();
    }
    ASSERT_TRUE(secondFinished) << "the first wizard did not wait";
    EXPECT_EQ(freeDuringTheBox, std::optional<bool>(true));

    EXPECT_EQ(names(), (QStringList{"NORD", "Bebauungsplan Süd", "Gamma"}));
    EXPECT_EQ(boxes(), QStringList{"Neues Projekt|Das Projekt >Gamma< existiert bereits! Wählen Sie im Menü "
                                   "'Projekt öffnen' oder geben Sie einen anderen Projektnamen ein!"});
    ASSERT_TRUE(wizard_);
    EXPECT_EQ(wizard()->page(), 8);
    EXPECT_EQ(iniOf(drawings), "Gamma " + QString::number(numberOf("Gamma")));
}

// Finishing while another workstation holds the register: the wizard waits
// for it under the wait pointer, keeps painting, and drops what the user
// does meanwhile (a click on "Abbrechen", keys); once
// the register is free the project is registered.
TEST_F(WizardTest, AWizardWaitingForTheRegisterPaintsAndTakesNoInput)
{
    walk("Gamma", tmp.path() + "/Gamma/CAD");
    WDTAPROJEKTNEU *w = wizard();
    w->Show();
    int cancelled = 0;
    QObject::connect(w->ui.PB_ABBRUCH, &QPushButton::clicked, [&] { ++cancelled; });
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } painted;
    w->installEventFilter(&painted);

    outside::vexaserv::MyServer other;
    ASSERT_TRUE(other.Init("PROJEKTE") && other.FLock());
    std::optional<Qt::CursorShape> cursor;
    bool closed = false;
    // Runs while the wizard waits, as often as the wait serves the program.
    QTimer meanwhile;
    int step = 0, paintsBefore = 0;
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (step == 0) {
            cursor = QApplication::overrideCursor() ? std::optional(QApplication::overrideCursor()->shape())
                                                    : std::optional<Qt::CursorShape>();
            QTest::mouseClick(w->ui.PB_ABBRUCH, Qt::LeftButton);
            QTest::keyClick(w->ui.MLE_INFO, Qt::Key_X);
            QTest::keyClick(w, Qt::Key_Escape);
            closed = w->isHidden();
            paintsBefore = painted.paints;
            w->update();
            step = 1;
        } else if (step == 1 && painted.paints > paintsBefore) {
            other.Unlock();
            step = 2;
        }
    });
    meanwhile.start(0);
    platform::FakeClock clock;
    {
        platform::ScopedClock useClock(clock);
        w->PB_FERTIG();
    }
    meanwhile.stop();
    EXPECT_EQ(cursor, std::optional(Qt::WaitCursor)) << "no wait pointer while waiting";
    EXPECT_EQ(step, 2) << "the window did not paint while waiting";
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_NE(numberOf("Gamma"), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w->ui.MLE_INFO->toPlainText().contains("x", Qt::CaseInsensitive));
}

// The program ends while a wizard waits for the register (a peer's call
// closes the main window, and the wizard goes with it): nothing is added,
// and the register is free once its holder lets go.
TEST_F(WizardTest, AWizardGoneWhileWaitingForTheRegisterAddsNothing)
{
    walk("Gamma", tmp.path() + "/Gamma/CAD");
    QPointer<WDTAPROJEKTNEU> w = wizard();
    w->Show();
    outside::vexaserv::MyServer other;
    ASSERT_TRUE(other.Init("PROJEKTE") && other.FLock());
    QTimer meanwhile;
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (shell_) {
            delete shell_;
            other.Unlock();
        }
    });
    meanwhile.start(0);
    platform::FakeClock clock;
    {
        platform::ScopedClock useClock(clock);
        w->PB_FERTIG();
    }
    meanwhile.stop();
    EXPECT_FALSE(w);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(names(), (QStringList{"NORD", "Bebauungsplan Süd"}));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/Gamma/CAD/PROJEKT.INI"));
    EXPECT_TRUE(other.FLock()) << "the register is still held";
}

// A drawings folder that holds the PROJEKT.INI of a registered project is
// not written over: the wizard says whose it is and stays on its page. One
// that names no registered project is taken.
TEST_F(WizardTest, APROJEKTINIOfAnotherProjectIsNotWrittenOver)
{
    const QString drawings = tmp.path() + "/Gamma/CAD";
    walk("Gamma", drawings);
    wizard()->PB_FERTIG();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    const long gamma = numberOf("Gamma");
    ASSERT_NE(gamma, 0);
    const QString gammaIni = iniOf(drawings);
    settle();

    walk("Delta", drawings);
    wizard()->PB_FERTIG();
    EXPECT_EQ(boxes(), QStringList{"Neues Projekt|Im Verzeichnis " + drawings +
                                   "/ liegt die PROJEKT.INI des Projekts >Gamma<.\r\nBitte wählen Sie für die "
                                   "Zeichnungen ein anderes Verzeichnis!\r\nDas Projekt wurde nicht angelegt."});
    EXPECT_EQ(wizard()->page(), 8);
    EXPECT_EQ(iniOf(drawings), gammaIni);
    EXPECT_EQ(numberOf("Delta"), 0);

    // The INI of a project no longer registered is the new project's.
    messages.clear();
    outside::vexastd::IniFileSpec(drawings + "/PROJEKT.INI").WriteInt("ALLGEMEIN", "Nummer", 999);
    wizard()->PB_FERTIG();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(iniOf(drawings), "Delta " + QString::number(numberOf("Delta")));
    EXPECT_EQ(names(), (QStringList{"NORD", "Bebauungsplan Süd", "Gamma", "Delta"}));
}

// The wizard killed right after it appended the project's record leaves no
// blank record in the register.
TEST_F(WizardTest, AWizardKilledRightAfterTheRegisterAppendLeavesNoBlankRecord)
{
    walk("Ost", tmp.path() + "/Ost/CAD");
    {
        const appendsnapshot::AppendSnapshot killed("PROJEKTE", tmp.path() + "/killed");
        wizard()->PB_FERTIG();
        ASSERT_FALSE(killed.copy().isEmpty()) << "the wizard did not append";
        platform::xbase::Table t;
        ASSERT_TRUE(t.Open(killed.copy(), true, true)) << t.lastError().toStdString();
        EXPECT_EQ(t.RecCount(), 2);
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(names(), (QStringList{"NORD", "Bebauungsplan Süd", "Ost"}));
}

}  // namespace

namespace {

// Another program appended to the register without its index files, so they
// no longer fit. The wizard rebuilds them while only this program's own
// handles have them open: those let go and open the new files. While another
// program holds an index file the wizard does not open: a box says why, and
// no page takes input that could not be stored.
TEST_F(WizardTest, AStaleRegisterIndexIsRebuiltUnlessAnotherProgramHoldsIt)
{
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "another program holds the index" : "only this program");
        if (wizard_)
            wizard_->EndWindow();
        settle();
        messages.clear();
        // This program's register handle, as the main window and the explorer keep one.
        outside::vexaserv::MyServer held;
        ASSERT_TRUE(held.Init("PROJEKTE"));
        ASSERT_TRUE(held.SetIndex("PROJEKTE") && held.SetIndex("PROJ_NR"));
        const QString name = otherProgram ? "FREMD2" : "FREMD1";
        {
            platform::xbase::Table other;
            ASSERT_TRUE(other.Open(platform::resolveIn(home, "PROJEKTE.DBF"), true, false, "DBFNTX"));
            ASSERT_TRUE(other.Append() && other.FieldPut("NAME", name) && other.FieldPut("P_NR", 900) &&
                        other.Close());
        }
        std::optional<test_support::FlockPeer> peer;
        if (otherProgram) {
            peer.emplace(QStringList{platform::resolveIn(home, "PROJEKTE.NTX")});
            ASSERT_TRUE(peer->holding());
        }
        openWizard();
        WDTAPROJEKTNEU *opened = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = dynamic_cast<WDTAPROJEKTNEU *>(w); found && !found->isDestroyed())
                opened = found;
        if (otherProgram) {
            EXPECT_EQ(opened, nullptr);
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes()[0].startsWith("Neues Projekt|Das Projektverzeichnis PROJEKTE.DBF kann nicht "
                                              "geöffnet werden; es kann kein neues Projekt angelegt werden.\r\n"))
                << boxes()[0].toStdString();
            EXPECT_TRUE(boxes()[0].contains("PROJEKTE.NTX")) << boxes()[0].toStdString();
            continue;
        }
        ASSERT_NE(opened, nullptr) << boxes().join("\n").toStdString();
        wizard_ = opened;
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
        // The name is checked against the register: the appended one is taken.
        type(name);
        wizard()->PB_WEITER();
        EXPECT_EQ(wizard()->page(), 1);
        // The held handle stands on the rebuilt files and finds the new row.
        ASSERT_TRUE(held.Used());
        EXPECT_EQ(held.OrderCount(), 2);
        ASSERT_TRUE(held.SetOrder(1));
        EXPECT_NE(vandrel::findProjectRecord(held, name), 0);
    }
}

}  // namespace
