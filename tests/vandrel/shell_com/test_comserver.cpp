// The program as automation server: registration, switches and the
// application object's properties, seen by a client over a private bus.

#include "platform/bus/automationclient.h"
#include "platform/bus/buscall.h"
#include "platform/bus/classes.h"
#include "platform/core/messages.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/shell/comserver.h"

#include <QFile>
#include <gtest/gtest.h>

namespace bus = platform::bus;
using platform::MessageKind;
using platform::Value;
using vandrel::ComServer;

namespace {

// Runs a ComServer against a temporary registry and a private bus connection and checks it as
// clients and the registry see it. start builds the server from the fake application, a process
// description (executable plus switches) and the server connection, then calls construct, which
// registers the server and handles the switches. The tests then read the registry keys with
// classesRootDefault, the boxes gathered in messages and the quit count of FakeApplication. The
// later tests open a second connection, reach the application object by ProgID and read and write
// its properties.
const QString kExe = QStringLiteral("/opt/vandrel/bin/vandrel");

// Automation object handed to the fake as its main window, so that APPLICATIONWINDOW can be
// followed to a real object with one readable property.
class Window final : public bus::AutomationObject {
public:
    Window() { addProperty(QStringLiteral("AKTIVESPROJEKT"), [] { return Value("Neue Siedlung"); }); }
    platform::Symbol className() const override { return platform::Symbol("MYSHELLWINDOW"); }
};

// Records what the server asks of the application instead of doing it; window starts nil, so
// APPLICATIONWINDOW is nil until a test sets it.
class FakeApplication final : public vandrel::ApplicationState {
public:
    Value window;
    bool windowVisible = false;
    int quits = 0;
    Value mainWindow() const override { return window; }
    void setMainWindowVisible(bool visible) override { windowVisible = visible; }
    // Ends in "/", while the registered command carries it without the slash.
    QString home = QStringLiteral("/data/Planung/ZOD/");
    QString programDirectory() const override { return home; }
    // Counted so the tests can check that a registration switch ends the program once.
    void quitApplication() override { ++quits; }
};

// Registered means the ProgID's CLSID key has a non-empty default value.
bool registered()
{
    return !bus::classesRootDefault(QStringLiteral("Vandrel2000.Application\\CLSID")).isEmpty();
}

class ComServerTest : public ::testing::Test {
protected:
    std::unique_ptr<ComServer> start(const QStringList &switches, const QString &exe = kExe)
    {
        // The argument list starts with the executable itself, followed by the switches.
        auto server = std::make_unique<ComServer>(app, vandrel::ProcessInfo{exe, QStringList{exe} + switches},
                                                  serverBus);
        // Registration and switch handling happen here, so everything the tests check is settled
        // when start returns.
        server->construct();
        return server;
    }
    // Each box becomes "caption|text", in the order recorded, so expected lists compare in order.
    QStringList boxes(MessageKind kind) const
    {
        QStringList texts;
        for (const auto &e : messages.entries())
            if (e.kind == kind)
                texts.append(e.caption + QLatin1Char('|') + e.text);
        return texts;
    }

    // Shared by the whole test; the loops that need an empty store per case make their own.
    bustest::TemporaryRegistry registry;
    platform::RecordingMessages messages;
    FakeApplication app;
    QDBusConnection serverBus = bustest::connection(QStringLiteral("com-server"));
};

TEST_F(ComServerTest, RegistrationWritesTheThirteenKeys)
{
    const auto server = start({});
    const QString id = vandrel::CLSID_VDR2000().toString();
    // The class id is pinned to this one literal value.
    EXPECT_EQ(id, QStringLiteral("{4E7A9C21-58D3-4B6F-A0E2-1D95C83F7B64}"));
    const QString cls = QStringLiteral("CLSID\\") + id;
    // Executable, "/Automation", then "--home" with the program directory minus its trailing
    // slash.
    const QString command = kExe + QStringLiteral(" /Automation --home /data/Planung/ZOD");
    const struct {
        QString key;
        QString value;
    } rows[] = {
        {"Vandrel2000.Application.15", "Vandrel2000-ActiveXServer"},
        {"Vandrel2000.Application.15\\CLSID", id},
        {"Vandrel2000.Application", "Vandrel2000-ActiveXServer"},
        {"Vandrel2000.Application\\CLSID", id},
        {"Vandrel2000.Application\\CurVer", "Vandrel2000.Application.15"},
        {cls, "Vandrel2000-ActiveXServer"},
        {cls + "\\LocalServer", command},
        {cls + "\\LocalServer32", command},
        {cls + "\\ProgID", "Vandrel2000.Application.15"},
        {cls + "\\VersionIndependentProgID", "Vandrel2000.Application"},
        {"APPID\\" + id, "Vandrel2000-ActiveXServer"},
        {"APPID\\VANDREL", ""},
        {"APPID\\VANDREL\\APPID", id},
    };
    // An empty expected value cannot tell an empty key from a missing one, which is why the
    // deletes below follow.
    for (const auto &row : rows)
        EXPECT_EQ(bus::classesRootDefault(row.key), row.value) << row.key.toStdString();
    // The key without a value exists: it cannot be deleted twice.
    EXPECT_TRUE(bus::deleteClassesRootKey(QStringLiteral("APPID\\VANDREL\\APPID")));
    EXPECT_TRUE(bus::deleteClassesRootKey(QStringLiteral("APPID\\VANDREL")));
    // The second delete fails, which shows the first one really removed the key.
    EXPECT_FALSE(bus::deleteClassesRootKey(QStringLiteral("APPID\\VANDREL")));

    // What a client's CreateObject reads of it.
    EXPECT_EQ(bus::clsidFromProgId(QStringLiteral("Vandrel2000.Application")), vandrel::CLSID_VDR2000());
    // Splits the registered line back into program and arguments, as a client that launches the
    // server does.
    const bus::ServerCommand start = bus::parseServerCommand(bus::localServerCommand(vandrel::CLSID_VDR2000()));
    EXPECT_EQ(start.program, kExe);
    EXPECT_EQ(start.arguments, (QStringList{"/Automation", "--home", "/data/Planung/ZOD"}));
    EXPECT_TRUE(boxes(MessageKind::Error).isEmpty());
}

// A program that a client starts from the server line opens the home of the
// program that registered, however its path is spelled.
TEST_F(ComServerTest, TheServerLineCarriesTheHome)
{
    // Paths with spaces, doubled blanks, quotes, a backslash, a tab and non-ASCII letters, so the
    // quoting of the line must survive every one.
    const struct {
        QString exe;
        QString home;
        QStringList switches;
    } cases[] = {
        {kExe, QStringLiteral("/home/anna/plan/ZOD/"), {}},
        {kExe, QStringLiteral("/home/anna/Pläne 2024/ZOD/"), {QStringLiteral("/REGSERVER")}},
        {QStringLiteral("/opt/my app/vandrel"), QStringLiteral("/srv/\"Neu\" und  alt/ZOD/"), {}},
        {QStringLiteral("/opt/\"x\"/vandrel"), QStringLiteral("/srv/a\"\"b\\/ZOD/"), {QStringLiteral("-regserver")}},
        {kExe, QStringLiteral("/srv/tab\there/ZOD/"), {}},
    };
    for (const auto &c : cases) {
        const std::string what = (c.exe + QLatin1Char('|') + c.home).toStdString();
        bustest::TemporaryRegistry fresh;
        // Set before start, because construct reads the program directory when it registers.
        app.home = c.home;
        const auto server = start(c.switches, c.exe);
        const QString line = bus::localServerCommand(vandrel::CLSID_VDR2000());
        EXPECT_EQ(bus::classesRootDefault(ComServer::classKey() + QStringLiteral("\\LocalServer")), line) << what;
        const bus::ServerCommand started = bus::parseServerCommand(line, [](const QString &) { return false; });
        EXPECT_EQ(started.program, c.exe) << what << "\n" << line.toStdString();
        // chopped(1) drops the trailing slash, e.g. "/srv/tab\there/ZOD/" is passed as
        // "/srv/tab\there/ZOD".
        EXPECT_EQ(started.arguments, (QStringList{"/Automation", "--home", c.home.chopped(1)}))
            << what << "\n" << line.toStdString();
        // The started program finds its home in those arguments.
        EXPECT_EQ(vandrel::programHome(QStringList{started.program} + started.arguments), c.home) << what;
    }
}

TEST_F(ComServerTest, CommandLineSwitches)
{
    const QString done = QStringLiteral("Command Line Switch Processing|Server successfully ");
    // exits means registrationExit and one quit; keys means the ProgID is registered afterwards;
    // infoBoxes are the success boxes expected. Switches match with "/" or "-" in any case, the
    // REGSERVER forms show no box, and with both switches present unregistering wins in either
    // order.
    const struct {
        QStringList args;
        QString exe;
        bool exits;
        bool keys;
        QStringList infoBoxes;
    } cases[] = {
        {{}, kExe, false, true, {}},
        {{"/Automation"}, kExe, false, true, {}},
        {{"/UNREGISTER"}, kExe, true, false, {done + "unregistered!"}},
        {{"-unregister"}, kExe, true, false, {done + "unregistered!"}},
        {{"/REGISTER"}, kExe, true, true, {done + "registered!"}},
        {{"-Register"}, kExe, true, true, {done + "registered!"}},
        {{"-REGSERVER"}, kExe, true, true, {}},
        {{"/UNREGSERVER"}, kExe, true, false, {}},
        {{"/REGISTER", "/UNREGSERVER"}, kExe, true, false, {}},
        {{"/UNREGSERVER", "/REGISTER"}, kExe, true, false, {}},
        // Only whole arguments are switches, never the program's path.
        {{}, "/opt/-REGISTER/vandrel", false, true, {}},
        {{"/REGISTERED", "x/REGISTER", "--REGISTER"}, kExe, false, true, {}},
        // An executable ending in ".DBG" registers nothing, but still removes.
        {{}, "/opt/vandrel/bin/vandrel.dbg", false, false, {}},
        {{"/UNREGISTER"}, "/opt/vandrel/bin/VANDREL.DBG", true, false, {done + "unregistered!"}},
    };
    for (const auto &c : cases) {
        const std::string what = (c.exe + QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString();
        bustest::TemporaryRegistry fresh;
        messages.clear();
        app.quits = 0;
        // endsWith is case-sensitive here, so only the "VANDREL.DBG" row is registered first; the
        // "vandrel.dbg" row starts from an empty store and leaves it empty.
        if (c.exe.endsWith(QLatin1String(".DBG")))  // registered earlier by a normal executable
            start({})->REGISTERCOMPONENT();
        const auto server = start(c.args, c.exe);
        EXPECT_EQ(server->registrationExit(), c.exits) << what;
        EXPECT_EQ(app.quits, c.exits ? 1 : 0) << what;
        // Even a start that exits on a switch reports exit code 0 when registration succeeds.
        EXPECT_EQ(server->exitCode(), 0) << what;
        EXPECT_EQ(registered(), c.keys) << what;
        EXPECT_EQ(boxes(MessageKind::Information), c.infoBoxes) << what;
        EXPECT_TRUE(boxes(MessageKind::Error).isEmpty()) << what;
        // After a switch the program does not serve; otherwise it does, and an
        // interactive start keeps serving when its clients leave.
        EXPECT_EQ(server->COMCOMPONENT()->isServing(), !c.exits) << what;
        // Any start without "/Automation" counts as interactive, including one with a registration
        // switch.
        const bool interactive = !c.args.contains(QStringLiteral("/Automation"));
        EXPECT_EQ(server->INTERACTIVE(), interactive) << what;
        // Locked only while interactive and serving: {} is locked, "/Automation" serves unlocked,
        // "/REGISTER" neither serves nor is locked.
        EXPECT_EQ(server->COMCOMPONENT()->isLocked(), interactive && !c.exits) << what;
    }
}

TEST_F(ComServerTest, AFailedRegistrationIsNoSuccess)
{
    // The store's folder cannot be created below a plain file.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Points the store at a path below the plain file, so every write to it fails.
    qputenv("VANDREL_REGISTRY", dir.filePath(QStringLiteral("file/registry")).toUtf8());

    // boxes joins caption and text, so this entry is a box with no caption.
    const QString error = QStringLiteral("|ActiveX Server Registration Error Encountered");
    const struct {
        QStringList args;
        bool exits;
        int exitCode;
        QStringList errors;
        QStringList infos;
    } cases[] = {
        {{}, false, 0, {error}, {}},
        {{"/REGISTER"}, true, 1, {error, error}, {}},
        {{"/REGSERVER"}, true, 1, {error, error}, {}},
        {{"/UNREGISTER"}, true, 0, {error}, {"Command Line Switch Processing|Server successfully unregistered!"}},
    };
    // No fresh registry per case; the store cannot be written in any case, so nothing carries
    // over.
    for (const auto &c : cases) {
        messages.clear();
        const auto server = start(c.args);
        EXPECT_EQ(server->registrationExit(), c.exits) << c.args.join(' ').toStdString();
        EXPECT_EQ(server->exitCode(), c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(boxes(MessageKind::Error), c.errors) << c.args.join(' ').toStdString();
        EXPECT_EQ(boxes(MessageKind::Information), c.infos) << c.args.join(' ').toStdString();
    }
}

TEST_F(ComServerTest, ApplicationPropertiesForAutomationClients)
{
    const auto server = start({});
    bus::ClientOptions options;
    options.connection = bustest::connection(QStringLiteral("com-client"));
    const auto vdr = bus::GetActiveObject(QStringLiteral("Vandrel2000.Application"), options);
    const auto versioned = bus::CreateObject(QStringLiteral("Vandrel2000.Application.15"), options);
    // The plain and the versioned ProgID lead to the same object.
    EXPECT_EQ(vdr, versioned);  // one application object for every client

    // Property names match in any case, as "name" here and NAME below show.
    EXPECT_EQ(vdr->get(QStringLiteral("name")), Value("Vandrel2000-ActiveXServer"));
    EXPECT_EQ(vdr->get(QStringLiteral("DefaultValueDefinition")), Value("NAME"));
    EXPECT_EQ(vdr->get(QStringLiteral("FULLNAME")), Value(kExe));
    // The executable's folder, with a trailing slash.
    EXPECT_EQ(vdr->get(QStringLiteral("FULLNAMEDIRECTORY")), Value("/opt/vandrel/bin/"));
    EXPECT_EQ(vdr->get(QStringLiteral("WORKINGDIRECTORY")), Value("/data/Planung/ZOD/"));
    EXPECT_EQ(vdr->get(QStringLiteral("REGISTRATIONEXIT")), Value(false));
    EXPECT_EQ(vdr->get(QStringLiteral("APPLICATION")).objectAs<bus::RemoteObject>(), vdr);
    EXPECT_EQ(vdr->get(QStringLiteral("Parent")).objectAs<bus::RemoteObject>(), vdr);
    EXPECT_TRUE(vdr->get(QStringLiteral("COMCOMPONENT")).isObject());
    EXPECT_TRUE(vdr->get(QStringLiteral("APPLICATIONWINDOW")).isNil());
    // NAME is read-only; writing it raises an automation error.
    EXPECT_THROW(vdr->put(QStringLiteral("NAME"), "x"), bus::AutomationError);

    // DEFAULTFILEPATH: unset reads the executable's folder; strings lose
    // trailing blanks and end with "/"; other values change nothing.
    const struct {
        Value written;
        Value stored;
    } paths[] = {
        {Value(), "/opt/vandrel/bin/"},
        {"/home/plan/Projekte   ", "/home/plan/Projekte/"},
        {42, "/home/plan/Projekte/"},
        {"/srv/daten/", "/srv/daten/"},
    };
    for (const auto &p : paths) {
        // The nil row only reads, so that the value before any write is checked.
        if (!p.written.isNil()) {
            EXPECT_EQ(vdr->put(QStringLiteral("DEFAULTFILEPATH"), p.written), p.stored);
        }
        EXPECT_EQ(vdr->get(QStringLiteral("defaultfilepath")), p.stored);
    }

    // VISIBLE: true needs the main window; false always stores false; both
    // carry INTERACTIVE along when the window exists; other values change nothing.
    EXPECT_EQ(vdr->get(QStringLiteral("INTERACTIVE")), Value(true));
    // Without a main window, writing true returns false and leaves the window alone.
    EXPECT_EQ(vdr->put(QStringLiteral("VISIBLE"), true), Value(false));
    EXPECT_FALSE(app.windowVisible);
    app.window = Value(std::make_shared<Window>());
    const auto window = vdr->get(QStringLiteral("APPLICATIONWINDOW")).objectAs<bus::RemoteObject>();
    ASSERT_TRUE(window);
    // The window's property is reached through the proxy with different letter case too.
    EXPECT_EQ(window->get(QStringLiteral("AktivesProjekt")), Value("Neue Siedlung"));
    const struct {
        Value written;
        bool visible;
        bool interactive;
    } visibility[] = {
        {false, false, false},
        {"yes", false, false},
        {true, true, true},
        {1, true, true},
        {false, false, false},
    };
    // Each row checks the value the put returns, then VISIBLE, the window's state and INTERACTIVE.
    for (const auto &v : visibility) {
        EXPECT_EQ(vdr->put(QStringLiteral("Visible"), v.written), Value(v.visible)) << v.written.debugString().toStdString();
        EXPECT_EQ(vdr->get(QStringLiteral("VISIBLE")), Value(v.visible));
        EXPECT_EQ(app.windowVisible, v.visible);
        EXPECT_EQ(vdr->get(QStringLiteral("INTERACTIVE")), Value(v.interactive));
    }
    EXPECT_EQ(vdr->put(QStringLiteral("INTERACTIVE"), true), Value(true));
    // After INTERACTIVE is set to true, writing 0 leaves it true.
    EXPECT_EQ(vdr->put(QStringLiteral("INTERACTIVE"), 0), Value(true));

    // LFLBILOPEN stores what it is given as a logical value.
    EXPECT_EQ(vdr->get(QStringLiteral("LFLBILOPEN")), Value(false));
    EXPECT_EQ(vdr->put(QStringLiteral("LFLBILOPEN"), true), Value(true));
    EXPECT_EQ(server->LFLBILOPEN(), true);
    // A string is not a logical value and is stored as false.
    EXPECT_EQ(vdr->put(QStringLiteral("lflbilopen"), "x"), Value(false));

    // The open balance windows are counted: TRUE makes one, FALSE none.
    server->balanceWindowOpened();
    server->balanceWindowOpened();
    server->balanceWindowClosed();
    EXPECT_EQ(vdr->get(QStringLiteral("LFLBILOPEN")), Value(true));
    server->balanceWindowClosed();
    EXPECT_EQ(vdr->get(QStringLiteral("LFLBILOPEN")), Value(false));
    // A close at zero keeps the count at zero, so the following open makes it one.
    server->balanceWindowClosed();  // never below none
    server->balanceWindowOpened();
    EXPECT_EQ(server->LFLBILOPEN(), true);
    // Writing FALSE sets the count to zero; after one more open, writing TRUE keeps the count at
    // one instead of adding, so the single close then gives false.
    EXPECT_EQ(vdr->put(QStringLiteral("LFLBILOPEN"), false), Value(false));
    server->balanceWindowOpened();
    EXPECT_EQ(vdr->put(QStringLiteral("LFLBILOPEN"), true), Value(true));
    server->balanceWindowClosed();
    EXPECT_EQ(server->LFLBILOPEN(), false);
}

TEST_F(ComServerTest, IsTheAutomationServerTheSubsystemsReach)
{
    auto server = start({});
    // current() returns the server that is alive, whichever of the two classes it is asked
    // through.
    vandrel::AutomationServer *seen = vandrel::AutomationServer::current();
    ASSERT_EQ(seen, server.get());
    EXPECT_EQ(ComServer::current(), server.get());
    // A value set through the base interface is what the bus clients read.
    seen->setLFLBILOPEN(true);  // as a balance window does
    bus::ClientOptions options;
    options.connection = bustest::connection(QStringLiteral("com-client"));
    const auto vdr = bus::GetActiveObject(QStringLiteral("Vandrel2000.Application"), options);
    EXPECT_EQ(vdr->get(QStringLiteral("LFLBILOPEN")), Value(true));
    EXPECT_EQ(seen->WORKINGDIRECTORY(), "/data/Planung/ZOD/");
    // Destroying the server clears both current() answers.
    server.reset();
    EXPECT_EQ(vandrel::AutomationServer::current(), nullptr);
    EXPECT_EQ(ComServer::current(), nullptr);
}

}  // namespace
