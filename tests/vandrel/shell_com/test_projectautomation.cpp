// The project windows as automation clients reach them through the main
// window's OPENPROJECTS and ACTIVEDOCUMENT: vandrel-automation (a process of
// its own) and a client of this process on a connection of its own.

#include "tests/vandrel/shell_mainwindow/projectfixture.h"

#include "platform/bus/automationclient.h"
#include "vandrel/shell/comserver.h"
#include "vandrel/shell/vdr2000.h"

#include <QProcess>

using namespace vandrel;
using namespace projecttest;
namespace bus = platform::bus;

namespace {

// Tests that automation clients reach open project windows through the application object's main
// window, both from a separate tool process and from a client inside this process. SetUp makes the
// shell's automation object the fake application's main window and then starts a ComServer on its
// own connection, and TearDown destroys that server before the base fixture's teardown. run starts
// the tool with a fixed prefix that fetches APPLICATIONWINDOW of the active application object,
// appends the operations and collects the exit code and output. answer keeps only the last printed
// line.
const QString kExe = QStringLiteral("/opt/vandrel/bin/vandrel");

struct Outcome {
    // Stays -1 when the tool did not exit normally.
    int exitCode = -1;
    QString out, err;
};

class ProjectAutomationTest : public ProjectWindowTest {
protected:
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        // The main window is set before the server starts.
        app.window = Value(std::static_pointer_cast<platform::Object>(shellAutomation(shell())));
        server = std::make_unique<ComServer>(app, ProcessInfo{kExe, {kExe}},
                                             bustest::connection(QStringLiteral("projects-server")));
        server->construct();
    }
    void TearDown() override
    {
        server.reset();
        ProjectWindowTest::TearDown();
    }
    // vandrel-automation on the main window of this process.
    Outcome run(const QStringList &operations)
    {
        QProcess p;
        p.start(QStringLiteral(VANDREL_AUTOMATION_TOOL),
                QStringList{"--active", "Vandrel2000.Application", "get", "APPLICATIONWINDOW", ":"} + operations);
        EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "client did not finish";
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    // The last operation's result (the tool prints one line per operation).
    QString answer(const QStringList &operations)
    {
        const Outcome o = run(operations);
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        // section(-1) takes the text after the last newline, i.e. the result of the last
        // operation.
        return o.out.section(QLatin1Char('\n'), -1);
    }

    Application app;
    std::unique_ptr<ComServer> server;
};

}  // namespace

TEST_F(ProjectAutomationTest, ClientsReachTheWindowsByKeyAndAsActiveDocument)
{
    ASSERT_TRUE(open("Alpha"));
    ASSERT_TRUE(open("Bebauungsplan Süd"));
    // The window opened last is the active document.
    EXPECT_EQ(answer({"get", "ACTIVEDOCUMENT", ":", "get", "TESTSTRING"}), "Ich bin das Projekt Bebauungsplan Süd");
    EXPECT_EQ(answer({"get", "OPENPROJECTS", ":", "get", "Count"}), "2");
    const struct {
        const char *key;
        const char *member;
        QString result;
    } items[] = {
        {"alpha", "Z_PFAD", "/plan/alpha/CAD/"},
        {"ALPHA", "M_PFAD", "/plan/alpha/MULTIMEDIA/"},
        {"bebauungsplan süd", "TESTSTRING", "Ich bin das Projekt Bebauungsplan Süd"},  // brought into key form
        {"BEBAUUNGSPLAN_SUED", "S_PFAD", "/plan/sued/SACHDATEN/"},
    };
    for (const auto &item : items)
        EXPECT_EQ(answer({"get", "OPENPROJECTS", ":", "call", "Item", item.key, ":", "get", item.member}), item.result)
            << item.key;
    // An unknown key answers NIL with exit code 0, not an error.
    EXPECT_EQ(answer({"get", "OPENPROJECTS", ":", "call", "Item", "Gamma"}), "NIL");

    // Once every window is closed there is no active document.
    shell()->CLOSEPROJEKT();
    window("Alpha")->EndWindow();
    settle();
    EXPECT_EQ(answer({"get", "ACTIVEDOCUMENT"}), "NIL");
    EXPECT_EQ(answer({"get", "OPENPROJECTS", ":", "get", "Count"}), "0");
    const Outcome gone = run({"get", "ACTIVEDOCUMENT", ":", "get", "TESTSTRING"});
    // A member asked of NIL makes the tool fail.
    EXPECT_NE(gone.exitCode, 0);
}

TEST_F(ProjectAutomationTest, AnObjectKeptAfterTheWindowIsGoneRaisesAClearError)
{
    WDTAPM *alpha = open("Alpha");
    ASSERT_TRUE(alpha);
    bus::ClientOptions options;
    // A connection of its own, so this client talks to the server in this process over the bus.
    options.connection = bustest::connection(QStringLiteral("projects-client"));
    const auto vdr = bus::GetActiveObject(QStringLiteral("Vandrel2000.Application"), options);
    const auto main = vdr->get(QStringLiteral("APPLICATIONWINDOW")).objectAs<bus::RemoteObject>();
    ASSERT_TRUE(main);
    const auto document = main->get(QStringLiteral("ACTIVEDOCUMENT")).objectAs<bus::RemoteObject>();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->get(QStringLiteral("TESTSTRING")), Value("Ich bin das Projekt Alpha"));

    // The remote object is still held after its window closes.
    alpha->EndWindow();
    settle();
    // Known and unknown members alike raise the same server error, not a missing-member error.
    for (const char *member : {"TESTSTRING", "Z_PFAD", "KEINMITGLIED"}) {
        try {
            document->get(QString::fromLatin1(member));
            ADD_FAILURE() << member << " answered";
        } catch (const bus::AutomationError &e) {
            EXPECT_EQ(e.kind(), bus::AutomationError::Kind::Server) << member;
            EXPECT_EQ(e.description(), "Das Projektfenster ist geschlossen.") << member;
        }
    }
    // The main window no longer reports an active document.
    EXPECT_TRUE(main->get(QStringLiteral("ACTIVEDOCUMENT")).isNil());
}
