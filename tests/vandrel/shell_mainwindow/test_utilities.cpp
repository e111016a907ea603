// Utility functions, help and law-text commands, the licence viewer and the
// balance-editor guard.

#include "shellfixture.h"
#include "vandrel/base/programglobals.h"
#include "outside/vexaserv/autoinc.h"
#include "outside/vexastd/logfile.h"
#include "platform/xbase/table.h"
#include "vandrel/base/utilities.h"
#include "vandrel/shell/vdr2000.h"
#include "outside/tolvaextr/wdlgextras.h"
#include "vandrel/shell/splash.h"
#include "vandrel/shell/wdlglizenz.h"
#include "vexaclas/mydatawindow.h"
#include "vandrel/base/services.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

using namespace vandrel;
using platform::Value;
using shelltest::ShellTest;
using shelltest::writeFile;

namespace {

// Only the first element, the name, differs from row to row; the other three are the same in each,
// so any difference ADIFF finds rests on the name.
Value row(const char *name)
{
    return Value::array({Value(QString::fromLatin1(name)), Value(QStringLiteral("C")), Value(10), Value(0)});
}

// Reduces ADIFF's result to names, so that rows and bare strings can be mixed as in the last case:
// an array element counts by its first item, any other value by itself.
QStringList names(const Value &array)
{
    QStringList out;
    for (const Value &v : *array.toArray())
        out << (v.isArray() ? v.toArray()->front().toString() : v.toString());
    return out;
}

}  // namespace

// Each umlaut becomes two letters and keeps the case of its first letter, and ß becomes ss, so
// "Größe" gives "Groesse"; plain ASCII passes unchanged.
TEST(Utilities, StrNoUmlaut)
{
    EXPECT_EQ(STRNOUMLAUT("Größe Übersicht"), "Groesse Uebersicht");
    EXPECT_EQ(STRNOUMLAUT("äöüÄÖÜß"), "aeoeueAeOeUess");
    EXPECT_EQ(STRNOUMLAUT("plain"), "plain");
}

TEST(Utilities, ADiff)
{
    struct Case {
        Value a, b;
        QStringList expected;
    };
    // The expected list keeps the elements of a that b does not remove, in a's order. The first
    // two cases show the match runs one way: CODE goes because CODE_NR begins with it, but CODE_NR
    // stays against CODE. In the last case the plain "AB" goes because of "ABC", while row B stays
    // even though b holds a plain "B".
    const Case cases[] = {
        {Value::array({row("CODE"), row("NAME")}), Value::array({row("CODE_NR")}), {"NAME"}},  // CODE_NR begins with CODE
        {Value::array({row("CODE_NR")}), Value::array({row("CODE")}), {"CODE_NR"}},
        {Value::array({}), Value::array({row("CODE")}), {}},
        {Value::array({row("A"), row("B")}), Value::array({}), {"A", "B"}},
        {Value::array({Value("AB"), Value("X"), row("B")}), Value::array({Value("ABC"), Value("B")}), {"X", "B"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(ADIFF(c.a, c.b)), c.expected);
}

TEST_F(ShellTest, ChangePathMovesTheWorkFolderOnly)
{
    QDir().mkpath(home + "Projekte/P1");
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(workFolder(), home);
    // Surrounding spaces are dropped, and the stored work folder ends in a slash.
    EXPECT_TRUE(CHANGEPATH("  " + home + "Projekte/P1  "));
    EXPECT_EQ(workFolder(), home + "Projekte/P1/");
    // The relative name on the next line then resolves under home rather than under P1.
    EXPECT_TRUE(RESTOREWORKPATH());
    EXPECT_TRUE(CHANGEPATH("Projekte"));  // relative: below the work folder
    EXPECT_EQ(workFolder(), home + "Projekte/");
    // A failed change leaves the work folder where it was.
    EXPECT_FALSE(CHANGEPATH("Fehlt"));
    EXPECT_EQ(workFolder(), home + "Projekte/");
    // ISDIR also resolves against the work folder and does not move it.
    EXPECT_TRUE(ISDIR("P1"));
    EXPECT_FALSE(ISDIR("P2"));
    EXPECT_EQ(workFolder(), home + "Projekte/");
    // None of these calls changes the process's current directory.
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST_F(ShellTest, ControlStates)
{
    vexaclas::MyDataWindow empty(nullptr);
    // A window with no controls counts as all disabled.
    EXPECT_TRUE(empty.ALLCONTROLSDISABLED());

    vexaclas::MyDataWindow w(nullptr);
    auto *edit = new QLineEdit(w.Surface());
    edit->setObjectName("NAME");
    auto *check = new QCheckBox(w.Surface());
    check->setObjectName("AKTIV");
    // The controls are made on the surface before ControlsCreated, and the checks after it show
    // that the window then counts them.
    w.ControlsCreated();
    EXPECT_FALSE(w.ALLCONTROLSDISABLED());
    w.DISABLECONTROLS();
    EXPECT_TRUE(w.ALLCONTROLSDISABLED());
    EXPECT_FALSE(ISENABLED(edit));
    w.ENABLECONTROLS();
    EXPECT_TRUE(ISENABLED(edit) && ISENABLED(check));
}

TEST_F(ShellTest, LawTextsStayInsideTheHelpFolder)
{
    const QString sys = tmp.path() + "/Plan/SYS/";
    writeFile(sys + "BauNVO.HLP");
    writeFile(sys + "Notiz.hlp");
    writeFile(tmp.path() + "/Plan/geheim.hlp");
    struct Case {
        QString name;
        QString opens;  // empty: nothing opened
    };
    // When ".HLP" is missing it is appended, the file is looked up in SYS without regard to case,
    // and the opened path keeps the case on disk. Trailing spaces are dropped. Any name with a
    // slash or backslash is refused, including an absolute path, so geheim.hlp one folder up is
    // never reached.
    const Case cases[] = {
        {"BAUNVO", sys + "BauNVO.HLP"},         // ".HLP" appended, case ignored
        {"bauNVO.hlp", sys + "BauNVO.HLP"},     // kept as given
        {"Notiz.HLP  ", sys + "Notiz.hlp"},
        {"../geheim.hlp", {}},                  // no folders
        {"..\\geheim.hlp", {}},
        {sys + "BauNVO.HLP", {}},
        {"BauNVO.HLP.sh", {}},                  // must end in ".HLP"
        {"Fehlt", {}},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the check below sees only this name's opening.
        opened.clear();
        // SHOWGESETZE returns true exactly when a file was opened.
        EXPECT_EQ(SHOWGESETZE(c.name), !c.opens.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(opened, c.opens.isEmpty() ? QStringList() : QStringList{c.opens}) << c.name.toStdString();
    }
}

TEST_F(ShellTest, LawTextCommandsReportMissingFiles)
{
    const QString sys = tmp.path() + "/Plan/SYS/";
    programGlobals().log = std::make_shared<outside::vexastd::LogFile>(tmp.path() + "/test.log");
    // Resets the log however the test ends, so that later tests do not write into this temporary
    // file.
    const auto closeLog = qScopeGuard([] { programGlobals().log.reset(); });
    shell()->GESETZEBAUNVO();
    shell()->GESETZEBAUGB();
    EXPECT_EQ(boxes(), (QStringList{"BauNVO|" + sys + "BauNVO.HLP nicht gefunden!",
                                    "BauGB|" + sys + "BauGB.HLP nicht gefunden!"}));
    // One box per menu command.
    EXPECT_EQ(messages.entries().size(), 2);
    // The log names each law text asked for that is missing, from the menu
    // and from the add-on, and a name refused as a law text.
    EXPECT_FALSE(SHOWGESETZE("bnatschg"));
    EXPECT_FALSE(SHOWGESETZE("../BauGB.HLP"));
    QFile log(tmp.path() + "/test.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList logged;
    for (const QString &line : QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts))
        logged << line.section(u'\t', 1);
    // The filter keeps the missing and refused lines in order. bnatschg gets an upper-case ".HLP"
    // in its message, and the refused name is logged as refused, never as not found.
    EXPECT_EQ(logged.filter(QRegularExpression("nicht gefunden|abgelehnt")).join(u'\n').toStdString(),
              QStringList({sys + "BauNVO.HLP nicht gefunden!", sys + "BauGB.HLP nicht gefunden!",
                           sys + "bnatschg.HLP nicht gefunden!", "Gesetzestext abgelehnt: ../BauGB.HLP"})
                  .join(u'\n')
                  .toStdString());
    // With the file written in lower case, the menu command finds it all the same.
    writeFile(sys + "bnatschg.hlp");
    shell()->GESETZEBNATSCHG();
    EXPECT_EQ(opened, QStringList{sys + "bnatschg.hlp"});
    // Cleared so that boxes() below holds only the DDE help's message; the DDE help is looked for
    // in Plan/HLP, not SYS.
    messages.clear();
    shell()->ZEMTDDEHLP();
    EXPECT_EQ(boxes(), QStringList{"DDE-Hilfe|" + tmp.path() + "/Plan/HLP/DDE.HLP nicht gefunden!"});
    writeFile(tmp.path() + "/Plan/HLP/DDE.HLP");
    shell()->ZEMTDDEHLP();
    EXPECT_EQ(opened.last(), tmp.path() + "/Plan/HLP/DDE.HLP");
}

// The desktop opener reports a file that no viewer opens (its test is in
// shell_startup); each way to a help file gives it the caption to say so.
TEST_F(ShellTest, AViewerThatFailsIsReportedWithTheFile)
{
    const QString sys = tmp.path() + "/Plan/SYS/";
    const QString hlp = tmp.path() + "/Plan/HLP/";
    writeFile(sys + "BauGB.HLP");
    writeFile(hlp + "DDE.HLP");
    vandrel::DesktopServices failing;
    // Records the caption with the path and reports failure.
    failing.open = [this](const QUrl &url, const QString &caption) {
        opened << caption + "|" + url.toLocalFile();
        return false;
    };
    vandrel::services().desktop = failing;
    // The menu command, the function the DDE server and automation use, and the DDE help.
    shell()->GESETZEBAUGB();
    EXPECT_FALSE(SHOWGESETZE("baugb"));
    shell()->ZEMTDDEHLP();
    // Both ways to a law text pass the caption "Gesetzestexte" and the DDE help passes "Hilfe";
    // SHOWGESETZE returns false when the opener fails.
    EXPECT_EQ(opened, (QStringList{"Gesetzestexte|" + sys + "BauGB.HLP", "Gesetzestexte|" + sys + "BauGB.HLP",
                                   "Hilfe|" + hlp + "DDE.HLP"}));
    EXPECT_TRUE(messages.entries().isEmpty()) << "the opener has said it";
    // A refused name opens nothing.
    opened.clear();
    EXPECT_FALSE(SHOWGESETZE("../BauGB.HLP"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(ShellTest, MemoryReportNamesTheBuild)
{
    // Without zemt14.arx in Plan/PRG the middle part is 000.
    EXPECT_EQ(internalBuildNumber(), "15.000.000");
    writeFile(tmp.path() + "/Plan/PRG/zemt14.arx");
    QFile arx(tmp.path() + "/Plan/PRG/zemt14.arx");
    ASSERT_TRUE(arx.open(QIODevice::ReadWrite));
    ASSERT_TRUE(arx.setFileTime(QDateTime(QDate(2000, 3, 24), QTime(12, 0)), QFileDevice::FileModificationTime));
    arx.close();
    // The middle part is the file's modification day as DDMMYYYY: 24 March 2000 gives 24032000.
    EXPECT_EQ(internalBuildNumber(), "15.24032000.000");
    shell()->SHOWMEMORY();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Speicherinformationen");
    const QStringList lines = messages.entries()[0].text.split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Plandora Vandrel (interner Build: 15.24032000.000)");
    // Byte counts with their unit, four digits and more grouped in thousands.
    const QRegularExpression figure("^\\d{1,3}(\\.\\d{3})*\\x{00A0}Bytes$");
    const char *labels[] = {"Freier dynamischer Speicher: ", "Größter zusammenhängender Speicherblock: ",
                            "Benutzter dynamischer Speicher: "};
    for (int i = 0; i < 3; ++i) {
        const QString label = QString::fromUtf8(labels[i]);
        ASSERT_TRUE(lines[i + 1].startsWith(label)) << lines[i + 1].toStdString();
        EXPECT_TRUE(figure.match(lines[i + 1].mid(label.size())).hasMatch()) << lines[i + 1].toStdString();
    }
}

TEST_F(ShellTest, LicenceViewer)
{
    shell()->SHOWLIZENZ();
    // Without lizenz.txt in home, SHOWLIZENZ shows this box and no viewer.
    EXPECT_EQ(boxes(), QStringList{"Plandora Vandrel Lizenzbestimmungen|Fehler beim Anzeigen der "
                                   "Lizenzbestimmungen. Datei nicht gefunden!"});
    writeFile(home + "lizenz.txt");
    WDLGLIZENZ empty(shell(), home + "lizenz.txt");
    // An empty file gives an empty text, not an error.
    EXPECT_TRUE(empty.text().isEmpty());
    writeFile(home + "lizenz.txt", "Nutzung f\xfcr Planungs\xe4mter");
    WDLGLIZENZ text(shell(), home + "lizenz.txt");
    // The file's single bytes \xfc and \xe4 arrive as ü and ä.
    EXPECT_EQ(text.text(), "Nutzung für Planungsämter");
    EXPECT_EQ(text.windowTitle(), "Plandora Vandrel Lizenzbestimmungen");
}

TEST_F(ShellTest, EscapeClosesTheAboutLicenceAndSettingsDialogs)
{
    writeFile(home + "lizenz.txt", "Lizenz");
    WDLGLIZENZ licence(shell(), home + "lizenz.txt");
    WDTAINFO about(shell());
    outside::tolvaextr::wdlgExtras settings(shell(), QStringLiteral("Software\\Test\\Esc"), true);
    for (platform::gui::DialogWindow *d : std::initializer_list<platform::gui::DialogWindow *>{&licence, &about, &settings}) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        bool ended = false;
        // Runs once Show's loop has started, so the Esc reaches a dialog that is already running.
        QTimer::singleShot(0, d, [d] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &esc);
        });
        // A dialog that ignores Esc would run on.
        QTimer::singleShot(30000, d, [d, &ended] {
            if (!ended)
                d->EndDialog(-1);
        });
        d->Show();
        ended = true;
        EXPECT_NE(d->Result(), -1) << "Esc did not end the dialog";
    }
    // Esc on the settings dialog counts as cancel, with result 0.
    EXPECT_EQ(settings.Result(), 0);  // cancelled
}

TEST_F(ShellTest, SicadEntryStartsWithAnArgumentList)
{
    writeFile(home + "Plandora.INI",
              "[Verzeichnisse]\r\nSICAD=\"/opt/sicad konv/konv\" -p \"a b.par\";rm x\r\n");
    INITGLOBALS();
    shell()->ANWENDUNGEN_SICAD();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], (QStringList{"/opt/sicad konv/konv", "-p", "a b.par;rm", "x"}));
    DESTROYGLOBALS();
    started.clear();
    // After DESTROYGLOBALS there is no INI object, so nothing is started.
    shell()->ANWENDUNGEN_SICAD();  // no INI object: nothing
    EXPECT_TRUE(started.isEmpty());
}

// The counter table opened at the start without a project counter (a table
// of an older home, or one built again): project numbers continue past the
// register's, never below 1001.
TEST_F(ShellTest, TheProjectCounterStartsPastTheRegistersNumbers)
{
    // Next number is the register's highest plus one, but at least 1001: 1001, 1005 and 1002 give
    // 1006, while 7 alone gives 1001.
    for (const std::vector<int> &numbers : {std::vector<int>{1001, 1005, 1002}, std::vector<int>{7}}) {
        // The counter files are removed, so INITGLOBALS must build the counter anew from the
        // register.
        QFile::remove(home + "AUTOINC.DBF");
        QFile::remove(home + "AUTOINC.NTX");
        QFile::remove(home + "PROJEKTE.DBF");
        ASSERT_TRUE(platform::xbase::Table::Create(home + "PROJEKTE.DBF", {{"P_NR", 'N', 8, 0}}, "DBFNTX"));
        {
            platform::xbase::Table projects;
            ASSERT_TRUE(projects.Open(home + "PROJEKTE.DBF", false, false, "DBFNTX"));
            for (int n : numbers) {
                ASSERT_TRUE(projects.Append());
                ASSERT_TRUE(projects.FieldPut("P_NR", n));
                ASSERT_TRUE(projects.SaveRecord());
            }
        }
        INITGLOBALS();
        ASSERT_TRUE(programGlobals().counter);
        EXPECT_EQ(programGlobals().counter->NewID("P_NR"), numbers.size() == 1 ? 1001 : 1006);
        DESTROYGLOBALS();
    }
}

TEST_F(ShellTest, BalanceEditorIsRefusedWhileABalanceIsShown)
{
    VDR2000 app(ProcessInfo{QStringLiteral("/opt/vandrel/vandrel"), {"vandrel"}});
    // While this flag is set on the VDR2000 object, EXTRASFLBIL refuses with the box below.
    app.setLFLBILOPEN(true);
    shell()->EXTRASFLBIL();
    EXPECT_EQ(boxes(), QStringList{"Flächenbilanz|Ich kann die Flächenbilanzverwaltung nicht laden,\r\nwenn eine "
                                   "Flächenbilanz angezeigt wird!\r\nBitte schließen Sie das Flächenbilanzfenster!"});
    messages.clear();
    app.setLFLBILOPEN(false);
    bool created = false;
    // Stands a plain data window in for WDTAFLBILDEF and notes its creation. It is unregistered
    // right after, so other tests meet the class unchanged.
    platform::gui::WindowClasses::Register(platform::Symbol("WDTAFLBILDEF"), [&created](platform::gui::Window *owner) {
        created = true;
        return new vexaclas::MyDataWindow(owner);
    });
    shell()->EXTRASFLBIL();
    platform::gui::WindowClasses::Unregister(platform::Symbol("WDTAFLBILDEF"));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(created);
}
