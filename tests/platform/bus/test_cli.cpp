// The command-line clients against servers that the test runs itself.

#include "bustest.h"
#include "platform/bus/automationserver.h"
#include "platform/bus/dde.h"
#include "sampleobject.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>

namespace bus = platform::bus;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a tool while this process keeps serving its bus calls.
Outcome run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "tool did not finish";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Whether a test server says line next.
bool saysLine(QProcess &server, const char *line)
{
    return bustest::waitFor([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }) &&
           server.readLine() == QByteArray(line) + '\n';
}

class Server : public bus::DdeServer {
public:
    using DdeServer::DdeServer;
    QString last;
    QString value;

protected:
    bool executeRequest(const bus::DdeEvent &e) override
    {
        last = e.data;
        return true;
    }
    std::optional<QString> dataRequest(const bus::DdeEvent &e) override
    {
        if (e.item.compare(QLatin1String("LAST"), Qt::CaseInsensitive) == 0)
            return last;
        if (e.item.compare(QLatin1String("WERT"), Qt::CaseInsensitive) == 0)
            return value;
        return std::nullopt;
    }
    bool dataUpdate(const bus::DdeEvent &e) override
    {
        value = e.data;
        return true;
    }
};

TEST(Cli, VandrelDde)
{
    Server server(QStringLiteral("Grünzug Süd"), bustest::connection(QStringLiteral("cli-dde")));
    ASSERT_TRUE(server.isRunning());
    server.addTopic(bus::DdeTopic(QStringLiteral("FLAECHEN")));
    const QString tool = QStringLiteral(VANDREL_DDE_TOOL);

    const Outcome ok = run(tool, {QStringLiteral("grünzug süd"), QStringLiteral("flaechen"), QStringLiteral("execute"),
                              QStringLiteral("INIT|Plan 1|2|FL"), QStringLiteral("poke"), QStringLiteral("wert"),
                              QStringLiteral("1234.50"), QStringLiteral("request"), QStringLiteral("WERT"),
                              QStringLiteral("request"), QStringLiteral("last")});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, QStringLiteral("1234.50\nINIT|Plan 1|2|FL\n"));

    const struct {
        QStringList args;
        int exitCode;
        const char *out;
    } failures[] = {
        {{QStringLiteral("Nobody"), QStringLiteral("SYSTEM"), QStringLiteral("request"), QStringLiteral("X")}, 2, ""},
        {{QStringLiteral("Grünzug Süd"), QStringLiteral("LINK"), QStringLiteral("execute"), QStringLiteral("X")}, 3,
         ""},
        {{QStringLiteral("Grünzug Süd"), QStringLiteral("FLAECHEN"), QStringLiteral("request"),
          QStringLiteral("LAST"), QStringLiteral("request"), QStringLiteral("SATZ")},
         4, "INIT|Plan 1|2|FL\n"},
        {{QStringLiteral("Grünzug Süd"), QStringLiteral("FLAECHEN"), QStringLiteral("poke"), QStringLiteral("X")}, 1,
         ""},
        {{QStringLiteral("Grünzug Süd")}, 1, ""},
    };
    for (const auto &f : failures) {
        const Outcome r = run(tool, f.args);
        EXPECT_EQ(r.exitCode, f.exitCode) << f.args.join(' ').toStdString();
        EXPECT_EQ(r.out, QString::fromUtf8(f.out)) << f.args.join(' ').toStdString();
    }
}

TEST(Cli, VandrelAutomation)
{
    const bus::ClassId clsid = bus::ClassId::fromString(QStringLiteral("{2DAE3F40-5162-4374-A586-97A8B9CADBEC}"));
    bustest::TemporaryRegistry registry;
    ASSERT_TRUE(bustest::writeClassesRoot(QStringLiteral("BusTest.Cli\\CLSID"), clsid.toString()));
    bus::AutomationServer server(clsid, std::make_shared<bustest::Sample>(),
                                 bustest::connection(QStringLiteral("cli-automation")));
    ASSERT_TRUE(server.start());
    const QString tool = QStringLiteral(VANDREL_AUTOMATION_TOOL);
    const QString child = server.classId().objectPath() + QStringLiteral("/1");

    const struct {
        QStringList args;
        int exitCode;
        QString out;
        const char *err;
    } cases[] = {
        {{"--active", "BusTest.Cli", "get", "name", ":", "put", "COUNTER", "int:7", ":", "get", "counter"},
         0,
         "Sample\n7\n7\n",
         ""},
        {{"BusTest.Cli", "call", "MakeChild", "Kind", ":", "get", "NAME"}, 0, "object " + child + "\nKind\n", ""},
        {{"--clsid", clsid.toString(), "call", "echo", "date:20240229", ":", "call", "echo", "bool:true", ":", "call",
          "echo", "nil:", ":", "call", "echo", "str:int:5", ":", "call", "add", "int:2", "num:0.5", ":", "call",
          "echo", "C:\\a|b"},
         0,
         "29.02.2024\n.T.\nNIL\nint:5\n2.5\nC:\\a|b\n",
         ""},
        {{"--active", "BusTest.Cli", "members"}, 0, bustest::Sample().memberNames().join('\n') + '\n', ""},
        {{"--active", "BusTest.Cli", "call", "Fail", "Kaputt"}, 3, "", "Sample: Kaputt"},
        {{"--active", "BusTest.Cli", "get", "Unknown"}, 2, "", "OLE Automation Client: Unknown member Unknown"},
        {{"--active", "BusTest.None", "get", "Name"}, 2, "", "OLE Automation Client: Invalid class string"},
        {{"--active", "BusTest.Cli", "call", "Echo", "int:x"}, 1, "", "not a valid argument: int:x"},
        {{"--active", "BusTest.Cli", "put", "Counter"}, 1, "", "usage"},
    };
    for (const auto &c : cases) {
        const Outcome r = run(tool, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    // Every client has gone: nothing stays held.
    EXPECT_TRUE(bustest::waitFor([&] { return server.clientCount() == 0 && server.heldObjectCount() == 0; }));
}

// A call that waits on a box in the program (here: until the client has
// given up) is said in one line after the client's timeout, with the exit
// status of any other failure.
TEST(Cli, ACallThatGetsNoAnswerInTimeIsSaidInOneLine)
{
    QProcess client;
    const auto clientEnded = [&client] { return client.state() == QProcess::NotRunning; };

    class Waiting : public bus::DdeServer {
    public:
        using DdeServer::DdeServer;
        std::function<bool()> until;

    protected:
        bool executeRequest(const bus::DdeEvent &) override { return bustest::waitFor(until); }
    };
    Waiting dde(QStringLiteral("Wartet"), bustest::connection(QStringLiteral("cli-waiting-dde")));
    ASSERT_TRUE(dde.isRunning());
    dde.addTopic(bus::DdeTopic(QStringLiteral("SYSTEM")));
    dde.until = clientEnded;

    class Box final : public bus::AutomationObject {
    public:
        explicit Box(std::function<bool()> until)
        {
            addMethod(QStringLiteral("ShowMessage"), [until](const std::vector<platform::Value> &) {
                return platform::Value(bustest::waitFor(until));
            });
        }
        platform::Symbol className() const override { return platform::Symbol("BOX"); }
    };
    const bus::ClassId clsid = bus::ClassId::fromString(QStringLiteral("{8C0D3E52-71A4-4B9E-9F16-2A5B7C3D9E41}"));
    bustest::TemporaryRegistry registry;
    ASSERT_TRUE(bustest::writeClassesRoot(QStringLiteral("BusTest.Box\\CLSID"), clsid.toString()));
    bus::AutomationServer automation(clsid, std::make_shared<Box>(clientEnded),
                                     bustest::connection(QStringLiteral("cli-waiting-automation")));
    ASSERT_TRUE(automation.start());

    const struct {
        QString tool;
        QStringList args;
        int exitCode;
        const char *err;
    } cases[] = {
        {QStringLiteral(VANDREL_DDE_TOOL),
         {"--timeout", "1", "Wartet", "SYSTEM", "execute", "INFO|Hallo"},
         5,
         "vandrel-dde: The program did not answer within 1 second; a box in the program may be waiting for the "
         "user\n"},
        {QStringLiteral(VANDREL_AUTOMATION_TOOL),
         {"--active", "--timeout", "2", "BusTest.Box", "call", "ShowMessage", "INFO", "Hallo"},
         2,
         "OLE Automation Client: The program did not answer within 2 seconds; a box in the program may be waiting "
         "for the user\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        client.start(c.tool, c.args);
        ASSERT_TRUE(bustest::waitFor(clientEnded)) << "the client did not give up";
        EXPECT_EQ(client.exitCode(), c.exitCode);
        EXPECT_EQ(client.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(client.readAllStandardError().toStdString(), c.err);
    }
}

// A program that is starting serves nothing yet. The clients say so, in
// their own lines only (no box can be the cause), with their usual exit
// status, and are served once the start is over. The quick failures run many
// times: Qt printed lines of its own at a client's exit in some runs only.
TEST(Cli, CallsWhileTheProgramIsStartingSaySo)
{
    const bus::ClassId clsid = bus::ClassId::fromString(QStringLiteral("{5F1C7A93-2B4D-4E8A-B6C0-93D2E1F4A857}"));
    bustest::TemporaryRegistry registry;
    ASSERT_TRUE(bustest::writeClassesRoot(QStringLiteral("BusTest.Slow\\CLSID"), clsid.toString()));
    bustest::app();  // before the process, whose output comes through the event loop
    QProcess server;
    server.start(QStringLiteral(BUS_TEST_SERVER), {"--clsid", clsid.toString(), "--slow-start", "Langsam"});
    const auto said = [&server](const char *line) { return saysLine(server, line); };
    ASSERT_TRUE(said("starting"));

    const QString dde = QStringLiteral(VANDREL_DDE_TOOL);
    const QString automation = QStringLiteral(VANDREL_AUTOMATION_TOOL);
    const char kUnserved[] = "{9A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D}";
    const struct {
        bool started;
        int runs;
        QString tool;
        QStringList args;
        int exitCode;
        const char *out;
        std::string err;
    } cases[] = {
        {false, 1, dde, {"Langsam", "SYSTEM", "request", "STATUS"}, 2, "",
         "vandrel-dde: The DDE service Langsam is not running; the program is still starting\n"},
        {false, 1, automation, {"--active", "--clsid", kUnserved, "get", "Name"}, 2, "",
         std::string("OLE Automation Client: Operation unavailable: no server of the class ") + kUnserved +
             " is running; the program is still starting\n"},
        {false, 1, automation, {"--active", "--timeout", "1", "BusTest.Slow", "get", "Name"}, 2, "",
         "OLE Automation Client: The program is still starting and did not answer within 1 second\n"},
        {false, 1, automation, {"--timeout", "2", "BusTest.Slow", "call", "Echo", "x"}, 2, "",
         "OLE Automation Client: The program is still starting and did not answer within 2 seconds\n"},
        {true, 1, dde, {"--timeout", "1", "Langsam", "SYSTEM", "request", "STATUS"}, 0, "bereit\n", ""},
        {true, 1, automation, {"--active", "--timeout", "1", "BusTest.Slow", "call", "Echo", "x"}, 0, "x\n", ""},
        // Once nobody is starting, what nobody serves is just not running.
        {true, 30, dde, {"Niemand", "SYSTEM", "request", "STATUS"}, 2, "",
         "vandrel-dde: The DDE service Niemand is not running\n"},
        {true, 30, automation, {"--active", "--clsid", kUnserved, "get", "Name"}, 2, "",
         std::string("OLE Automation Client: Operation unavailable: no server of the class ") + kUnserved +
             " is running\n"},
    };
    bool started = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        if (c.started && !started) {
            server.write("go\n");
            ASSERT_TRUE(said("started"));
            started = true;
        }
        for (int run = 0; run < c.runs; ++run) {
            const Outcome r = ::run(c.tool, c.args);
            EXPECT_EQ(r.exitCode, c.exitCode);
            EXPECT_EQ(r.out.toStdString(), c.out);
            EXPECT_EQ(r.err.toStdString(), c.err) << "run " << run + 1;
            if (r.err.toStdString() != c.err)
                break;
        }
    }
    // The server's own end is not under test; a loaded machine may take long.
    server.terminate();
    if (!server.waitForFinished(30000)) {
        server.kill();
        server.waitForFinished();
    }
}

// Many clients wait for a program's start, whose first answers come late:
// each still ends by its own timeout, which counts for all its calls
// together, with the line of a program that is still starting. The server
// answers the first calls when the clients have used up much of their time,
// and ends its start after their timeout, but before a fresh timeout for
// their second calls would be over.
TEST(Cli, ManyClientsWaitingForAStartEachKeepTheirTimeout)
{
    const bus::ClassId clsid = bus::ClassId::fromString(QStringLiteral("{6A2D8B04-3C5E-4F9B-A7D1-04E3F2A5B968}"));
    bustest::TemporaryRegistry registry;
    ASSERT_TRUE(bustest::writeClassesRoot(QStringLiteral("BusTest.Late\\CLSID"), clsid.toString()));
    bustest::app();
    QProcess server;
    server.start(QStringLiteral(BUS_TEST_SERVER),
                 {"--clsid", clsid.toString(), "--slow-start", "Spaeter", "--early", "Frueh"});
    const auto said = [&server](const char *line) { return saysLine(server, line); };
    ASSERT_TRUE(said("starting"));

    // A client's time begins before it joins the bus, so once all have
    // joined, none has more than the timeout left.
    const QDBusConnection watcher = bustest::connection(QStringLiteral("cli-late-watcher"));
    const auto processes = [&watcher] { return watcher.interface()->registeredServiceNames().value(); };
    const QStringList before = processes();
    constexpr int kTimeoutMs = 4000;
    const int kClients = 15;
    struct Client {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        bool dde = false;
    };
    std::vector<Client> clients(kClients);
    for (int i = 0; i < kClients; ++i) {
        Client &c = clients[size_t(i)];
        c.dde = i % 2 == 1;
        if (c.dde)
            c.process->start(QStringLiteral(VANDREL_DDE_TOOL),
                             {"--timeout", QString::number(kTimeoutMs / 1000), "Frueh", "SYSTEM", "request", "STATUS"});
        else
            c.process->start(QStringLiteral(VANDREL_AUTOMATION_TOOL),
                             {"--active", "--timeout", QString::number(kTimeoutMs / 1000), "BusTest.Late", "call",
                              "Echo", "x"});
    }
    const auto joined = [&] {
        int count = 0;
        for (const QString &name : processes())
            count += name.startsWith(QLatin1Char(':')) && !before.contains(name) ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(bustest::waitFor([&] { return joined() >= kClients; }, 120000)) << joined() << " clients joined";
    QElapsedTimer sinceAllJoined;
    sinceAllJoined.start();
    const auto waitUntil = [&](int ms) { bustest::waitFor([&] { return sinceAllJoined.elapsed() >= ms; }, ms + 1000); };
    const auto allEnded = [&] {
        for (const Client &c : clients)
            if (c.process->state() != QProcess::NotRunning)
                return false;
        return true;
    };

    // The first calls are answered late in every client's time.
    waitUntil(kTimeoutMs * 5 / 8);
    server.write("serve\n");
    ASSERT_TRUE(said("served"));
    // The start ends once every client's time is over; a second call that
    // got a fresh timeout would be answered now.
    bustest::waitFor([&] { return allEnded() || sinceAllJoined.elapsed() >= kTimeoutMs * 5 / 4; }, kTimeoutMs * 2);
    server.write("go\n");
    EXPECT_TRUE(said("started"));
    ASSERT_TRUE(bustest::waitFor(allEnded, 60000));

    for (Client &c : clients) {
        SCOPED_TRACE(c.dde ? "vandrel-dde" : "vandrel-automation");
        EXPECT_EQ(c.process->exitCode(), c.dde ? 5 : 2);
        EXPECT_EQ(c.process->readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(c.process->readAllStandardError().toStdString(),
                  std::string(c.dde ? "vandrel-dde" : "OLE Automation Client") +
                      ": The program is still starting and did not answer within 4 seconds\n");
    }
    server.terminate();
    if (!server.waitForFinished(30000)) {
        server.kill();
        server.waitForFinished();
    }
}

// The calls on the bus that a monitor sees, to wait for a client's call to
// reach its server.
class CallMonitor {
public:
    // The calls that match rule; by default those to automation objects.
    explicit CallMonitor(const QString &rule = QStringLiteral("type='method_call',interface='org.vandrel.Automation'"))
    {
        monitor_.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--session"), rule});
        // It says that it lost its name once it monitors.
        ready_ = seen("member=NameLost");
    }
    ~CallMonitor()
    {
        monitor_.kill();
        monitor_.waitForFinished();
    }
    bool ready() const { return ready_; }
    // Waits until the monitor has printed a line holding text (after those
    // already waited for).
    bool seen(const QString &text)
    {
        bool found = false;
        bustest::waitFor([&] {
            while (!found && monitor_.canReadLine())
                found = QString::fromUtf8(monitor_.readLine()).contains(text);
            return found || monitor_.state() == QProcess::NotRunning;
        });
        return found;
    }

private:
    QProcess monitor_;
    bool ready_ = false;
};

// A client whose time runs out just as the program ends its start may look
// only once the start is over (on a busy machine; here the client is stopped
// across its timeout). A call that waited for the start and was answered at
// its end was kept waiting by the start, and the client says so. A call that
// went out during the start but then waits for a box after it blames the box.
TEST(Cli, AClientWhoseTimeRunsOutAsTheStartEndsTellsTheStartFromABox)
{
    const bus::ClassId clsid = bus::ClassId::fromString(QStringLiteral("{3B7E1D52-9A4C-4F08-B2D6-5C1E8A3F7D90}"));
    bustest::TemporaryRegistry registry;
    ASSERT_TRUE(bustest::writeClassesRoot(QStringLiteral("BusTest.Ending\\CLSID"), clsid.toString()));
    bustest::app();
    const QString seconds = testtime::secondsText(5);
    const std::string late =
        "OLE Automation Client: The program is still starting and did not answer within " + seconds.toStdString() +
        " seconds\n";
    const std::string box = "OLE Automation Client: The program did not answer within " + seconds.toStdString() +
                            " seconds; a box in the program may be waiting for the user\n";
    QTemporaryDir dir;
    const QString confirmed = dir.filePath(QStringLiteral("confirmed"));

    for (const bool boxAfterTheStart : {false, true}) {
        SCOPED_TRACE(boxAfterTheStart ? "a box after the start" : "answered at the start's end");
        QFile::remove(confirmed);
        CallMonitor monitor;
        ASSERT_TRUE(monitor.ready());
        QProcess server;
        server.start(QStringLiteral(BUS_TEST_SERVER), {"--clsid", clsid.toString(), "--slow-start", "Endend"});
        const auto said = [&server](const char *line) { return saysLine(server, line); };
        ASSERT_TRUE(said("starting"));
        const auto cleanup = qScopeGuard([&] {
            QFile(confirmed).open(QIODevice::WriteOnly);
            server.terminate();
            if (!server.waitForFinished(testtime::ms(30000)))
                server.kill();
            server.waitForFinished();
        });

        QProcess client;
        client.start(QStringLiteral(VANDREL_AUTOMATION_TOOL),
                     {"--active", "--timeout", seconds, "BusTest.Ending", "call", "Hold", confirmed});
        ASSERT_TRUE(monitor.seen("member=Attach")) << "the client's call did not come";
        // The client's time began before its call.
        QElapsedTimer sinceCall;
        sinceCall.start();
        const auto pastTimeout = [&] { return sinceCall.elapsed() > seconds.toInt() * 1000 + 200; };
        if (!boxAfterTheStart) {
            // Stopped with its call waiting, the client sleeps through its
            // timeout, during which the start answers the call and ends.
            ::kill(pid_t(client.processId()), SIGSTOP);
            ASSERT_TRUE(bustest::waitFor(pastTimeout, seconds.toInt() * 2000));
            server.write("serve\n");
            ASSERT_TRUE(said("served"));
            server.write("go\n");
            ASSERT_TRUE(said("started"));
            ::kill(pid_t(client.processId()), SIGCONT);
        } else {
            // The start answers the first call; the second goes out while the
            // program still starts, and waits for a box after the start.
            server.write("serve\n");
            ASSERT_TRUE(said("served"));
            ASSERT_TRUE(monitor.seen("member=Invoke")) << "the client's second call did not come";
            server.write("go\n");
            ASSERT_TRUE(said("started"));
        }
        ASSERT_TRUE(bustest::waitFor([&] { return client.state() == QProcess::NotRunning; }));
        EXPECT_EQ(client.exitCode(), 2);
        EXPECT_EQ(client.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(client.readAllStandardError().toStdString(), boxAfterTheStart ? box : late);
    }
}

// A registry of the test's own with a class whose server notes each start
// of it (its process id, a line of the file "starts"), runs the shell
// commands wait, as a program takes a while before it serves, and then
// becomes the test server.
class NotedServer {
public:
    bool registerAs(const QString &progId, const bus::ClassId &clsid, const QString &wait)
    {
        bustest::app();
        const QString server = file("server");
        QFile script(server);
        if (!script.open(QIODevice::WriteOnly) ||
            script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\n%2\nexec '%3' \"$@\"\n")
                             .arg(file("starts"), wait, QStringLiteral(BUS_TEST_SERVER))
                             .toUtf8()) < 0)
            return false;
        script.close();
        return QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
               bustest::writeClassesRoot(progId + QStringLiteral("\\CLSID"), clsid.toString()) &&
               bustest::writeClassesRoot(QStringLiteral("CLSID\\") + clsid.toString() +
                                             QStringLiteral("\\LocalServer32"),
                                         server + QStringLiteral(" --clsid ") + clsid.toString() +
                                             QStringLiteral(" /Automation"));
    }
    QString file(const char *name) const { return dir_.filePath(QLatin1String(name)); }
    // The process ids of the server's starts.
    QStringList starts() const
    {
        QFile started(file("starts"));
        if (!started.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(started.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    bustest::TemporaryRegistry registry_;
    QTemporaryDir dir_;
};

// Clients that create the object at once while no server runs share the one
// server the first of them starts, as they would on Windows, instead of each
// starting a program of its own.
TEST(Cli, ClientsThatCreateTheObjectAtOnceStartOneServer)
{
    NotedServer noted;
    ASSERT_TRUE(noted.registerAs(QStringLiteral("BusTest.Once"),
                                 bus::ClassId::fromString(QStringLiteral("{6F1D2C3B-4A5E-4F70-8B9C-0D1E2F3A4B5C}")),
                                 QStringLiteral("sleep 1")));
    const QString confirmed = noted.file("confirmed");

    CallMonitor monitor;
    ASSERT_TRUE(monitor.ready());
    const int count = 4;
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<QProcess>());
        clients.back()->start(QStringLiteral(VANDREL_AUTOMATION_TOOL),
                              {"BusTest.Once", "call", "Hold", confirmed, ":", "get", "ProcessId"});
    }
    const auto release = qScopeGuard([&] { QFile(confirmed).open(QIODevice::WriteOnly); });
    // Each keeps the server with a call until all have come: a server that
    // ended when its first client went would be started again.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(monitor.seen("member=Invoke")) << "client call " << i << " did not come";
    QFile(confirmed).open(QIODevice::WriteOnly);
    QStringList served;
    for (const auto &client : clients) {
        ASSERT_TRUE(bustest::waitFor([&] { return client->state() == QProcess::NotRunning; }));
        EXPECT_EQ(client->exitCode(), 0) << client->readAllStandardError().toStdString();
        served << QString::fromUtf8(client->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(1);
    }
    served.removeDuplicates();
    EXPECT_EQ(served.size(), 1) << served.join(u' ').toStdString();
    EXPECT_EQ(noted.starts().size(), 1) << "servers started";
}

// A client that started the server and ended before the server served
// (killed, as here, or its time ran out) leaves the start to that server:
// the next client waits for it instead of starting a second program.
TEST(Cli, AClientEndedWhileItsServerStartsLeavesTheStartToThatServer)
{
    const bus::ClassId clsid = bus::ClassId::fromString(QStringLiteral("{0C4D8E2A-7B19-4E63-9F05-A2B8C6D4E1F7}"));
    NotedServer noted;
    const QString go = noted.file("go");
    ASSERT_TRUE(noted.registerAs(QStringLiteral("BusTest.Orphan"), clsid,
                                 QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done").arg(go)));
    const auto release = qScopeGuard([&] { QFile(go).open(QIODevice::WriteOnly); });
    const QStringList call{"BusTest.Orphan", "get", "ProcessId"};

    QProcess first;
    first.start(QStringLiteral(VANDREL_AUTOMATION_TOOL), call);
    ASSERT_TRUE(bustest::waitFor([&] { return noted.starts().size() == 1; })) << "the server was not started";
    first.kill();
    ASSERT_TRUE(first.waitForFinished(testtime::ms(30000)));

    // The next client looks for the server before it takes the lock and once
    // it has it, and then again as it waits: for the server it started (the
    // fault) or for the one started before.
    CallMonitor lookups(QStringLiteral("type='method_call',member='GetNameOwner',arg0='%1'").arg(clsid.busName()));
    ASSERT_TRUE(lookups.ready());
    QProcess second;
    second.start(QStringLiteral(VANDREL_AUTOMATION_TOOL), call);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(lookups.seen(QStringLiteral("member=GetNameOwner"))) << "look " << i << " did not come";
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(bustest::waitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const QStringList started = noted.starts();
    EXPECT_EQ(started.size(), 1) << "servers started: " << started.join(u' ').toStdString();
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()).trimmed().toStdString(), started.value(0).toStdString());
}

}  // namespace
