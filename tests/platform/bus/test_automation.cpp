// Automation over a private session bus: an in-process server on a connection
// of its own, clients on another, and a server program that CreateObject starts.

#include "bustest.h"
#include "platform/bus/automationclient.h"
#include "platform/bus/automationserver.h"
#include "platform/bus/buscall.h"
#include "platform/bus/classes.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "sampleobject.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

namespace bus = platform::bus;
using platform::Value;
using bus::AutomationError;

namespace {

const bus::ClassId kSampleClass = bus::ClassId::fromString(QStringLiteral("{0B8C1D2E-3F40-4152-8364-75869708A9BA}"));
const bus::ClassId kProgramClass = bus::ClassId::fromString(QStringLiteral("{1C9D2E3F-4051-4263-9475-8697A8B9CADB}"));

// Equal values, arrays compared element by element.
bool same(const Value &a, const Value &b)
{
    if (a.isArray() && b.isArray()) {
        const auto x = a.toArray();
        const auto y = b.toArray();
        if (x->size() != y->size())
            return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!same((*x)[i], (*y)[i]))
                return false;
        return true;
    }
    return a == b && a.type() == b.type();
}

class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<bus::AutomationServer>(kSampleClass, sample, serverBus);
        server->setExceptionSource(QStringLiteral("Testserver"));
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        options.connection = clientBus;
    }

    AutomationError errorOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AutomationError &e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return AutomationError::client(QString());
    }

    QDBusConnection serverBus = bustest::connection(QStringLiteral("auto-server"));
    QDBusConnection clientBus = bustest::connection(QStringLiteral("auto-client"));
    std::shared_ptr<bustest::Sample> sample = std::make_shared<bustest::Sample>();
    std::unique_ptr<bus::AutomationServer> server;
    bus::ClientOptions options;
};

TEST_F(AutomationTest, PropertiesAndMethodsByNameWithoutCase)
{
    const auto app = bus::attachClass(kSampleClass, options);
    EXPECT_EQ(app->get(QStringLiteral("name")), Value("Sample"));
    EXPECT_EQ(app->put(QStringLiteral("COUNTER"), 41), Value(41));
    EXPECT_EQ(app->get(QStringLiteral("counter")), Value(41));
    EXPECT_EQ(sample->get(QStringLiteral("Counter")), Value(41));
    EXPECT_EQ(app->call(QStringLiteral("ADD"), {1, 2.5}), Value(3.5));
    EXPECT_EQ(app->get(QStringLiteral("add"), {1, 1}), Value(2));
    EXPECT_EQ(app->memberNames().first(), QStringLiteral("Name"));
}

TEST_F(AutomationTest, ValuesTravelWithTheirTypes)
{
    const auto app = bus::attachClass(kSampleClass, options);
    const std::vector<Value> values{
        Value(),
        true,
        false,
        0,
        -7,
        qint64(1) << 40,
        1.5,
        "",
        "Grünzug Süd ß € \"|\\",
        QDate(2024, 2, 29),
        Value(platform::Date{}),
        Value::array({1, "a", Value::array({Value(), true, QDate(1999, 12, 31)})}),
        Value::array(),
    };
    for (const Value &v : values)
        EXPECT_TRUE(same(app->call(QStringLiteral("Echo"), {v}), v)) << v.debugString().toStdString();
    // Texts that a D-Bus string cannot hold come through unchanged too.
    for (const QString &odd : {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString(QChar(0xD800)),
                               QStringLiteral("x") + QChar(0xDC00)})
        EXPECT_EQ(app->call(QStringLiteral("Echo"), {odd}), Value(odd));
    // A symbol arrives as its name; a code block cannot travel.
    EXPECT_EQ(app->call(QStringLiteral("Echo"), {platform::Symbol("abc")}), Value("ABC"));
    const AutomationError e =
        errorOf([&] { app->call(QStringLiteral("Echo"), {Value::block([](const auto &) { return Value(); })}); });
    EXPECT_EQ(e.kind(), AutomationError::Kind::Client);
}

TEST_F(AutomationTest, ReturnedObjectsAreCalledAndReleased)
{
    const auto app = bus::attachClass(kSampleClass, options);
    {
        const Value child = app->call(QStringLiteral("MakeChild"), {"Kind"});
        const auto remote = child.objectAs<bus::RemoteObject>();
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->get(QStringLiteral("NAME")), Value("Kind"));
        EXPECT_EQ(bustest::Child::alive, 1);
        EXPECT_EQ(server->heldObjectCount(), 1);
        // Passed back, the path names the server's own object again.
        EXPECT_EQ(app->call(QStringLiteral("NameOf"), {child}), Value("Kind"));
        // The same object reaches the client as the same object.
        const Value self1 = app->call(QStringLiteral("Self"));
        const Value self2 = app->get(QStringLiteral("Self"));
        EXPECT_EQ(self1, self2);
        EXPECT_EQ(self1.objectAs<bus::RemoteObject>(), app);
    }
    // The client let the child go: the server does too.
    EXPECT_TRUE(bustest::waitFor([&] { return server->heldObjectCount() == 0; }));
    EXPECT_EQ(bustest::Child::alive, 0);
    EXPECT_EQ(app->get(QStringLiteral("Name")), Value("Sample"));  // the root stays

    // Destroy() releases at once; the empty shell refuses calls.
    const auto child = app->call(QStringLiteral("MakeChild"), {"B"}).objectAs<bus::RemoteObject>();
    const QString path = child->path();
    child->Destroy();
    EXPECT_EQ(errorOf([&] { child->get(QStringLiteral("Name")); }).kind(), AutomationError::Kind::Client);
    EXPECT_TRUE(bustest::waitFor([&] { return bustest::Child::alive == 0; }));
}

TEST_F(AutomationTest, ObjectsOfAClientThatDiesAreReleased)
{
    QProcess client;
    client.start(QStringLiteral(BUS_TEST_SERVER), {QStringLiteral("--hold-child"), kSampleClass.toString()});
    ASSERT_TRUE(bustest::waitFor([&] {
        return client.canReadLine() || client.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(client.readLine(), QByteArray("holding\n"));
    EXPECT_EQ(server->clientCount(), 1);
    EXPECT_EQ(server->heldObjectCount(), 1);
    EXPECT_EQ(bustest::Child::alive, 1);
    // The client program ends without giving anything back.
    client.kill();
    EXPECT_TRUE(bustest::waitFor([&] { return server->clientCount() == 0; }));
    EXPECT_EQ(server->heldObjectCount(), 0);
    EXPECT_EQ(bustest::Child::alive, 0);
}

TEST_F(AutomationTest, ErrorsOfTheClientLayerAndExceptionsOfTheServer)
{
    const auto app = bus::attachClass(kSampleClass, options);
    const struct {
        std::function<void()> call;
        AutomationError::Kind kind;
        const char *subsystem;
        const char *description;
    } cases[] = {
        {[&] { app->get(QStringLiteral("Nothing")); }, AutomationError::Kind::Client, "OLE Automation Client",
         "Unknown member Nothing"},
        {[&] { app->put(QStringLiteral("Name"), "x"); }, AutomationError::Kind::Client, "OLE Automation Client",
         "The property Name is read-only"},
        {[&] { app->call(QStringLiteral("Add"), {1}); }, AutomationError::Kind::Client, "OLE Automation Client",
         "Add takes two numbers"},
        {[&] { app->call(QStringLiteral("Fail"), {"Zeichnung gesperrt"}); }, AutomationError::Kind::Server, "Sample",
         "Zeichnung gesperrt"},
        {[&] { app->call(QStringLiteral("Crash")); }, AutomationError::Kind::Server, "Testserver",
         "broken invariant"},
    };
    for (const auto &c : cases) {
        const AutomationError e = errorOf(c.call);
        EXPECT_EQ(e.kind(), c.kind) << c.description;
        EXPECT_EQ(e.subsystem(), QString::fromUtf8(c.subsystem));
        EXPECT_EQ(e.description(), QString::fromUtf8(c.description));
        EXPECT_FALSE(e.serverGone()) << c.description;
    }
    server->stop();
    // The object is no longer served, though its process is still there.
    const AutomationError stopped = errorOf([&] { app->get(QStringLiteral("Name")); });
    EXPECT_EQ(stopped.kind(), AutomationError::Kind::Client);
    EXPECT_TRUE(stopped.serverGone()) << stopped.what();
    EXPECT_EQ(errorOf([&] { bus::attachClass(kSampleClass, options); }).kind(), AutomationError::Kind::Client);
}

TEST_F(AutomationTest, AModalBoxInAMemberDoesNotBlockOtherClients)
{
    bus::ClientOptions otherOptions;
    otherOptions.connection = bustest::connection(QStringLiteral("auto-other"));
    const auto caller = bus::attachClass(kSampleClass, options);
    const auto other = bus::attachClass(kSampleClass, otherOptions);
    // The member waits in a nested loop, as a modal box does, until the other
    // client's call has been served meanwhile.
    Value seen;
    sample->addMethod(QStringLiteral("ShowBox"), [&](const std::vector<Value> &) {
        QTimer::singleShot(0, [&] { seen = other->get(QStringLiteral("Name")); });
        EXPECT_TRUE(bustest::waitFor([&] { return !seen.isNil(); }));
        return Value("closed");
    });
    EXPECT_EQ(caller->call(QStringLiteral("ShowBox")), Value("closed"));
    EXPECT_EQ(seen, Value("Sample"));
}

TEST_F(AutomationTest, CallsWhileABoxOfAnotherCallWaitsAreRefusedAsBusyByTheClientLayer)
{
    bus::ClientOptions otherOptions;
    otherOptions.connection = bustest::connection(QStringLiteral("auto-other"));
    const auto caller = bus::attachClass(kSampleClass, options);
    const auto other = bus::attachClass(kSampleClass, otherOptions);
    std::optional<AutomationError> refused;
    bool done = false;
    sample->addMethod(QStringLiteral("ShowBox"), [&](const std::vector<Value> &) {
        const platform::ModalScope box;
        QTimer::singleShot(0, [&] {
            refused = errorOf([&] { other->get(QStringLiteral("Name")); });
            done = true;
        });
        EXPECT_TRUE(bustest::waitFor([&] { return done; }));
        return Value("closed");
    });
    EXPECT_EQ(caller->call(QStringLiteral("ShowBox")), Value("closed"));
    // An error of the client layer: the program's guarded host calls try
    // again silently until their 60 seconds are over.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), AutomationError::Kind::Client);
    EXPECT_EQ(refused->subsystem(), QString::fromLatin1(AutomationError::kClientSubsystem));
    EXPECT_TRUE(refused->description().contains(QStringLiteral("busy"))) << refused->what();
    EXPECT_FALSE(refused->serverGone());
    EXPECT_EQ(other->get(QStringLiteral("Name")), Value("Sample"));
}

TEST_F(AutomationTest, TheServerEndingInsideACallIsAnErrorOfTheClientLayer)
{
    const auto app = bus::attachClass(kSampleClass, options);
    sample->addMethod(QStringLiteral("Quit"), [&](const std::vector<Value> &) {
        server.reset();
        return Value(true);
    });
    for (const auto &call : std::initializer_list<std::function<void()>>{
             [&] { app->call(QStringLiteral("Quit")); }, [&] { app->get(QStringLiteral("Name")); }}) {
        const AutomationError e = errorOf(call);
        EXPECT_EQ(e.kind(), AutomationError::Kind::Client);
        EXPECT_TRUE(e.serverGone()) << e.what();
    }
}

TEST_F(AutomationTest, CallersOfAnotherUserAreRefused)
{
    server->setCallerGuard(bus::CallerGuard(&bus::CallerGuard::busLookup, uint(::geteuid()) + 1));
    const AutomationError e = errorOf([&] { bus::attachClass(kSampleClass, options); });
    EXPECT_EQ(e.kind(), AutomationError::Kind::Client);
    EXPECT_EQ(server->clientCount(), 0);
}

TEST_F(AutomationTest, AServerOfAnotherUserCountsAsAbsent)
{
    // A server of our own user is accepted as the bus daemon reports it.
    EXPECT_EQ(bus::trustedOwner(clientBus, kSampleClass.busName()), serverBus.baseService());
    {
        bustest::ForeignOwners foreign;
        const AutomationError attached = errorOf([&] { bus::attachClass(kSampleClass, options); });
        EXPECT_EQ(attached.kind(), AutomationError::Kind::Client);
        EXPECT_TRUE(attached.description().contains(QStringLiteral("no server"))) << attached.what();
        // Starting a server would be of no use: it could not take the name.
        const AutomationError created = errorOf([&] { bus::createClass(kSampleClass, options); });
        EXPECT_TRUE(created.description().contains(QStringLiteral("another user"))) << created.what();
        EXPECT_EQ(server->clientCount(), 0);
        ASSERT_EQ(foreign.logged.size(), 1) << foreign.logged.join(u'\n').toStdString();
        EXPECT_TRUE(foreign.logged.first().contains(kSampleClass.busName()));
    }
    EXPECT_EQ(bus::attachClass(kSampleClass, options)->get(QStringLiteral("Name")), Value("Sample"));
}

// Classes registered in a registry store of the test's own.
class ClassRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { options.connection = bustest::connection(QStringLiteral("auto-creator")); }

    void registerProgram(const QString &progId, const QString &command)
    {
        ASSERT_TRUE(bustest::writeClassesRoot(progId + QStringLiteral("\\CLSID"), kProgramClass.toString()));
        ASSERT_TRUE(bustest::writeClassesRoot(
            QStringLiteral("CLSID\\") + kProgramClass.toString() + QStringLiteral("\\LocalServer32"), command));
    }
    QString programCommand(const QString &program = QStringLiteral(BUS_TEST_SERVER)) const
    {
        return program + QStringLiteral(" --clsid ") + kProgramClass.toString() + QStringLiteral(" /Automation");
    }
    bool programServes() const { return bus::hasOwner(options.connection, kProgramClass.busName()); }
    void waitUntilProgramEnded()
    {
        EXPECT_TRUE(bustest::waitFor([&] { return !programServes(); })) << "the test server did not end";
    }

    bustest::TemporaryRegistry registry;
    bus::ClientOptions options;
};

TEST_F(ClassRegistryTest, CreateObjectStartsTheRegisteredServerGetActiveObjectDoesNot)
{
    registerProgram(QStringLiteral("BusTest.Program"), programCommand());
    EXPECT_THROW(bus::GetActiveObject(QStringLiteral("BusTest.Program"), options), AutomationError);
    EXPECT_FALSE(programServes());

    {
        const auto app = bus::CreateObject(QStringLiteral("BusTest.Program"), options);
        const Value pid = app->get(QStringLiteral("ProcessId"));
        EXPECT_NE(pid, Value(qint64(QCoreApplication::applicationPid())));
        EXPECT_EQ(app->get(QStringLiteral("Automation")), Value(true));
        // Now it runs: both ways reach the same process.
        EXPECT_EQ(bus::GetActiveObject(QStringLiteral("BusTest.Program"), options)->get(QStringLiteral("ProcessId")),
                  pid);
        EXPECT_EQ(bus::CreateObject(QStringLiteral("BusTest.Program"), options)->get(QStringLiteral("ProcessId")),
                  pid);
    }
    // Started for automation, it ends when its last client has gone.
    waitUntilProgramEnded();
}

TEST_F(ClassRegistryTest, VersionIndependentProgIdAndPathsWithBlanks)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Vandrel Programme");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/bus test server");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BUS_TEST_SERVER), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(QStringLiteral(BUS_TEST_SERVER))));

    // "BusTest.Program" names its version through CurVer.
    ASSERT_TRUE(bustest::writeClassesRoot(QStringLiteral("BusTest.Program\\CurVer"), QStringLiteral("BusTest.Program.2")));
    for (const QString &command : {programCommand(copy), programCommand(QLatin1Char('"') + copy + QLatin1Char('"'))}) {
        registerProgram(QStringLiteral("BusTest.Program.2"), command);
        {
            const auto app = bus::CreateObject(QStringLiteral("BusTest.Program"), options);
            EXPECT_EQ(app->call(QStringLiteral("echo"), {"ok"}), Value("ok")) << command.toStdString();
        }
        waitUntilProgramEnded();
    }
}

TEST_F(ClassRegistryTest, CreateObjectFailures)
{
    const struct {
        const char *progId;
        QString command;  // empty: no LocalServer32
        bool registerClass;
    } cases[] = {
        {"BusTest.Unknown", {}, false},
        {"BusTest.NoServer", {}, true},
        {"BusTest.Missing", QStringLiteral("/nonexistent/vandrel /Automation"), true},
        {"BusTest.Quits", QStringLiteral("/bin/true /Automation"), true},
        {"..\\CLSID", {}, false},
    };
    for (const auto &c : cases) {
        const QString progId = QString::fromLatin1(c.progId);
        if (c.registerClass) {
            ASSERT_TRUE(bustest::writeClassesRoot(progId + QStringLiteral("\\CLSID"), kProgramClass.toString()));
            ASSERT_TRUE(bustest::writeClassesRoot(
                QStringLiteral("CLSID\\") + kProgramClass.toString() + QStringLiteral("\\LocalServer32"), c.command));
        }
        try {
            bus::CreateObject(progId, options);
            ADD_FAILURE() << c.progId;
        } catch (const AutomationError &e) {
            EXPECT_EQ(e.kind(), AutomationError::Kind::Client) << c.progId;
            EXPECT_EQ(e.subsystem(), QStringLiteral("OLE Automation Client"));
        }
    }
}

// A server whose process has ended cannot answer however long one waits:
// its objects and the errors of calls to them say so.
TEST_F(ClassRegistryTest, TheObjectsOfAServerWhoseProcessEndedSayItHasGone)
{
    registerProgram(QStringLiteral("BusTest.Program"), programCommand());
    const auto app = bus::CreateObject(QStringLiteral("BusTest.Program"), options);
    EXPECT_FALSE(app->serverGone());
    const qint64 pid = app->get(QStringLiteral("ProcessId")).toInteger();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(bustest::waitFor([&] { return app->serverGone(); }));
    try {
        app->get(QStringLiteral("Name"));
        ADD_FAILURE() << "a call reached an ended server";
    } catch (const AutomationError &e) {
        EXPECT_EQ(e.kind(), AutomationError::Kind::Client);
        EXPECT_TRUE(e.serverGone()) << e.what();
    }
}

TEST_F(ClassRegistryTest, AServerThatNeverServesIsGivenUpOnTheProgramsClock)
{
    registerProgram(QStringLiteral("BusTest.Hangs"), programCommand() + QStringLiteral(" --no-serve"));
    platform::FakeClock clock;
    clock.setStepPerRead(std::chrono::seconds(1));
    const platform::ScopedClock installed(clock);
    options.startTimeout = std::chrono::seconds(30);
    try {
        bus::CreateObject(QStringLiteral("BusTest.Hangs"), options);
        ADD_FAILURE() << "a server that never serves was accepted";
    } catch (const AutomationError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("in time"))) << e.what();
    }
    EXPECT_GE(clock.now(), std::chrono::milliseconds(std::chrono::seconds(30)));
}

}  // namespace
