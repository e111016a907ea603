// The application object's automation members as the CAD-side add-on sees
// them: vandrel-automation calls them over a private bus while this process
// serves, and the program log, the message boxes and the clipboard show what
// they did.

#include "outside/vexaserv/servers.h"
#include "outside/vexastd/logfile.h"
#include "platform/bus/automation.h"
#include "platform/bus/automationclient.h"
#include "platform/bus/buscall.h"
#include "platform/core/cp1252.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "platform/xbase/table.h"
#include "tests/platform/bus/bustest.h"
#include "tests/platform/testtime.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/cadlink/applicationmembers.h"
#include "vandrel/cadlink/codeconversions.h"
#include "vandrel/cadlink/zemtddeserver.h"
#include "vandrel/shell/comserver.h"
#include "vandrel/install/defaulthome.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <map>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vandrel;
using platform::MessageKind;
using platform::Value;
namespace bus = platform::bus;

namespace {

// Tests the application object's automation members from outside, the way a separate client would
// call them: each test starts the automation tool as a child process with ":"-separated operations
// while this process serves the bus. It then compares the tool's answers, the lines just added to
// the program log, the message boxes recorded by the fixture and the clipboard. The fixture builds
// a default home under a temporary folder, turns on logging, routes the bus layer's log into the
// program log and registers the members with hooks that record law-text and about-window requests
// instead of opening windows. Helpers build xBase tables for the code-conversion members. Later
// tests check that client-given names stay inside their folder and that a flood of box-showing
// calls from two services never nests boxes. kExe is only the executable path handed to the server
// as its process info.
const QString kExe = QStringLiteral("/opt/vandrel/bin/vandrel");

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folder first, because tests write into folders such as SYS that may not
    // exist yet; an existing file is truncated.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A fatal gtest assertion in a void helper returns only from the helper, so the calling test
    // goes on after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Creates a table with rows of field values (in field order).
void makeTable(const QString &path, const platform::xbase::FieldList &fields,
               const std::vector<std::vector<Value>> &rows, const QString &driver = QStringLiteral("DBFCDX"))
{
    // The table is created and then reopened to fill it; each row's values go into fields by
    // position.
    ASSERT_TRUE(platform::xbase::Table::Create(path, fields, driver));
    platform::xbase::Table t;
    ASSERT_TRUE(t.Open(path, false, false, driver));
    for (const auto &row : rows) {
        ASSERT_TRUE(t.Append());
        // Field numbers are 1-based, so row[0] goes into field 1.
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_TRUE(t.FieldPut(int(i) + 1, row[i]));
    }
    ASSERT_TRUE(t.Close());
}

// The key of the order in the bag that opens with the table; "" without it.
QString orderKey(const QString &table, const QString &order)
{
    outside::vexaserv::MyServer s;
    // Answers an empty string when the table or the named order cannot be opened, so a comparison
    // with a key expression then fails instead of crashing.
    if (!s.Init(table, true, true, QStringLiteral("DBFCDX")) || !s.SetOrder(order))
        return {};
    return s.OrderKey();
}

// Exposes AKTIVESPROJEKT through a getter that reads project on every call, so a test can change
// the project between calls without rebuilding the window.
class Window final : public bus::AutomationObject {
public:
    QString project;
    Window()
    {
        addProperty(QStringLiteral("AKTIVESPROJEKT"), [this] { return Value(project); });
    }
    platform::Symbol className() const override { return platform::Symbol("MYSHELLWINDOW"); }
};

// Its main window is whatever window holds, a null Value until a test sets it, and its program
// directory is home; hiding the window and quitting do nothing, so no member call can end or hide
// the test process.
class Application final : public ApplicationState {
public:
    QString home;
    Value window;
    Value mainWindow() const override { return window; }
    void setMainWindowVisible(bool) override {}
    QString programDirectory() const override { return home; }
    void quitApplication() override {}
};

struct Outcome {
    // Stays -1 when the client did not exit normally, so a crash never looks like exit code 0.
    int exitCode = -1;
    QStringList lines;
    QString err;
};

class AutomationMembersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before the clipboard and the recorded message boxes
        // are used.
        platform::gui::ensureApplication();
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1String("/Plan/ZOD/");
        QString error;
        ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
        // The INI and the program directory are set up before INITGLOBALS, and the assertion below
        // then requires a program log to exist.
        writeFile(home + "Plandora.INI", "[System]\r\nLogging=1\r\n");
        setProgramDirectory(home);
        INITGLOBALS();
        ASSERT_TRUE(programGlobals().log);
        // The bus layer writes into the program log, as the composition
        // root sets it up for the program.
        platform::bus::setLogSink([](const QString &line) { LOGGING(line); });
        // The log file name is kept so newLog can read the file directly.
        logFile = programGlobals().log->fileName();
        app.home = home;
        // The server gets its own named bus connection; construct runs before the members are
        // added to it.
        server = std::make_unique<ComServer>(app, ProcessInfo{kExe, {kExe}},
                                             bustest::connection(QStringLiteral("members-server")));
        server->construct();
        ApplicationMemberHooks hooks;
        // The hooks only record: showLaw keeps the file name and reports success, and showInfo
        // counts calls, so tests can check laws and infos instead of windows.
        hooks.showLaw = [this](const QString &name) {
            laws << name;
            return true;
        };
        hooks.showInfo = [this] { ++infos; };
        // The members are kept in the fixture so they live as long as the server they were added
        // to.
        members = addAutomationMembers(*server, hooks);
        // Reads past everything logged during start-up, so a test's first newLog holds only its
        // own lines.
        newLog();
    }
    void TearDown() override
    {
        // Members go before the server they belong to, and the log sink is cleared before
        // DESTROYGLOBALS so the bus layer cannot write into a log that is gone.
        members.reset();
        server.reset();
        platform::bus::setLogSink(nullptr);
        DESTROYGLOBALS();
    }

    // Runs vandrel-automation on the application object while this process
    // serves; the operations are separated by ":".
    Outcome run(const QStringList &operations)
    {
        QProcess p;
        // --active with the program id makes the tool attach to the object this process already
        // serves.
        p.start(QStringLiteral(VANDREL_AUTOMATION_TOOL),
                QStringList{QStringLiteral("--active"), QStringLiteral("Vandrel2000.Application")} + operations);
        // EXPECT rather than ASSERT, so output and exit code are still collected when the client
        // hangs past the wait.
        EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "client did not finish";
        Outcome o;
        o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Output ends with a newline, so splitting leaves an empty last item; with no output at
        // all the split gives [""], which also becomes an empty list.
        o.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        if (o.lines.last().isEmpty())
            o.lines.removeLast();
        o.err = QString::fromUtf8(p.readAllStandardError());
        return o;
    }
    // The client's answers; fails the test when the client did.
    QStringList answers(const QStringList &operations)
    {
        const Outcome o = run(operations);
        // The client's stderr is shown when it fails, since that is where refused calls report
        // their reason.
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        return o.lines;
    }
    // The log messages (after computer name and tab) written since the last call.
    QStringList newLog()
    {
        // A missing log file yields no messages rather than a failure.
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // logRead is a byte offset into the file, advanced by what was read, so each call returns
        // only lines written since the previous call.
        f.seek(logRead);
        const QByteArray bytes = f.readAll();
        logRead += bytes.size();
        QStringList messages;
        // Log lines are CP1252 with CRLF endings; everything up to the first tab is cut, and a
        // line without a tab stays whole because indexOf gives -1 and mid(0) keeps it all.
        for (const QString &line : platform::fromCp1252(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            messages << line.mid(line.indexOf(QLatin1Char('\t')) + 1);
        return messages;
    }
    QStringList boxes()
    {
        QStringList texts;
        // Each box becomes "kind|caption|text"; any kind other than information, warning or error
        // is reported as "question".
        for (const auto &e : messages.entries()) {
            const char *kind = e.kind == MessageKind::Information ? "info"
                               : e.kind == MessageKind::Warning   ? "warning"
                               : e.kind == MessageKind::Error     ? "error"
                                                                  : "question";
            texts << QString::fromLatin1(kind) + QLatin1Char('|') + e.caption + QLatin1Char('|') + e.text;
        }
        // Clearing drains the recording, so the next call sees only boxes shown after this one.
        messages.clear();
        return texts;
    }

    bustest::TemporaryRegistry registry;
    platform::RecordingMessages messages;
    // home is <tmp>/Plan/ZOD/, so the other program folders (SYS, USR, GFK and so on) are its
    // siblings under <tmp>/Plan.
    QTemporaryDir tmp;
    QString home;
    QString logFile;
    // Byte position in the log file up to which newLog has already read.
    qint64 logRead = 0;
    Application app;
    std::unique_ptr<ComServer> server;
    std::shared_ptr<ApplicationMembers> members;
    // File names handed to the law-text hook, and the number of about-window requests.
    QStringList laws;
    int infos = 0;
};

TEST_F(AutomationMembersTest, SystemInfoAnswersFoldersAndTheActiveProject)
{
    // The parent of home, where the sibling folders expected for the *-PFAD keys live.
    const QString plan = tmp.path() + QLatin1String("/Plan/");
    const struct {
        QString key;
        QString answer;
        QString logged;
    } cases[] = {
        {"  laufwerk ", "", "LAUFWERK"},  // no drive letters here
        {"ZOD-Pfad", home, "ZOD-PFAD"},
        {"SYS-PFAD", plan + "SYS/", "SYS-PFAD"},
        {"gfk-pfad", plan + "GFK/", "GFK-PFAD"},
        {"USR-PFAD", plan + "USR/", "USR-PFAD"},
        {"PRG-PFAD", plan + "PRG/", "PRG-PFAD"},
        {"DGM-PFAD", plan + "DGM/", "DGM-PFAD"},
        {"MNU-PFAD", "", "MNU-PFAD"},
        {"AKTIVES-PROJEKT", "", "AKTIVES-PROJEKT"},  // no main window yet
        {"int:7", "", "7"},
        {"", "", ""},
    };
    QStringList ops;
    // Each case becomes ": call GetSystemInfo key"; dropping the first ":" leaves the separators
    // only between operations.
    for (const auto &c : cases)
        ops << ":"
            << "call"
            << "GetSystemInfo" << c.key;
    ops.removeFirst();
    // A call with no key at all still answers an empty string and is logged with a trailing blank
    // after the member name.
    ops << ":"
        << "call"
        << "GETSYSTEMINFO";  // without a key
    // The log shows each key trimmed and upper-cased; the "int:7" case is logged as 7 after the
    // tool's int: prefix, and it answers an empty string like the other keys without a value here.
    QStringList expected, logged;
    for (const auto &c : cases) {
        expected << c.answer;
        logged << "ActiveX-Anfrage: GetSystemInfo " + c.logged;
    }
    expected << "";
    logged << "ActiveX-Anfrage: GetSystemInfo ";
    EXPECT_EQ(answers(ops), expected);
    EXPECT_EQ(newLog(), logged);

    // The main window's project, upper case, transliterated, blanks as "_".
    auto window = std::make_shared<Window>();
    // From here the main window answers the project, so AKTIVES-PROJEKT is no longer empty.
    app.window = Value(window);
    const struct {
        QString project;
        QString answer;
    } projects[] = {
        {"Neue Siedlung", "NEUE_SIEDLUNG"},
        {"Grünzug Süß am Ölbach", "GRUENZUG_SUESS_AM_OELBACH"},
        {"", ""},
    };
    // Worked example: "Grünzug Süß am Ölbach" becomes GRUENZUG_SUESS_AM_OELBACH, with ü as UE, ß
    // as SS, Ö as OE and blanks as "_"; an empty project stays empty.
    for (const auto &p : projects) {
        window->project = p.project;
        EXPECT_EQ(answers({"call", "GetSystemInfo", "aktives-projekt"}), QStringList{p.answer});
        EXPECT_EQ(newLog(), QStringList{"ActiveX-Anfrage: GetSystemInfo AKTIVES-PROJEKT"});
    }
    // GetSystemInfo never shows a box, not even for unknown keys.
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(AutomationMembersTest, ShowMessageBoxesAndTheAboutWindow)
{
    // Box types are matched trimmed and case-insensitive; "|" in the text splits it into lines.
    // ZEMT_INFO asks for the about window, and INFO with no text shows an empty box.
    const QStringList ops{"call", "SHOWMESSAGE", "info",  "a|b",    ":",    "call",        "ShowMessage",
                          " Warning ", "Achtung|bitte|prüfen", ":", "call", "SHOWMESSAGE", "ERROR",
                          "Fehler", ":",  "call",  "SHOWMESSAGE", "zemt_info", "x", ":", "call", "SHOWMESSAGE",
                          "INFO"};
    // Each of the five calls answers NIL, including the one that opens the about window.
    EXPECT_EQ(answers(ops), QStringList(5, "NIL"));
    // A type without a box: the "Programmfehler" box, then refused.
    const Outcome refused = run({"call", "SHOWMESSAGE", " frage ", "Ja|Nein"});
    // Exit code 3 is the tool's result for a refused call, with the server's message on stderr.
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(refused.err.contains("Messagebox vom Typ FRAGE nicht verfügbar!")) << refused.err.toStdString();
    // The log keeps each argument as it was sent, so " Warning " keeps its blanks, while the box
    // type itself was trimmed; the refusal adds its own log line after the request.
    EXPECT_EQ(newLog(),
              (QStringList{"ActiveX-Anfrage: ShowMessage info a|b",
                           "ActiveX-Anfrage: ShowMessage  Warning  Achtung|bitte|prüfen",
                           "ActiveX-Anfrage: ShowMessage ERROR Fehler", "ActiveX-Anfrage: ShowMessage zemt_info x",
                           "ActiveX-Anfrage: ShowMessage INFO ", "ActiveX-Anfrage: ShowMessage  frage  Ja|Nein",
                           "Messagebox vom Typ FRAGE nicht verfügbar!"}));
    // The caption is fixed for ordinary boxes, "|" becomes CRLF, and the refused FRAGE type first
    // shows its message in an information box captioned "Programmfehler".
    EXPECT_EQ(boxes(),
              (QStringList{"info|Plandora Vandrel|a\r\nb", "warning|Plandora Vandrel|Achtung\r\nbitte\r\nprüfen",
                           "error|Plandora Vandrel|Fehler", "info|Plandora Vandrel|",
                           "info|Programmfehler|Messagebox vom Typ FRAGE nicht verfügbar!"}));
    // ZEMT_INFO reaches the showInfo hook once and adds no box to the recording.
    EXPECT_EQ(infos, 1);  // ZEMT_INFO: the about window, no box
}

TEST_F(AutomationMembersTest, CopyPutsLinesOnTheClipboard)
{
    // The clipboard is set first so a call that left it unchanged would be noticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("alt"));
    // COPY answers 1 and turns each "|" into CRLF, so "x|y" lands as "x\r\ny".
    EXPECT_EQ(answers({"call", "COPY", "x|y"}), QStringList{"1"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x\r\ny"));
    EXPECT_EQ(answers({"call", "Copy", "Fläche 12,5"}), QStringList{"1"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Fläche 12,5"));
    // The log puts the text right after "(Clipboard)" with no blank and keeps the "|" as sent.
    EXPECT_EQ(newLog(),
              (QStringList{"ActiveX-Anfrage: Copy (Clipboard)x|y", "ActiveX-Anfrage: Copy (Clipboard)Fläche 12,5"}));
}

TEST_F(AutomationMembersTest, LongCallsAreLoggedWithTheirStartAndLength)
{
    // The log limit counts this prefix plus the text, so 984 characters of text give exactly 1000.
    const QString request = QStringLiteral("Copy (Clipboard)");  // 16 characters before the text
    // Text that shows where it was cut: digits, then "ü" from the 900th on.
    const auto text = [](qsizetype size) {
        // Digits for the first 900 characters and ü after them, so the cut point falls among the
        // ü's and the log's CP1252 decoding is exercised on a character outside ASCII.
        QString t;
        for (qsizetype i = 0; i < size; ++i)
            t += i < 900 ? QChar(char16_t(u'0' + i % 10)) : QChar(u'ü');
        return t;
    };
    // 984 + 16 = 1000 is still logged whole; 985 + 16 = 1001 is cut to 1000 characters followed by
    // "... (gekürzt, 1001 Zeichen)"; 60,000 gives a count of 60016.
    const struct {
        qsizetype size;
        bool cut;
    } cases[] = {{984, false}, {985, true}, {60000, true}};  // 60,000: within the limit of one argument
    for (const auto &c : cases) {
        const QString sent = text(c.size);
        EXPECT_EQ(answers({"call", "COPY", sent}), QStringList{"1"}) << c.size;
        // Only the log is shortened; the clipboard gets all of the text.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), sent) << c.size;  // the call itself takes all of it
        const QString whole = request + sent;
        // The count in the suffix is the length of the whole request before cutting, not of what
        // was kept.
        const QString expected = c.cut ? "ActiveX-Anfrage: " + whole.left(1000) +
                                             QStringLiteral("... (gekürzt, %1 Zeichen)").arg(whole.size())
                                       : "ActiveX-Anfrage: " + whole;
        EXPECT_EQ(newLog(), QStringList{expected}) << c.size;
    }
}

TEST_F(AutomationMembersTest, AServerOfAnotherUserIsNamedInTheProgramLog)
{
    // The owner guard expects a user id one above this process's, so the object served here looks
    // like another user's and the lookup is refused.
    bus::setOwnerGuard(bus::CallerGuard(&bus::CallerGuard::busLookup, uint(::geteuid()) + 1));
    // The scope guard restores the default guard even when an assertion below ends the test early.
    const auto restore = qScopeGuard([] { bus::setOwnerGuard(bus::CallerGuard()); });
    EXPECT_THROW(bus::GetActiveObject(QStringLiteral("Vandrel2000.Application")), bus::AutomationError);
    // The second lookup is refused too, yet the log holds a single line, so the foreign server is
    // named once and not on every attempt.
    EXPECT_THROW(bus::GetActiveObject(QStringLiteral("Vandrel2000.Application")), bus::AutomationError);
    const QStringList logged = newLog();
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.first().startsWith(QStringLiteral("The bus name org.vandrel.automation.CLSID_")))
        << logged.first().toStdString();
}

TEST_F(AutomationMembersTest, ShowGesetzOpensOnlyHelpFilesOfTheSysFolder)
{
    const QString sys = tmp.path() + QLatin1String("/Plan/SYS/");
    // BauGB.HLP is the only real law text; the .sh file next to it and the HLP file in ZOD must
    // never be opened.
    writeFile(sys + "BauGB.HLP", "law");
    writeFile(sys + "BauGB.HLP.sh", "not a law");
    writeFile(home + "Geheim.HLP", "elsewhere");
    // opened is the file name as it exists on disk, while the log shows the argument trimmed and
    // upper-cased; "baugb" still finds BauGB.HLP.
    const struct {
        QString name;
        QString logged;
        QString opened;    // the file handed to the law-text viewer
        QString notFound;  // else: the file named in the not-found box
        bool refusedName;  // logged as a name refused, else as not found
    } cases[] = {
        {" baugb ", "BAUGB", "BauGB.HLP", "", false},
        {"BauGB.hlp", "BAUGB.HLP", "BauGB.HLP", "", false},
        {"BauNVO", "BAUNVO", "", "BAUNVO.HLP", false},
        // Names from a client never leave the SYS folder.
        {"../ZOD/Geheim", "../ZOD/GEHEIM", "", "../ZOD/GEHEIM.HLP", true},
        {home + "Geheim.HLP", platform::upperCp1252(home) + "GEHEIM.HLP", "",
         platform::upperCp1252(home) + "GEHEIM.HLP", true},
        {"..\\ZOD\\Geheim", "..\\ZOD\\GEHEIM", "", "..\\ZOD\\GEHEIM.HLP", true},
        {"BauGB.HLP.sh", "BAUGB.HLP.SH", "", "BAUGB.HLP.SH", true},
        {"", "", "", ".HLP", false},
    };
    for (const auto &c : cases) {
        // laws is cleared per case so each case checks only its own hook calls.
        laws.clear();
        // A law text not found is refused after its box.
        const Outcome o = run({"call", "ShowGesetz", c.name});
        // A case with notFound set ends refused (exit 3), after its box; the other cases answer
        // NIL.
        EXPECT_EQ(o.exitCode, c.notFound.isEmpty() ? 0 : 3) << c.name.toStdString() << o.err.toStdString();
        if (c.notFound.isEmpty()) {
            EXPECT_EQ(o.lines, QStringList{"NIL"}) << c.name.toStdString();
        }
        // A refusal names its reason in the log.
        QStringList logged{"ActiveX-Anfrage: ShowGesetz " + c.logged};
        // Names with a path, an absolute path or an added suffix are logged as refused, but an
        // unknown plain name is logged as a file not found in SYS; both show the same not-found
        // box.
        if (!c.notFound.isEmpty())
            logged << (c.refusedName ? "Gesetzestext abgelehnt: " + c.logged : sys + c.notFound + " nicht gefunden!");
        // The logs are compared as joined text so a mismatch prints readably.
        EXPECT_EQ(newLog().join(u'\n').toStdString(), logged.join(u'\n').toStdString()) << c.name.toStdString();
        EXPECT_EQ(laws, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.name.toStdString();
        // The box names the upper-cased name with ".HLP" added unless it already holds ".HLP", as
        // the BAUGB.HLP.SH row shows; an empty name gives just ".HLP".
        EXPECT_EQ(boxes(), c.notFound.isEmpty()
                               ? QStringList()
                               : QStringList{"info|Plandora Vandrel|" + sys + c.notFound + " nicht gefunden!"})
            << c.name.toStdString();
    }
}

}  // namespace

// --- customer code conversions
// ------------------------------------------------

TEST_F(AutomationMembersTest, LandUseAndQuenmarkCodesTranslateIntoKeyNumbers)
{
    // Both schemes are run through the same steps: one reads a DBFNTX table with character codes,
    // the other the default driver with numeric codes; they differ in file names, field layout and
    // how the open and close requests are logged.
    const struct {
        const char *open;
        const char *close;
        const char *translate;
        QString logOpen, logClose, logCode;
        QStringList codes;  // of Wald, WALDRAND, acker
        std::function<void()> makeTable;
    } schemes[] = {
        {"OpenArcInfoDB",
         "CloseArcInfoDB",
         "CodeArcInfoToVdr",
         "OpenArcInfoDB()",
         "CloseArcInfoDB()",
         "CodeArcInfoToVdr ",
         {"0410", "0415", "0420"},
         [this] {
             // The leading blank in " 0420" is there to show that codes are answered trimmed.
             makeTable(home + "NutzZuOr.DBF", {{"NUTZUNG", 'C', 10, 0}, {"CODE_NR", 'C', 10, 0}},
                       {{"Wald", "0410"}, {"WALDRAND", "0415"}, {"acker", " 0420"}}, "DBFNTX");
         }},
        {"OpenQuenmarkDB",
         "CloseQuenmarkDB",
         "CodeQuenmarkToVdr",
         "OpenQuenmarkDB",
         "CloseQuenmarkDB",
         "CodeQuenmarkToVdr ",
         {"410", "415", "420"},
         [this] {
             // Numeric codes come back as text without leading blanks, so 410 answers "410".
             makeTable(home + "quenmark.DBF", {{"SB_CODE", 'C', 8, 0}, {"CODE_NR", 'N', 6, 0}},
                       {{"Wald", 410}, {"WALDRAND", 415}, {"acker", 420}});
         }},
    };
    for (const auto &s : schemes) {
        SCOPED_TRACE(s.translate);
        // A null arg adds no argument, while an empty string adds an empty one; op(s.translate,
        // "") relies on that difference.
        const auto op = [](const char *member, const QString &arg = {}) {
            QStringList o{":", "call", member};
            if (!arg.isNull())
                o << arg;
            return o;
        };
        // Without the table every code is unknown; the server is held all the same.
        QStringList ops = op(s.translate, "wald") + op(s.open) + op(s.close) + op(s.close);
        // Drops the leading ":" so separators stand only between operations.
        ops.removeFirst();
        // Without a table: translating gives "", opening answers 0, the first close still answers
        // 1 because the server was held, and a second close answers 0.
        EXPECT_EQ(answers(ops), (QStringList{"", "0", "1", "0"}));
        EXPECT_EQ(newLog(), (QStringList{"ActiveX-Anfrage: " + s.logCode + "wald", "ActiveX-Anfrage: " + s.logOpen,
                                         "ActiveX-Anfrage: " + s.logClose, "ActiveX-Anfrage: " + s.logClose}));

        // The table is created only now, so the first block ran with no file.
        s.makeTable();
        // Open answers 1 and then 0 when already open. Lookups are trimmed and case-insensitive,
        // prefixes and unknown codes give "", and after both closes a lookup for ACKER still
        // succeeds, so the final close answers 1 again.
        ops = op(s.open) + op(s.open) + op(s.translate, " wald ") + op(s.translate, "Waldrand") +
              op(s.translate, "wal") + op(s.translate, "wiese") + op(s.translate, "") + op(s.close) + op(s.close) +
              op(s.translate, "ACKER") + op(s.close);
        ops.removeFirst();
        // "wal" begins a key but names no row.
        EXPECT_EQ(answers(ops), (QStringList{"1", "0", s.codes[0], s.codes[1], "", "", "", "1", "0", s.codes[2], "1"}));
        // An empty lookup is logged as the request with its trailing blank and nothing after it.
        const QString code = "ActiveX-Anfrage: " + s.logCode;
        EXPECT_EQ(newLog(),
                  (QStringList{"ActiveX-Anfrage: " + s.logOpen, "ActiveX-Anfrage: " + s.logOpen, code + " wald ",
                               code + "Waldrand", code + "wal", code + "wiese", code, "ActiveX-Anfrage: " + s.logClose,
                               "ActiveX-Anfrage: " + s.logClose, code + "ACKER", "ActiveX-Anfrage: " + s.logClose}));
    }
    // None of these members shows a box, with or without the table.
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(AutomationMembersTest, TarrowTableIsReadByHandle)
{
    // HANDLE is the key field; NAME carries blanks on both sides, and FLAECHE has one decimal
    // place.
    makeTable(home + "U529____.DBF",
              {{"HANDLE", 'C', 16, 0}, {"NAME", 'C', 30, 0}, {"FLAECHE", 'N', 8, 1}, {"GEPRUEFT", 'L', 1, 0}},
              {{"1A2B", "  Grünfläche ", 2.5, true}, {"1A2B3", "Weg", 10.0, false}});
    // OPENDBTARROW without a name opens U529____.DBF in home; the first answer is the returned
    // object.
    const QStringList ops{"call",
                          "OPENDBTARROW",
                          ":",
                          "call",
                          "Seek",
                          " 1a2b ",
                          ":",
                          "call",
                          "FIELDGET",
                          "Name",
                          ":",
                          "call",
                          "FieldGet",
                          "flaeche",
                          ":",
                          "call",
                          "FIELDGET",
                          "GEPRUEFT",
                          ":",
                          "call",
                          "FIELDGET",
                          "XYZ",
                          ":",
                          "call",
                          "GETFIELDLIST",
                          ":",
                          "get",
                          "STATUS",
                          ":",
                          "call",
                          "SEEK",
                          "1a2",
                          ":",
                          "call",
                          "FIELDGET",
                          "HANDLE",
                          ":",
                          "call",
                          "SEEK",
                          "1A2B3",
                          ":",
                          "call",
                          "FIELDGET",
                          "FLAECHE",
                          ":",
                          "call",
                          "CLOSE",
                          ":",
                          "call",
                          "CLOSE"};
    // Seek trims and upper-cases the handle. FIELDGET names are case-insensitive and values come
    // back trimmed, with logicals as .T. and numbers with their decimals. An unknown field answers
    // a fixed text, and the field list ends each name with ";".
    QStringList out = answers(ops);
    ASSERT_FALSE(out.isEmpty());
    // The opened object is shown as "object ..." and then dropped so the rest can be compared as
    // plain answers.
    EXPECT_TRUE(out.takeFirst().startsWith("object ")) << out.join('|').toStdString();
    // "1a2" begins a handle but is none.
    EXPECT_EQ(out, (QStringList{"1", "Grünfläche", "2.5", ".T.", "(Feld XYZ nicht vorhanden)",
                                "HANDLE;NAME;FLAECHE;GEPRUEFT;", ".T.", "0", "", "1", "10.0", "1", "0"}));
    // Each FIELDGET writes two lines, one with ": field" and one with the field name and
    // "Ergebnis:"; a failed SEEK leaves HANDLE reading as "".
    const QString get = "ActiveX-Anfrage: Fieldget dbTarrow";
    // SEEK is logged as SucheHandle with the argument as sent; OPENDBTARROW, STATUS, GETFIELDLIST
    // and CLOSE add no lines.
    EXPECT_EQ(newLog(),
              (QStringList{"ActiveX-Anfrage: SucheHandle  1a2b ", get + ": Name", get + "Name Ergebnis: Grünfläche",
                           get + ": flaeche", get + "flaeche Ergebnis: 2.5", get + ": GEPRUEFT",
                           get + "GEPRUEFT Ergebnis: .T.", get + ": XYZ",
                           get + "XYZ Ergebnis: (Feld XYZ nicht vorhanden)", "ActiveX-Anfrage: SucheHandle 1a2",
                           get + ": HANDLE", get + "HANDLE Ergebnis: ", "ActiveX-Anfrage: SucheHandle 1A2B3",
                           get + ": FLAECHE", get + "FLAECHE Ergebnis: 10.0"}));
    // The order was built on demand on the upper-cased handle.
    EXPECT_EQ(orderKey(home + "U529____.DBF", "myorder"), "UPPER(HANDLE)");
    // The order was found through orderKey, which opens the bag itself, so the index is on disk
    // under the name myorder.
    EXPECT_TRUE(boxes().isEmpty());

    // Each call opens a new object and holds it in DBTARROW.
    const auto first = members->conversions().DBTARROW();
    // DBTARROW holds the object from the first client's OPENDBTARROW.
    ASSERT_TRUE(first);
    // A lower-case name with extension opens the same table; .value(1) is the SEEK answer after
    // the object.
    EXPECT_EQ(answers({"call", "OpenDBTarrow", "u529____.dbf", ":", "call", "SEEK", "1A2B"}).value(1), "1");
    const auto second = members->conversions().DBTARROW();
    // The new open replaced the held object rather than reusing it.
    EXPECT_NE(second, first);
    // Reading DBTARROW hands the held object to a new client, and it is still on the record that
    // the previous client's SEEK found.
    EXPECT_EQ(answers({"get", "DBTARROW", ":", "call", "FIELDGET", "NAME"}).value(1), "Grünfläche");
    EXPECT_EQ(members->conversions().DBTARROW(), second);

    // Discards the log of the calls above.
    newLog();

    // Without the file: the box, then refused (the table held is not the one
    // asked for), and DBTARROW stays.
    const Outcome missing = run({"call", "OPENDBTARROW", "Fehlt.DBF"});
    // The missing file is reported in a warning box captioned "Achtung" before the call is
    // refused.
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_TRUE(missing.err.contains("Ich habe die Datei Fehlt.DBF nicht gefunden!")) << missing.err.toStdString();
    // A failed open leaves the previously held object in DBTARROW.
    EXPECT_EQ(members->conversions().DBTARROW(), second);
    EXPECT_EQ(boxes(), QStringList{"warning|Achtung|Ich habe die Datei Fehlt.DBF nicht gefunden!"});
    EXPECT_TRUE(newLog().isEmpty());  // OPENDBTARROW, DBTARROW and CLOSE write none

    // A name in lower case without extension finds U529____.DBF.
    vandrel::dbTarrow bare(QStringLiteral("u529____"));
    // The object can also be built directly; the lower-case bare name still finds U529____.DBF and
    // seeks without the bus.
    EXPECT_TRUE(bare.STATUS());
    EXPECT_TRUE(bare.Used());
    EXPECT_EQ(bare.SEEK("1a2b3"), "1");
}

TEST_F(AutomationMembersTest, TarrowWithoutFileOrIndexField)
{
    // Nothing held yet: the box, refused, and no object.
    EXPECT_EQ(run({"call", "OPENDBTARROW"}).exitCode, 3);
    // With no name the box names the default file U529____.DBF, and nothing is held, so DBTARROW
    // answers NIL.
    EXPECT_EQ(boxes(), QStringList{"warning|Achtung|Ich habe die Datei U529____.DBF nicht gefunden!"});
    EXPECT_EQ(answers({"get", "DBTARROW"}), QStringList{"NIL"});

    // A table without HANDLE: first the field, then the order message; the
    // table still opens, but STATUS says it converts nothing.
    makeTable(home + "U529____.DBF", {{"OBJEKT", 'C', 16, 0}}, {{"1A"}});
    // mid(1) skips the object answer; STATUS is .F., the list shows only OBJEKT and SEEK finds
    // nothing.
    EXPECT_EQ(
        answers({"call", "OPENDBTARROW", ":", "get", "STATUS", ":", "call", "GETFIELDLIST", ":", "call", "SEEK", "1A"})
            .mid(1),
        (QStringList{".F.", "OBJEKT;", "0"}));
    // Two boxes in this order: first the missing HANDLE field, then the order that could not be
    // built.
    EXPECT_EQ(boxes(), (QStringList{"warning|Datenkonvertierung|Das Feld HANDLE ist in "
                                    "der Datenbank nicht vorhanden!",
                                    "warning|Datenkonvertierung|Ich konnte die Sortierung "
                                    "nicht erzeugen!\r\nDie "
                                    "Datenkonvertierung ist nicht möglich!\r\nBitte "
                                    "überprüfen Sie, ob die Datei "
                                    "'U529____.DBF' vorhanden ist und \r\nob das Feld "
                                    "'HANDLE' in der Datenbank existiert!"}));
    // No index bag is written when the key field is missing.
    EXPECT_FALSE(QFile::exists(home + "U529____.CDX"));
}

TEST_F(AutomationMembersTest, ConversionTablesTranslateCustomerCodes)
{
    // CODE_NR is the answer field; ALT_CODE and FREMD_CODE are both usable as lookup fields.
    makeTable(home + "kunde.dbf", {{"ALT_CODE", 'C', 8, 0}, {"CODE_NR", 'N', 6, 0}, {"FREMD_CODE", 'C', 8, 0}},
              {{"ab1", 4711, "x9"}, {"AB12", 4712, "x1"}});
    // The index field is given in lower case and is still found; " Ab1 " matches ab1 after
    // trimming and ignoring case, while "ab" only starts a key and answers "".
    QStringList out = answers({"call", "OPENKONVERTDB", "kunde",       "alt_code", ":", "call", "KonvertCode", " Ab1 ",
                               ":",    "call",          "KONVERTCODE", "ab12",     ":", "call", "KONVERTCODE", "ab",
                               ":",    "call",          "KONVERTCODE", "zz",       ":", "get",  "STATUS",      ":",
                               "call", "CLOSE"});
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.takeFirst().startsWith("object "));
    EXPECT_EQ(out, (QStringList{"4711", "4712", "", "", ".T.", ".T."}));
    // The log shows the table name and index field exactly as sent.
    EXPECT_EQ(newLog(), (QStringList{"ActiveX-Anfrage: OpenKonvertierungs-Datenbank kunde, "
                                     "Indexfeld: alt_code",
                                     "ActiveX-Anfrage: KonvertCode  Ab1 ", "ActiveX-Anfrage: KonvertCode ab12",
                                     "ActiveX-Anfrage: KonvertCode ab", "ActiveX-Anfrage: KonvertCode zz",
                                     "ActiveX-Anfrage: CloseKonvertDB"}));
    // The order inside the bag is named fremd_code whatever the index field; its key follows the
    // field chosen, here UPPER(ALT_CODE).
    EXPECT_EQ(orderKey(home + "kunde.dbf", "fremd_code"), "UPPER(ALT_CODE)");
    EXPECT_TRUE(boxes().isEmpty());

    // An existing bag is used as it is.
    const QString bag = platform::findExisting(home + "KUNDE.CDX");
    // findExisting gives the bag's name as it exists on disk; its bytes are kept to prove that
    // reopening does not rewrite it.
    QFile bagFile(bag);
    ASSERT_TRUE(bagFile.open(QIODevice::ReadOnly));
    const QByteArray bagBytes = bagFile.readAll();
    bagFile.close();
    // Opening again with the same field upper-cased reuses the bag, and the lookup still works.
    EXPECT_EQ(answers({"call", "OPENKONVERTDB", "KUNDE.DBF", "ALT_CODE", ":", "call", "KONVERTCODE", "AB1"}).value(1),
              "4711");
    ASSERT_TRUE(bagFile.open(QIODevice::ReadOnly));
    // The bag file is unchanged byte for byte.
    EXPECT_EQ(bagFile.readAll(), bagBytes);
    // The default index field is FREMD_CODE. (The table goes with the
    // client's object, which the server lets go once it sees the client gone.)
    ASSERT_TRUE(bustest::waitFor([&] { return platform::eraseFile(bag).ok(); }));
    // With no index field the order is built on FREMD_CODE, so x1 answers 4712.
    EXPECT_EQ(answers({"call", "OPENKONVERTDB", "KUNDE", ":", "call", "KONVERTCODE", "x1"}).value(1), "4712");
    EXPECT_EQ(orderKey(home + "kunde.dbf", "fremd_code"), "UPPER(FREMD_CODE)");
    // mid(2) skips the two lines of the reuse call above; the missing index field is logged as
    // empty.
    EXPECT_EQ(newLog().mid(2), (QStringList{"ActiveX-Anfrage: OpenKonvertierungs-Datenbank KUNDE, Indexfeld: ",
                                            "ActiveX-Anfrage: KonvertCode x1"}));

    // Without the file: the box, STATUS false, nothing found, CLOSE false.
    EXPECT_EQ(answers({"call", "OPENKONVERTDB", "fehlt", "CODE", ":", "get", "STATUS", ":", "call", "KONVERTCODE", "A",
                       ":", "call", "CLOSE"})
                  .mid(1),
              (QStringList{".F.", "", ".F."}));
    // The box names the table upper-cased, with .DBF added, and the program folder it was looked
    // for in; STATUS and CLOSE both answer .F. and lookups give "".
    EXPECT_EQ(boxes(), QStringList{"warning|Datenkonvertierung|Ich habe die "
                                   "Datei FEHLT.DBF im Verzeichnis " +
                                   home + " nicht gefunden!"});
}

TEST_F(AutomationMembersTest, ClientNamesStayInsideTheProgramDirectory)
{
    const QString usr = tmp.path() + QLatin1String("/Plan/USR/");
    // Real tables are placed in the sibling USR folder, so a path that escaped home would find
    // them.
    makeTable(usr + "KUNDE.DBF", {{"FREMD_CODE", 'C', 8, 0}, {"CODE_NR", 'C', 6, 0}}, {{"A", "1"}});
    makeTable(usr + "U529____.DBF", {{"HANDLE", 'C', 8, 0}}, {{"1A"}});
    const QString notFound =
        "warning|Datenkonvertierung|Ich habe die Datei %1 im Verzeichnis " + home + " nicht gefunden!";
    // A relative path, an absolute path and a backslash path all end as "not found in home".
    for (const QString &name : {QString("../USR/KUNDE"), usr + "KUNDE.DBF", QString("..\\USR\\KUNDE.DBF")}) {
        EXPECT_EQ(answers({"call", "OPENKONVERTDB", name, ":", "get", "STATUS"}).value(1), ".F.");
        // The box shows the name upper-cased with .DBF added when absent: "../USR/KUNDE" becomes
        // "../USR/KUNDE.DBF".
        QString shown = platform::upperCp1252(name);
        if (!shown.contains(".DBF"))
            shown += ".DBF";
        EXPECT_EQ(boxes(), QStringList{notFound.arg(shown)}) << name.toStdString();
    }
    // OPENDBTARROW refuses a path too; its box repeats the name as given, not upper-cased.
    EXPECT_EQ(run({"call", "OPENDBTARROW", "../USR/U529____.DBF"}).exitCode, 3);
    EXPECT_EQ(boxes(), QStringList{"warning|Achtung|Ich habe die Datei "
                                   "../USR/U529____.DBF nicht gefunden!"});
    // No index bag appears next to the tables outside home.
    EXPECT_FALSE(QFile::exists(usr + "KUNDE.CDX"));
    EXPECT_FALSE(QFile::exists(usr + "U529____.CDX"));

    // An index field that is no field never reaches a key expression.
    makeTable(home + "kunde.dbf", {{"FREMD_CODE", 'C', 8, 0}, {"CODE_NR", 'C', 6, 0}}, {{"A", "1"}});
    // A field name containing ")+LOWER(" is treated as an unknown field: the lookup answers "" and
    // the boxes report it before any order is built.
    const QString field = "CODE_NR)+LOWER(FREMD_CODE";
    EXPECT_EQ(answers({"call", "OPENKONVERTDB", "kunde", field, ":", "call", "KONVERTCODE", "a"}).value(1), "");
    const QStringList shown = boxes();
    // The second box is the order message that follows a missing index field.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "warning|Datenkonvertierung|Das Feld " + field + " ist in der Datenbank nicht vorhanden!");
    // No bag is created under either case of the file name.
    EXPECT_FALSE(QFile::exists(home + "KUNDE.CDX"));
    EXPECT_FALSE(QFile::exists(home + "kunde.cdx"));
}

// Many add-ons at once, each showing boxes through the application object and
// the DDE server ZEMT, while the planner takes a while to answer each box: a
// box never opens inside another one, every call is answered or refused as
// busy, and the program serves on afterwards.
TEST_F(AutomationMembersTest, AFloodOfCallsThatShowBoxesNeverNestsThem)
{
    ZEMT_DDESERVER zemt;
    zemt.INIT(QStringLiteral("ZEMT"), {});
    zemt.INITTOPICS();
    // The DDE server joins the bus under its own connection, so both services take calls at the
    // same time.
    ASSERT_TRUE(zemt.serveOnBus(bustest::connection(QStringLiteral("flood-dde"))));
    // Each box takes 150 ms to be answered, so calls keep arriving while a box is open.
    messages.setAnswerDelay(std::chrono::milliseconds(150));

    struct Peer {
        std::unique_ptr<QProcess> process;
        // 5 for the DDE tool and 2 for the automation tool, as set when the peers are started.
        int refusedExit;  // the client's exit status for a refused call
    };
    std::vector<Peer> peers;
    QStringList sent;
    // Sixteen DDE clients, each sending three INFO executes to the MESSAGES topic with a text
    // unique to client and call.
    for (int i = 0; i < 16; ++i) {
        QStringList args{"--timeout", testtime::secondsText(60), "ZEMT", "MESSAGES"};
        for (int n = 0; n < 3; ++n) {
            sent << QStringLiteral("dde %1.%2").arg(i).arg(n);
            args << "execute" << "INFO|" + sent.last();
        }
        peers.push_back({std::make_unique<QProcess>(), 5});
        peers.back().process->start(QStringLiteral(VANDREL_DDE_TOOL), args);
    }
    // Eight automation clients, each making three SHOWMESSAGE calls; ":" goes between calls, so
    // the first has none.
    for (int i = 0; i < 8; ++i) {
        QStringList args{"--active", "--timeout", testtime::secondsText(60), "Vandrel2000.Application"};
        for (int n = 0; n < 3; ++n) {
            sent << QStringLiteral("com %1.%2").arg(i).arg(n);
            args << (n ? QStringList{":"} : QStringList{}) << "call" << "SHOWMESSAGE" << "info" << sent.last();
        }
        peers.push_back({std::make_unique<QProcess>(), 2});
        peers.back().process->start(QStringLiteral(VANDREL_AUTOMATION_TOOL), args);
    }
    // The clients' own timeout is 60 s, and the wait for all of them is 120 s.
    ASSERT_TRUE(bustest::waitFor(
        [&] {
            return std::all_of(peers.begin(), peers.end(),
                               [](const Peer &p) { return p.process->state() == QProcess::NotRunning; });
        },
        120000));

    std::map<int, int> refused;  // by the client's exit status
    for (const Peer &p : peers) {
        // A client that did not exit normally fails the test at once, since its exit code would
        // mean nothing.
        ASSERT_EQ(p.process->exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromUtf8(p.process->readAllStandardError());
        if (p.process->exitCode() == 0)
            continue;
        // A client that did not succeed must have been refused as busy, with its tool's exit code
        // for that.
        EXPECT_EQ(p.process->exitCode(), p.refusedExit) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("busy"))) << err.toStdString();
        ++refused[p.process->exitCode()];
    }
    // Both services were asked while a box waited.
    EXPECT_GT(refused[5], 0);
    // Refusals from both tools show the two services share one rule for an open box.
    EXPECT_GT(refused[2], 0);
    // At most one box was open at any moment.
    EXPECT_EQ(messages.deepest(), 1);
    QStringList shown;
    for (const auto &e : messages.entries())
        shown << e.text;
    EXPECT_FALSE(shown.isEmpty());
    // The set of shown texts is as large as the list, so no text was shown twice.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    // Every shown text is one that a client sent.
    for (const QString &text : shown)
        EXPECT_TRUE(sent.contains(text)) << text.toStdString();

    // Both services serve on.
    messages.setAnswerDelay(std::chrono::milliseconds(0));
    // With the delay off, both services answer a plain request after the flood.
    EXPECT_EQ(answers({"call", "GetSystemInfo", "zod-pfad"}), QStringList{home});
    QProcess dde;
    dde.start(QStringLiteral(VANDREL_DDE_TOOL), {"ZEMT", "SYSTEM", "request", "ZOD-PFAD"});
    ASSERT_TRUE(bustest::waitFor([&] { return dde.state() == QProcess::NotRunning; }));
    EXPECT_EQ(dde.exitCode(), 0);
    // The DDE tool prints the answer followed by a newline.
    EXPECT_EQ(QString::fromUtf8(dde.readAllStandardOutput()), home + "\n");
}
