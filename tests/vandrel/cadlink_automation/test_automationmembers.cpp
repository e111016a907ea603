// The application object's automation members as the CAD-side add-on sees
// them: vandrel-automation calls them over a private bus while this process
// serves, and the program log, the message boxes and the clipboard show what
// they did.

#include "outside/vexastd/logfile.h"
#include "platform/bus/automation.h"
#include "platform/core/cp1252.h"
#include "platform/core/messages.h"
#include "platform/gui/application.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/cadlink/applicationmembers.h"
#include "vandrel/shell/comserver.h"
#include "vandrel/shell/defaulthome.h"
#include "vandrel/shell/programglobals.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vandrel;
using platform::MessageKind;
using platform::Value;
namespace bus = platform::bus;

namespace {

const QString kExe = QStringLiteral("/opt/vandrel/bin/vandrel");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class Window final : public bus::AutomationObject {
public:
    QString project;
    Window()
    {
        addProperty(QStringLiteral("AKTIVESPROJEKT"), [this] { return Value(project); });
    }
    platform::Symbol className() const override { return platform::Symbol("MYSHELLWINDOW"); }
};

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
    int exitCode = -1;
    QStringList lines;
    QString err;
};

class AutomationMembersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::gui::ensureApplication();
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QLatin1String("/Plan/ZOD/");
        QString error;
        ASSERT_TRUE(createDefaultHome(home, &error)) << error.toStdString();
        writeFile(home + "Plandora.INI", "[System]\r\nLogging=1\r\n");
        setProgramDirectory(home);
        INITGLOBALS();
        ASSERT_TRUE(programGlobals().log);
        logFile = programGlobals().log->fileName();
        app.home = home;
        server = std::make_unique<ComServer>(app, ProcessInfo{kExe, {kExe}},
                                             bustest::connection(QStringLiteral("members-server")));
        server->construct();
        ApplicationMemberHooks hooks;
        hooks.showLaw = [this](const QString &name) { laws << name; };
        hooks.showInfo = [this] { ++infos; };
        members = addAutomationMembers(*server, hooks);
        newLog();
    }
    void TearDown() override
    {
        members.reset();
        server.reset();
        DESTROYGLOBALS();
    }

    // Runs vandrel-automation on the application object while this process
    // serves; the operations are separated by ":".
    Outcome run(const QStringList &operations)
    {
        QProcess p;
        p.start(QStringLiteral(VANDREL_AUTOMATION_TOOL),
                QStringList{QStringLiteral("--active"), QStringLiteral("Vandrel2000.Application")} + operations);
        EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "client did not finish";
        Outcome o;
        o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        return o.lines;
    }
    // The log messages (after computer name and tab) written since the last call.
    QStringList newLog()
    {
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(logRead);
        const QByteArray bytes = f.readAll();
        logRead += bytes.size();
        QStringList messages;
        for (const QString &line : platform::fromCp1252(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            messages << line.mid(line.indexOf(QLatin1Char('\t')) + 1);
        return messages;
    }
    QStringList boxes()
    {
        QStringList texts;
        for (const auto &e : messages.entries()) {
            const char *kind = e.kind == MessageKind::Information ? "info"
                               : e.kind == MessageKind::Warning   ? "warning"
                               : e.kind == MessageKind::Error     ? "error"
                                                                  : "question";
            texts << QString::fromLatin1(kind) + QLatin1Char('|') + e.caption + QLatin1Char('|') + e.text;
        }
        messages.clear();
        return texts;
    }

    bustest::TemporaryRegistry registry;
    platform::RecordingMessages messages;
    QTemporaryDir tmp;
    QString home;
    QString logFile;
    qint64 logRead = 0;
    Application app;
    std::unique_ptr<ComServer> server;
    std::shared_ptr<ApplicationMembers> members;
    QStringList laws;
    int infos = 0;
};

TEST_F(AutomationMembersTest, SystemInfoAnswersFoldersAndTheActiveProject)
{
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
    for (const auto &c : cases)
        ops << ":" << "call" << "GetSystemInfo" << c.key;
    ops.removeFirst();
    ops << ":" << "call" << "GETSYSTEMINFO";  // without a key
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
    app.window = Value(window);
    const struct {
        QString project;
        QString answer;
    } projects[] = {
        {"Neue Siedlung", "NEUE_SIEDLUNG"},
        {"Grünzug Süß am Ölbach", "GRUENZUG_SUESS_AM_OELBACH"},
        {"", ""},
    };
    for (const auto &p : projects) {
        window->project = p.project;
        EXPECT_EQ(answers({"call", "GetSystemInfo", "aktives-projekt"}), QStringList{p.answer});
        EXPECT_EQ(newLog(), QStringList{"ActiveX-Anfrage: GetSystemInfo AKTIVES-PROJEKT"});
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(AutomationMembersTest, ShowMessageBoxesAndTheAboutWindow)
{
    const QStringList ops{"call", "SHOWMESSAGE", "info", "a|b",           ":", "call", "ShowMessage", " Warning ",
                          "Achtung|bitte|prüfen", ":", "call", "SHOWMESSAGE", "ERROR", "Fehler", ":", "call",
                          "SHOWMESSAGE", "zemt_info", "x", ":", "call", "SHOWMESSAGE", " frage ", "Ja|Nein", ":",
                          "call", "SHOWMESSAGE", "INFO"};
    EXPECT_EQ(answers(ops), QStringList(6, "NIL"));
    EXPECT_EQ(newLog(), (QStringList{"ActiveX-Anfrage: ShowMessage info a|b",
                                     "ActiveX-Anfrage: ShowMessage  Warning  Achtung|bitte|prüfen",
                                     "ActiveX-Anfrage: ShowMessage ERROR Fehler",
                                     "ActiveX-Anfrage: ShowMessage zemt_info x",
                                     "ActiveX-Anfrage: ShowMessage  frage  Ja|Nein",
                                     "ActiveX-Anfrage: ShowMessage INFO "}));
    EXPECT_EQ(boxes(), (QStringList{"info|Plandora Vandrel|a\r\nb",
                                    "warning|Plandora Vandrel|Achtung\r\nbitte\r\nprüfen",
                                    "error|Plandora Vandrel|Fehler",
                                    "info|Programmfehler|Messagebox vom Typ FRAGE nicht verfügbar!",
                                    "info|Plandora Vandrel|"}));
    EXPECT_EQ(infos, 1);  // ZEMT_INFO: the about window, no box
}

TEST_F(AutomationMembersTest, CopyPutsLinesOnTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("alt"));
    EXPECT_EQ(answers({"call", "COPY", "x|y"}), QStringList{"1"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x\r\ny"));
    EXPECT_EQ(answers({"call", "Copy", "Fläche 12,5"}), QStringList{"1"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Fläche 12,5"));
    EXPECT_EQ(newLog(), (QStringList{"ActiveX-Anfrage: Copy (Clipboard)x|y",
                                     "ActiveX-Anfrage: Copy (Clipboard)Fläche 12,5"}));
}

TEST_F(AutomationMembersTest, ShowGesetzOpensOnlyHelpFilesOfTheSysFolder)
{
    const QString sys = tmp.path() + QLatin1String("/Plan/SYS/");
    writeFile(sys + "BauGB.HLP", "law");
    writeFile(sys + "BauGB.HLP.sh", "not a law");
    writeFile(home + "Geheim.HLP", "elsewhere");
    const struct {
        QString name;
        QString logged;
        QString opened;    // the file handed to the law-text viewer
        QString notFound;  // else: the file named in the not-found box
    } cases[] = {
        {" baugb ", "BAUGB", "BauGB.HLP", ""},
        {"BauGB.hlp", "BAUGB.HLP", "BauGB.HLP", ""},
        {"BauNVO", "BAUNVO", "", "BAUNVO.HLP"},
        // Names from a client never leave the SYS folder.
        {"../ZOD/Geheim", "../ZOD/GEHEIM", "", "../ZOD/GEHEIM.HLP"},
        {home + "Geheim.HLP", platform::upperCp1252(home) + "GEHEIM.HLP", "", platform::upperCp1252(home) + "GEHEIM.HLP"},
        {"..\\ZOD\\Geheim", "..\\ZOD\\GEHEIM", "", "..\\ZOD\\GEHEIM.HLP"},
        {"BauGB.HLP.sh", "BAUGB.HLP.SH", "", "BAUGB.HLP.SH"},
        {"", "", "", ".HLP"},
    };
    for (const auto &c : cases) {
        laws.clear();
        EXPECT_EQ(answers({"call", "ShowGesetz", c.name}), QStringList{"NIL"}) << c.name.toStdString();
        EXPECT_EQ(newLog(), QStringList{"ActiveX-Anfrage: ShowGesetz " + c.logged}) << c.name.toStdString();
        EXPECT_EQ(laws, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.name.toStdString();
        EXPECT_EQ(boxes(), c.notFound.isEmpty() ? QStringList()
                                                : QStringList{"info|Plandora Vandrel|" + sys + c.notFound +
                                                              " nicht gefunden!"})
            << c.name.toStdString();
    }
}

}  // namespace
